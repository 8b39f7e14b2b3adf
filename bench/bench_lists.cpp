// Scrolling a list: the cost of one scroll step (cells retired, reused and placed), with and
// without painting, and of reloading. Only rows in view have cells, so 10,000 rows should cost
// what 10 do per step; only reloadData() grows with the row count (it reads every row's height).

#include "TableView.h"

#include <QApplication>
#include <QLabel>

#include "QtBenchmarkMain.h"

namespace {

constexpr qreal kRowHeight = 131;   // the order list's rows

class Rows : public uikit::TableViewDataSource {
public:
    explicit Rows(int count)
        : m_count(count)
    {
    }
    int numberOfRowsInSection(uikit::TableView*, int) override { return m_count; }
    uikit::TableViewCell* cellForRowAtIndexPath(uikit::TableView* table, const uikit::IndexPath& path) override
    {
        auto* cell = table->dequeueReusableCell(QStringLiteral("OrderTableViewCell"));
        if (!cell)
            cell = new uikit::TableViewCell(QStringLiteral("OrderTableViewCell"));
        cell->textLabel()->setText(QStringLiteral("订单 %1").arg(path.row));
        return cell;
    }

private:
    int m_count;
};

struct ShownList {
    explicit ShownList(int rows)
        : source(rows)
    {
        table.setDataSource(&source);
        table.setRowHeight(kRowHeight);
        table.resize(320, 568);
        table.show();
        QApplication::processEvents();
    }
    Rows source;
    uikit::TableView table;
};

void scroll(benchmark::State& state, bool paint)
{
    ShownList list(int(state.range(0)));
    const qreal end = list.table.maximumContentOffsetY();
    qreal y = 0;
    for (auto _ : state) {
        y += 7;   // a finger moving at about 420 points a second, 60 steps a second
        if (y > end)
            y = 0;
        list.table.setContentOffset(QPointF(0, y));
        if (paint)
            list.table.repaint();
    }
    state.counters["cells"] = list.table.cellWidgetCount();
}

void BM_ScrollStep(benchmark::State& state)
{
    scroll(state, false);
}
void BM_ScrollStepPainted(benchmark::State& state)
{
    scroll(state, true);
}

void BM_ReloadData(benchmark::State& state)
{
    ShownList list(int(state.range(0)));
    for (auto _ : state)
        list.table.reloadData();
}

}   // namespace

BENCHMARK(BM_ScrollStep)->Arg(10)->Arg(10000);
BENCHMARK(BM_ScrollStepPainted)->Arg(10)->Arg(10000);
BENCHMARK(BM_ReloadData)->Arg(10)->Arg(10000);

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
