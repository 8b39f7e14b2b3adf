#pragma once

#include "ViewController.h"

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QPixmap>

namespace uikit {

class TabBar;

struct TabBarItem {
    QPixmap image;
    QPixmap selectedImage;
    int tag = 0;
    QMargins imageInsets;
};

// A bottom bar of image items over one screen per tab. Subclasses veto a tap that would change
// the tab through shouldSelectViewController (the tab delegate's role). A tab's view (and with a
// navigation stack, its root screen's) is loaded the first time the tab is shown, as on the phone:
// a screen's load-time requests go out when it is first opened.
class TabBarController : public ViewController {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 49;

    explicit TabBarController(QObject* parent = nullptr);

    void setViewControllers(const QList<ViewController*>& controllers);
    QList<ViewController*> viewControllers() const;

    int selectedIndex() const { return m_selected; }
    ViewController* selectedViewController() const;
    // Programmatic selection: no veto, as on the phone.
    void setSelectedIndex(int index);
    // A person's tap on item `index`: asks the veto first. A tap on the selected item asks
    // nothing and pops that tab's navigation stack to its root.
    void tapItem(int index);

    void setItem(int index, const TabBarItem& item);
    TabBarItem item(int index) const;
    TabBar* tabBar() const { return m_bar; }
    // A number over item `index` (none at 0); `stale` adds a small mark saying it may be old.
    void setBadge(int index, int count, bool stale = false);
    int badgeCount(int index) const;
    bool isBadgeStale(int index) const;
    bool isTabBarHidden() const;

    void loadView() override;
    void viewDidLayoutSubviews() override;

signals:
    void selectedIndexChanged(int index);

protected:
    virtual bool shouldSelectViewController(ViewController* controller)
    {
        Q_UNUSED(controller);
        return true;
    }
    QList<ViewController*> appearanceChildren() const override;

private:
    void updateBarVisibility();
    void layoutContent();

    QList<QPointer<ViewController>> m_controllers;
    QList<TabBarItem> m_items;
    TabBar* m_bar = nullptr;
    int m_selected = -1;
};

// The bar: draws each item's image (selected or not) on a plain background.
class TabBar : public QWidget {
    Q_OBJECT
public:
    explicit TabBar(QWidget* parent = nullptr);

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_background; }
    void setItems(const QList<TabBarItem>& items, int selected);
    QRect itemRect(int index) const;
    void setBadge(int index, int count, bool stale);
    int badgeCount(int index) const { return m_badges.value(index).count; }
    bool isBadgeStale(int index) const { return m_badges.value(index).stale; }
    // Where the badge of item `index` is drawn (empty when it has none).
    QRect badgeRect(int index) const;

signals:
    void itemTapped(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Badge {
        int count = 0;
        bool stale = false;
    };
    QString badgeText(int index) const;

    QColor m_background = Qt::black;
    QHash<int, Badge> m_badges;
    QList<TabBarItem> m_items;
    int m_selected = -1;
};

}   // namespace uikit
