#pragma once

#include "IndexPath.h"

#include <QString>

namespace uikit {

class TableView;
class TableViewCell;

// What a list asks of the screen that fills it. The data source must outlive the list or be
// unset (setDataSource(nullptr)) before it goes.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView* tableView)
    {
        Q_UNUSED(tableView);
        return 1;
    }
    virtual int numberOfRowsInSection(TableView* tableView, int section) = 0;
    // Take a cell from TableView::dequeueReusableCell() or make a new one (the list takes it).
    virtual TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) = 0;
    // A non-empty title gives the section a plain header with that text.
    virtual QString titleForHeaderInSection(TableView* tableView, int section)
    {
        Q_UNUSED(tableView);
        Q_UNUSED(section);
        return {};
    }
};

}   // namespace uikit
