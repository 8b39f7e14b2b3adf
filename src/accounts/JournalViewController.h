#pragma once

#include "AlertView.h"
#include "BasicViewController.h"
#include "JournalEntry.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QDate>
#include <QList>
#include <QPointer>

class QLabel;
namespace uikit {
class Button;
class TableView;
}   // namespace uikit

// "核销记录": the signed-in shop's consumes of one day from the redemption journal, newest first,
// with the previous and next day, "核对" for unknown outcomes and the day's export as CSV.
class JournalViewController
    : public BasicViewController
    , public uikit::TableViewDataSource
    , public uikit::TableViewDelegate {
    Q_OBJECT
public:
    explicit JournalViewController(QObject* parent = nullptr);
    ~JournalViewController() override;

    QDate day;                     // the day shown; today when the screen opens
    QList<JournalEntry> entries;   // that day's entries of the shop, newest first

    QPointer<uikit::TableView> tableView;      // may go with the view tree before this object
    uikit::Button* previousButton = nullptr;   // "‹ 前一天"
    uikit::Button* nextButton = nullptr;       // "后一天 ›"
    uikit::Button* exportButton = nullptr;     // "导出"
    QLabel* dayLabel = nullptr;
    QLabel* summaryLabel = nullptr;
    QLabel* emptyLabel = nullptr;
    QLabel* notRecordingLabel = nullptr;   // "本次运行不记录核销：…" while the journal cannot write

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void showDay(const QDate& shown);
    void reload();
    // Asks the platform for the order of an unknown outcome and records what it says.
    void checkEntry(const JournalEntry& entry);
    // Writes the shown day as CSV; false with a message shown when it cannot.
    bool exportTo(const QString& path);
    // Asks where to save, then exports.
    void exportShownDay();

    int numberOfRowsInSection(uikit::TableView* tableView, int section) override;
    uikit::TableViewCell* cellForRowAtIndexPath(uikit::TableView* tableView,
                                                const uikit::IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(uikit::TableView* tableView, const uikit::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(uikit::TableView* tableView, const uikit::IndexPath& indexPath) override;

private:
    void layoutBar();
    void showRecordingState();
    void layoutRecordingLine();
};
