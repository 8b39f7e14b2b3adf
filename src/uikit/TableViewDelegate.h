#pragma once

#include "IndexPath.h"

#include <QtGlobal>

class QWidget;

namespace uikit {

class TableView;
class TableViewCell;

// Optional answers about a list's geometry and the user's taps. A height of kAutomatic (what
// every default answers) means the list's own default.
// The delegate must outlive the list or be unset before it goes.
class TableViewDelegate {
public:
    static constexpr qreal kAutomatic = -1;

    virtual ~TableViewDelegate() = default;
    virtual qreal heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
    {
        Q_UNUSED(tableView);
        Q_UNUSED(indexPath);
        return kAutomatic;
    }
    virtual qreal heightForHeaderInSection(TableView* tableView, int section)
    {
        Q_UNUSED(tableView);
        Q_UNUSED(section);
        return kAutomatic;
    }
    virtual qreal heightForFooterInSection(TableView* tableView, int section)
    {
        Q_UNUSED(tableView);
        Q_UNUSED(section);
        return kAutomatic;
    }
    // The list takes the view; returning the same view again after a reload keeps it.
    virtual QWidget* viewForHeaderInSection(TableView* tableView, int section)
    {
        Q_UNUSED(tableView);
        Q_UNUSED(section);
        return nullptr;
    }
    virtual void willDisplayCell(TableView* tableView, TableViewCell* cell, const IndexPath& indexPath)
    {
        Q_UNUSED(tableView);
        Q_UNUSED(cell);
        Q_UNUSED(indexPath);
    }
    virtual void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
    {
        Q_UNUSED(tableView);
        Q_UNUSED(indexPath);
    }
};

}   // namespace uikit
