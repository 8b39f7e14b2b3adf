// One signed platform call, the activity list, to the simulator running in this process over
// loopback: through our transport (Request → BaseRequest → HttpClient, as a screen calls it: a
// new Request, signed with the current time, the reply checked and decoded as JSON) against the
// same POST through a bare QNetworkAccessManager loop (same URL, same form bytes, the reply read
// and nothing more). Both wait for their reply in an event loop, one request at a time.
//
// The client's log lines are off (QT_LOGGING_RULES may turn them back on): with them on, each
// request would also cost its formatting and a write to standard error.
//
// `bench_transport --print-signed-body` prints a signed activity-list form body and exits; with the
// simulator's replay check off (--max-skew 0) it may be sent again and again, e.g. by a load
// generator.

#include "BaseRequest.h"
#include "HttpClient.h"
#include "Request.h"
#include "ServerConfig.h"

#include "sim/Server.h"

#include <QEventLoop>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstdio>
#include <cstring>
#include <memory>

#include "QtBenchmarkMain.h"

namespace {

std::unique_ptr<sim::Server> g_sim;

// The parameters Request::post_httpQueryActivityListAndSuccess sends, signed now.
QByteArray signedActivityListBody()
{
    QVariantMap parameters{
        {QStringLiteral("service"), QStringLiteral("activityListQuery")},
        {QStringLiteral("page"), QStringLiteral("1")},
        {QStringLiteral("pageSize"), QStringLiteral("50")},
    };
    BaseRequest::sign(parameters, QStringLiteral("activityListQuery"));
    return HttpClient::formEncode(parameters);
}

QString activityListUrl()
{
    return ServerConfig::platformBase() + QStringLiteral("activity!activityListQuery");
}

void BM_OurTransport(benchmark::State& state)
{
    qint64 answered = 0;
    for (auto _ : state) {
        QEventLoop loop;
        bool ok = false;
        Request().post_httpQueryActivityListAndSuccess(
            [&](QNetworkReply*, const QJsonValue& reply) {
                ok = reply.toObject().value(QStringLiteral("resultCode")).toString() == QLatin1String("SUCCESS");
                loop.quit();
            },
            [&](QNetworkReply*, const RequestError&) { loop.quit(); });
        loop.exec();
        if (!ok) {
            state.SkipWithError("the activity list was not answered with success");
            break;
        }
        ++answered;
    }
    state.counters["requests"] = double(answered);
}

void BM_BareQNetworkAccessManager(benchmark::State& state)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(activityListUrl())};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    const QByteArray body = signedActivityListBody();
    qint64 answered = 0;
    for (auto _ : state) {
        QNetworkReply* reply = manager.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray answer = reply->readAll();
        const bool ok = reply->error() == QNetworkReply::NoError && answer.contains("\"SUCCESS\"");
        reply->deleteLater();
        if (!ok) {
            state.SkipWithError("the activity list was not answered with success");
            break;
        }
        ++answered;
    }
    state.counters["requests"] = double(answered);
}

}   // namespace

BENCHMARK(BM_OurTransport)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareQNetworkAccessManager)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--print-signed-body") == 0) {
        QCoreApplication app(argc, argv);
        std::fputs(signedActivityListBody().constData(), stdout);
        std::fputc('\n', stdout);
        return 0;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("korvane.*=false"));
    const int status = runWidgetBenchmarks(argc, argv, [] {
        sim::Server::Config config;
        config.bind = "127.0.0.1";
        config.port = 0;   // a free port; the replay check stays off in-process
        g_sim = std::make_unique<sim::Server>(config);
        g_sim->start();
        ServerConfig::setServerRoot(QString::fromStdString(g_sim->root()));
    });
    if (g_sim)
        g_sim->stop();
    g_sim.reset();
    return status;
}
