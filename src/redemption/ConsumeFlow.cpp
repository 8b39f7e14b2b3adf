#include "ConsumeFlow.h"

#include "AlertView.h"
#include "ConsumeJournal.h"
#include "DataModel.h"
#include "DictionaryHelper.h"
#include "HttpClient.h"
#include "JournalGuard.h"
#include "KVWAAlertView.h"
#include "KVWAReminderClass.h"
#include "Log.h"
#include "RedemptionJournal.h"
#include "tooles.h"

#include <QPointer>

namespace {

constexpr double kNoticeSeconds = 1.5;
constexpr qint64 kUnknownLookBackSeconds = 24 * 3600;

// Everything one run needs once the question is answered; shared by its callbacks.
struct Run {
    RedemptionGate::Hold hold;
    QPointer<QObject> context;
    ConsumeFlow::Consume consume;
    ConsumeFlow::Texts texts;
    ConsumeFlow::Outcomes outcomes;
    bool sent = false;
};

uikit::AlertView* alertFor(const Run& run, const QString& title, const QString& message, const QStringList& buttons,
                           int tag)
{
    auto* alert = new uikit::AlertView(title, message, run.context, buttons);
    alert->setTag(tag);
    alert->show();
    return alert;
}

void declined(const std::shared_ptr<Run>& run)
{
    if (run->context && run->outcomes.declined)
        run->outcomes.declined();
    run->hold.reset();
}

void answered(const std::shared_ptr<Run>& run, const QJsonObject& reply)
{
    tooles::removeHUD(0);
    const ConsumeFlow::Texts& t = run->texts;
    if (run->context && run->outcomes.answered)
        run->outcomes.answered(reply);
    if (DictionaryHelper::isSuccess(reply)) {
        KVLog(QStringLiteral("消费成功 %1").arg(run->consume.number));
        if (run->context) {
            ConsumeFlow::endWith(run->hold,
                                 alertFor(*run, t.consumedTitle, t.consumedMessage, t.consumedButtons, t.consumedTag));
        } else {
            // The employee left meanwhile: the consume still happened, say so.
            const QString told = t.consumedElsewhere.isEmpty() ? t.consumedMessage : t.consumedElsewhere;
            auto* alert = new uikit::AlertView(QString(), told, nullptr, {QStringLiteral("确定")});
            alert->show();
            ConsumeFlow::endWith(run->hold, alert);
        }
        return;
    }
    const QString reason = DictionaryHelper::stringForKey(reply, QStringLiteral("resultDesc"));
    if (t.refusedAsNotice) {
        KVWAReminderClass::showHUDWithText(reason, kNoticeSeconds);
        run->hold.reset();
        return;
    }
    ConsumeFlow::endWith(run->hold, alertFor(*run, QString(), reason, t.refusedButtons, t.refusedTag));
}

void failed(const std::shared_ptr<Run>& run, int transportCode)
{
    tooles::removeHUD(0);
    const ConsumeFlow::Texts& t = run->texts;
    uikit::AlertView* alert = nullptr;
    if (ConsumeJournal::surelyNotTaken(transportCode)) {
        const QString message
            = t.failureMessage ? t.failureMessage(transportCode) : HttpClient::messageForErrorCode(transportCode);
        alert = alertFor(*run, QString(), message, {QStringLiteral("确定")}, t.failedTag);
    } else {
        // No reply, a reply cut short or unreadable, an error status: the platform may have
        // carried it out. Never told as a plain network failure that invites a second try.
        alert = alertFor(*run, QString(), ConsumeFlow::unknownOutcomeMessage(), {QStringLiteral("确定")}, t.unknownTag);
    }
    ConsumeFlow::endWith(run->hold, alert);
}

void send(const std::shared_ptr<Run>& run)
{
    if (run->sent)
        return;   // one send for each confirmation
    run->sent = true;
    tooles::showHUD(QStringLiteral("正在处理"));
    run->consume.send([run](const QJsonObject& reply) { answered(run, reply); },
                      [run](int transportCode) { failed(run, transportCode); });
}

// After the employee's yes: whether an unknown outcome may be repeated, then whether the consume
// may go unrecorded, then the journal entry and the send (both by the sender). The journal's
// question is last, so that once it says go the entry is written in the same turn of the event
// loop, with nothing between the check and the write.
void confirmed(const std::shared_ptr<Run>& run)
{
    ConsumeFlow::askAboutUnknownOutcome(run->consume, [run](bool repeat) {
        if (!repeat) {
            declined(run);
            return;
        }
        JournalGuard::confirmRecording(nullptr, [run](bool go) { go ? send(run) : declined(run); });
    });
}

void ask(const std::shared_ptr<Run>& run)
{
    const ConsumeFlow::Texts& t = run->texts;
    const QString detail = ConsumeFlow::describe(run->consume);
    if (!t.boxService.isEmpty()) {
        auto* box = new KVWAAlertView(QString(), QStringLiteral("确定选择"), t.boxService, QStringLiteral("服务？"),
                                      QStringLiteral("取消"), QStringLiteral("确定"));
        box->setDetailText(detail);
        box->setRightBlock([run] { confirmed(run); });
        box->setLeftBlock([run] { declined(run); });
        box->show();
        return;
    }
    auto* alert = new uikit::AlertView(t.questionTitle, t.question, nullptr, t.questionButtons);
    alert->setDetailText(detail);
    alert->setTag(t.questionTag);
    const int confirmIndex = t.confirmIndex;
    if (confirmIndex == 0 && t.questionButtons.size() > 1)
        alert->setCancelButtonIndex(1);   // Escape must not consume
    alert->setClickedHandler([run, confirmIndex](int index) {
        if (index == confirmIndex)
            confirmed(run);
        else
            declined(run);
    });
    alert->show();
}

}   // namespace

bool ConsumeFlow::run(RedemptionGate::Hold hold, QObject* context, const Consume& consume, const Texts& texts,
                      const Outcomes& outcomes)
{
    if (!hold)
        hold = RedemptionGate::enter();
    if (!hold)
        return false;
    auto state = std::make_shared<Run>();
    state->hold = std::move(hold);
    state->context = context;
    state->consume = consume;
    state->texts = texts;
    state->outcomes = outcomes;
    ask(state);
    return true;
}

void ConsumeFlow::endWith(RedemptionGate::Hold hold, uikit::AlertView* alert)
{
    if (!alert || alert->isAnswered())
        return;
    // Runs after the delegate has heard the answer, so what it starts is already under way.
    QObject::connect(alert, &uikit::AlertView::clicked, alert, [hold]() mutable { hold.reset(); });
}

ConsumeFlow::Consume ConsumeFlow::directPost(const DirectConsumePost::Parameters& parameters)
{
    Consume consume;
    consume.number = parameters.orderId;
    consume.send
        = [parameters](Answered answered, Failed failed) { DirectConsumePost::send(parameters, answered, failed); };
    return consume;
}

std::function<void(ConsumeFlow::Answered, ConsumeFlow::Failed)> ConsumeFlow::catalogueSend(const JournalOrigin& origin,
                                                                                           CatalogueCall call)
{
    return [origin, call](Answered answered, Failed failed) {
        Request request;
        request.setJournalOrigin(origin);
        request.setShowsFailureMessage(false);
        call(
            request, [answered](QNetworkReply*, const QJsonValue& reply) { answered(reply.toObject()); },
            [failed](QNetworkReply*, const RequestError& error) { failed(error.transportCode); });
    };
}

void ConsumeFlow::askAboutUnknownOutcome(const Consume& consume, Proceed proceed)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime since = now.addSecs(-kUnknownLookBackSeconds);
    const QString shop = DataModel::shareDataSource()->userId();
    QDateTime unknownAt;
    for (const JournalEntry& entry : RedemptionJournal::shared().entriesBetween(since.date(), now.date(), shop)) {
        if (entry.number != consume.number || entry.outcome != JournalEntry::Outcome::Unknown || entry.at < since)
            continue;
        if (entry.isChecked() && !entry.checkedConsumed)
            continue;   // checked since: the platform did not take it
        unknownAt = entry.at;
        break;   // newest first
    }
    if (!unknownAt.isValid()) {
        proceed(true);
        return;
    }
    auto* alert = new uikit::AlertView(QString(),
                                       QStringLiteral("该码有一笔结果未知的核销(%1),确定再次核销?")
                                           .arg(unknownAt.toLocalTime().toString(QStringLiteral("MM-dd HH:mm"))),
                                       nullptr, {QStringLiteral("取消"), QStringLiteral("确定")});
    alert->setDetailText(describe(consume));
    // A retry is a decision: Enter is 取消 here.
    alert->setConfirmButtonIndex(0);
    alert->setClickedHandler([proceed](int index) { proceed(index == 1); });
    alert->show();
}

QString ConsumeFlow::describe(const Consume& consume)
{
    QString line = consume.numberLabel + QLatin1Char(' ') + consume.number;
    if (!consume.serviceName.isEmpty())
        line += QStringLiteral(" · ") + consume.serviceName;
    if (!consume.price.isEmpty())
        line += QLatin1Char(' ') + consume.price + QStringLiteral(" 点");
    return line;
}
