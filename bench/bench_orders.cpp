// Appending a page to the order list: what a pull-up costs once its reply is in, at the end of
// a short list and of one of 10,000 rows. Only the rows in view have cells, so both should cost
// about the same; only the row geometry (one number a row) grows with the list.

#include "NavigationController.h"
#include "OrderFormViewController.h"
#include "ServerConfig.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>

#include "QtBenchmarkMain.h"

namespace {

QJsonArray page(int first, int count)
{
    QJsonArray orders;
    for (int i = first; i < first + count; ++i) {
        orders.append(QJsonObject{{"id", QString::number(i)},
                                  {"orderId", QStringLiteral("89%1").arg(i, 13, 10, QLatin1Char('0'))},
                                  {"userName", "188****0000"},
                                  {"date", "2026-12-01 10:00:00"},
                                  {"activityName", "洗车(小车)"},
                                  {"orderStatus", 1 + i % 7}});
    }
    return orders;
}

void BM_AppendPage(benchmark::State& state)
{
    const int rows = int(state.range(0));
    auto* screen = new OrderFormViewController;
    uikit::NavigationController nav(screen);
    nav.view()->resize(320, 568);
    nav.view()->show();
    QApplication::processEvents();
    screen->DataSource.clear();
    screen->appendOrders(page(0, rows));
    const QJsonArray next = page(rows, 10);
    for (auto _ : state) {
        state.PauseTiming();
        screen->DataSource.resize(rows);
        screen->tableView->reloadData();
        // Where a pull-up leaves the list: at its end.
        screen->tableView->setContentOffset(QPointF(0, screen->tableView->maximumContentOffsetY()));
        QApplication::processEvents();
        state.ResumeTiming();

        screen->appendOrders(next);
        QApplication::processEvents();
    }
    state.counters["cells"] = screen->tableView->cellWidgetCount();
}

}   // namespace

BENCHMARK(BM_AppendPage)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Nothing answers here: the screen's own first load fails quietly and the rows come from above.
    return runWidgetBenchmarks(argc, argv, [] { ServerConfig::setServerRoot(QStringLiteral("http://127.0.0.1:9")); });
}
