/*
 * Shows one child controller's view at a time above a bottom TabBar. setViewControllers takes
 * ownership of the children and selects the first; setSelectedIndex swaps the visible child, runs
 * the appearance transitions while visible and hands the items and selection to the bar. The bar
 * paints item pictures and badges and reports taps through itemTapped, which tapItem checks
 * against shouldSelectViewController. layoutContent pins the bar to the bottom and sizes the
 * selected view above it, or to the full height when a selected navigation stack's top asks to
 * hide the bottom bar.
 */
#include "TabBarController.h"

#include "NavigationController.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace uikit {

TabBarController::TabBarController(QObject* parent)
    : ViewController(parent)
{
}

void TabBarController::loadView()
{
    ViewController::loadView();
    // The bar exists only once the view has loaded, so methods that need it call view() first and
    // the others check m_bar.
    m_bar = new TabBar(view());
    connect(m_bar, &TabBar::itemTapped, this, &TabBarController::tapItem);
}

void TabBarController::setViewControllers(const QList<ViewController*>& controllers)
{
    // Loads the view so the bar exists before selection hands it items.
    view();
    // Old children are deleted later and every item is reset to a default, so items set before
    // this call are lost.
    for (const auto& old : m_controllers)
        if (old)
            old->deleteLater();
    m_controllers.clear();
    m_items.clear();
    for (ViewController* c : controllers) {
        c->setParentViewController(this);
        m_controllers.append(c);
        m_items.append(TabBarItem{});
        // A tab's view loads when the tab is first shown (see setSelectedIndex).
        if (c->isViewLoaded()) {
            c->view()->setParent(view());
            c->view()->hide();
        }
        // A navigation child's top change re-lays out the bar, so a pushed screen can hide it.
        if (auto* nav = qobject_cast<NavigationController*>(c))
            connect(nav, &NavigationController::topViewControllerChanged, this, &TabBarController::updateBarVisibility);
    }
    // Reset so index 0 counts as a change in setSelectedIndex, even when 0 was selected before.
    m_selected = -1;
    setSelectedIndex(controllers.isEmpty() ? -1 : 0);
}

QList<ViewController*> TabBarController::viewControllers() const
{
    QList<ViewController*> list;
    for (const auto& c : m_controllers)
        list.append(c);
    return list;
}

ViewController* TabBarController::selectedViewController() const
{
    // Null when nothing is selected.
    return (m_selected >= 0 && m_selected < m_controllers.size()) ? m_controllers.at(m_selected).data() : nullptr;
}

QList<ViewController*> TabBarController::appearanceChildren() const
{
    // Only the selected child receives appearance calls forwarded through this controller.
    if (ViewController* c = selectedViewController())
        return {c};
    return {};
}

void TabBarController::setSelectedIndex(int index)
{
    // An index out of range or already selected does nothing and emits nothing.
    if (index < 0 || index >= m_controllers.size() || index == m_selected)
        return;
    ViewController* old = selectedViewController();
    ViewController* now = m_controllers.at(index);
    const bool visible = isVisible();
    // Order while visible: the old child begins to disappear, the views swap, the new child begins
    // to appear, then the old and the new transitions end.
    if (visible && old)
        old->beginAppearanceTransition(false, false);
    m_selected = index;
    if (old)
        old->view()->hide();
    // view() loads the child's view on its first selection.
    QWidget* shown = now->view();
    if (shown->parentWidget() != view())
        shown->setParent(view());
    shown->show();
    shown->raise();
    layoutContent();
    if (visible) {
        now->beginAppearanceTransition(true, false);
        if (old)
            old->endAppearanceTransition();
        now->endAppearanceTransition();
    }
    m_bar->setItems(m_items, m_selected);
    m_bar->raise();
    emit selectedIndexChanged(index);
}

void TabBarController::tapItem(int index)
{
    if (index < 0 || index >= m_controllers.size())
        return;
    if (index == m_selected) {
        // The tab is chosen already, so there is nothing left to veto: a second tap only takes
        // its stack home.
        auto* nav = qobject_cast<NavigationController*>(selectedViewController());
        // A second tap pops to the root, animated, only for a stack deeper than one that is not
        // mid-transition.
        if (nav && nav->viewControllers().size() > 1 && !nav->isTransitioning())
            nav->popToRootViewController(true);
        return;
    }
    // The veto applies to taps only; setSelectedIndex called directly skips it.
    if (!shouldSelectViewController(m_controllers.at(index)))
        return;
    setSelectedIndex(index);
}

void TabBarController::setItem(int index, const TabBarItem& item)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items[index] = item;
    // With no bar yet, the item is only stored.
    if (m_bar)
        m_bar->setItems(m_items, m_selected);
}

TabBarItem TabBarController::item(int index) const
{
    return (index >= 0 && index < m_items.size()) ? m_items.at(index) : TabBarItem{};
}

void TabBarController::setBadge(int index, int count, bool stale)
{
    // Loads the view so the bar exists to take the badge.
    view();
    m_bar->setBadge(index, count, stale);
}

int TabBarController::badgeCount(int index) const
{
    return m_bar ? m_bar->badgeCount(index) : 0;
}

bool TabBarController::isBadgeStale(int index) const
{
    return m_bar && m_bar->isBadgeStale(index);
}

bool TabBarController::isTabBarHidden() const
{
    // A controller whose view has not loaded has no bar and counts as hidden.
    return !m_bar || m_bar->isHidden();
}

void TabBarController::updateBarVisibility()
{
    layoutContent();
}

void TabBarController::viewDidLayoutSubviews()
{
    layoutContent();
}

void TabBarController::layoutContent()
{
    if (!m_bar)
        return;
    QWidget* v = view();
    bool hide = false;
    // The bar hides only when the selected child is a navigation controller whose top controller
    // asks to hide the bottom bar.
    if (auto* nav = qobject_cast<NavigationController*>(selectedViewController())) {
        ViewController* top = nav->topViewController();
        hide = top && top->hidesBottomBarWhenPushed();
    }
    // The bar sits in the bottom kBarHeight rows; the selected view takes the rest, or the whole
    // height while the bar is hidden.
    m_bar->setGeometry(0, v->height() - kBarHeight, v->width(), kBarHeight);
    m_bar->setVisible(!hide);
    m_bar->raise();
    if (ViewController* c = selectedViewController())
        c->view()->setGeometry(0, 0, v->width(), hide ? v->height() : v->height() - kBarHeight);
}

TabBar::TabBar(QWidget* parent)
    : QWidget(parent)
{
}

void TabBar::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

void TabBar::setItems(const QList<TabBarItem>& items, int selected)
{
    m_items = items;
    m_selected = selected;
    update();
}

QRect TabBar::itemRect(int index) const
{
    if (m_items.isEmpty())
        return {};
    // Cells share the width by integer division: 375 wide with 4 items gives 93 each, leaving 3
    // pixels at the right that belong to no cell.
    const int w = width() / int(m_items.size());
    return QRect(index * w, 0, w, height());
}

void TabBar::setBadge(int index, int count, bool stale)
{
    // A zero count with no stale mark removes the badge; a stale zero count keeps a dot. Negative
    // counts are stored as 0.
    if (count <= 0 && !stale)
        m_badges.remove(index);
    else
        m_badges.insert(index, Badge{qMax(0, count), stale});
    update();
}

QString TabBar::badgeText(int index) const
{
    const int count = m_badges.value(index).count;
    // Counts above 99 read "99+"; zero gives empty text, drawn as a dot.
    return count <= 0 ? QString() : count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QRect TabBar::badgeRect(int index) const
{
    if (!m_badges.contains(index) || index < 0 || index >= m_items.size())
        return {};
    const QRect cell = itemRect(index);
    const QString text = badgeText(index);
    QFont f = font();
    f.setPixelSize(11);
    f.setBold(true);
    // A dot is 10 by 10; a count is 18 tall and its text width plus 10 wide, at least 18.
    const int width = text.isEmpty() ? 10 : qMax(18, QFontMetrics(f).horizontalAdvance(text) + 10);
    const int height = text.isEmpty() ? 10 : 18;
    // Over the top right of the item's picture.
    return QRect(cell.center().x() + 6, cell.top() + 3, width, height);
}

void TabBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), m_background);
    for (int i = 0; i < m_items.size(); ++i) {
        const TabBarItem& item = m_items.at(i);
        // The selected item uses its selected picture; an item without a picture draws nothing but
        // keeps its cell.
        const QPixmap& pix = (i == m_selected) ? item.selectedImage : item.image;
        if (pix.isNull())
            continue;
        // Insets shift the image inside its cell (top 5 / bottom -5 moves it down by 5).
        QRect cell = itemRect(i);
        // The picture is scaled, up or down, to fit the cell less 4 pixels on each side, keeping
        // its aspect ratio.
        QSize s = pix.deviceIndependentSize().toSize().scaled(cell.size() - QSize(8, 8), Qt::KeepAspectRatio);
        QPoint topLeft(cell.center().x() - s.width() / 2, cell.center().y() - s.height() / 2);
        topLeft += QPoint((item.imageInsets.left() - item.imageInsets.right()) / 2,
                          (item.imageInsets.top() - item.imageInsets.bottom()) / 2);
        p.drawPixmap(QRect(topLeft, s), pix);
    }
    p.setRenderHint(QPainter::Antialiasing);
    for (auto it = m_badges.constBegin(); it != m_badges.constEnd(); ++it) {
        const QRect r = badgeRect(it.key());
        // A badge whose index is outside the items gets an empty rectangle and is skipped.
        if (r.isEmpty())
            continue;
        const QString text = badgeText(it.key());
        // A count that may be old is drawn grey, with a small "?" beside it.
        p.setPen(Qt::NoPen);
        p.setBrush(it->stale ? QColor(140, 140, 140) : QColor(230, 40, 40));
        // A radius of half the height gives a pill, or a circle for the 10 by 10 dot.
        p.drawRoundedRect(r, r.height() / 2.0, r.height() / 2.0);
        QFont f = font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        if (!text.isEmpty())
            p.drawText(r, Qt::AlignCenter, text);
        if (it->stale) {
            // The 12 by 12 mark overlaps the badge's bottom right corner.
            const QRect mark(r.right() - 3, r.bottom() - 6, 12, 12);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(250, 180, 0));
            p.drawEllipse(mark);
            f.setPixelSize(10);
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(mark, Qt::AlignCenter, QStringLiteral("?"));
        }
    }
}

void TabBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Any release inside a cell emits, whether or not the press began there; releases in the
    // leftover pixels emit nothing.
    for (int i = 0; i < m_items.size(); ++i)
        if (itemRect(i).contains(event->position().toPoint())) {
            emit itemTapped(i);
            return;
        }
}

}   // namespace uikit
