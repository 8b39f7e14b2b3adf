/*
 * Shows a bottom sheet of choices over a window. A dimmed full-window backdrop holds a panel that
 * slides up, with an optional title and the entries in one rounded group and the cancel entry in a
 * group of its own. Every shown sheet sits on one shared stack, which feeds visibleSheets and
 * topSheet and keeps a sheet from being shown twice. The panel is built on first show; the arrow
 * keys move a highlight, Return presses it, and Escape or a tap outside the panel presses cancel.
 * The first press of an entry closes the overlay, tells the delegate, emits clicked, and then the
 * sheet deletes itself.
 */
#include "ActionSheet.h"

#include "Animation.h"
#include "Application.h"
#include "ModalOverlay.h"
#include "TabBarController.h"
#include "Window.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace uikit {

namespace {
// One stack for every sheet, made on first use.
ModalOverlayStack<ActionSheet>& openSheets()
{
    static ModalOverlayStack<ActionSheet> sheets;
    return sheets;
}

constexpr int kMargin = 8;   // around the sheet and between its two groups
constexpr int kEntryHeight = 44;
constexpr int kRadius = 13;
constexpr int kDimAlpha = 100;
constexpr int kSlideMs = 250;

// Corners are rounded only where an entry ends its group, a top hairline marks entries after the
// first, and cancel is bold; the highlighted property set by setHighlighted takes the pressed
// colour.
QString entryStyle(bool roundTop, bool roundBottom, bool separator, bool bold)
{
    const QString top = roundTop ? QStringLiteral("%1px").arg(kRadius) : QStringLiteral("0");
    const QString bottom = roundBottom ? QStringLiteral("%1px").arg(kRadius) : QStringLiteral("0");
    return QStringLiteral("QPushButton { border: none; %1 background: white; color: #1a73d9; font-size: 17px; %2"
                          " border-top-left-radius: %3; border-top-right-radius: %3;"
                          " border-bottom-left-radius: %4; border-bottom-right-radius: %4; }"
                          "QPushButton:pressed, QPushButton[highlighted=\"true\"] { background: #e4e4e8; }")
        .arg(separator ? QStringLiteral("border-top: 1px solid #dcdce0;") : QString(),
             bold ? QStringLiteral("font-weight: bold;") : QString(), top, bottom);
}

// Picks the keys that handleKey acts on.
bool isSheetKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}
}   // namespace

ActionSheet::ActionSheet(const QString& title, QObject* delegate, const QString& cancelButtonTitle,
                         const QStringList& otherButtonTitles)
    : QWidget(Application::keyWindow())
    , m_title(title)
    , m_buttonTitles(otherButtonTitles)
    , m_delegate(delegate)
{
    // Cancel goes last, so with two other titles it is index 2, and indexes given to the delegate
    // follow this combined list.
    if (!cancelButtonTitle.isEmpty()) {
        m_cancelIndex = int(m_buttonTitles.size());
        m_buttonTitles.append(cancelButtonTitle);
    }
    // Hidden until showInView, and deleted when closed.
    hide();
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    Window::markAsOverlay(this);
}

ActionSheet::~ActionSheet()
{
    openSheets().remove(this);
}

QString ActionSheet::buttonTitleAtIndex(int index) const
{
    return m_buttonTitles.value(index);
}

QPushButton* ActionSheet::buttonAtIndex(int index) const
{
    return m_buttons.value(index);
}

void ActionSheet::build()
{
    m_panel = new QWidget(this);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kMargin);

    // With titles [A, B, Cancel] and cancel at 2, entries is 2; without cancel, every title
    // counts.
    const int entries = m_cancelIndex >= 0 ? m_cancelIndex : int(m_buttonTitles.size());
    QWidget* group = nullptr;
    QVBoxLayout* rows = nullptr;
    // Without a title or a non-cancel entry there is no first group; a sheet holding only cancel
    // has just the cancel group, and group and rows stay null.
    if (!m_title.isEmpty() || entries > 0) {
        group = new QWidget(m_panel);
        group->setObjectName(QStringLiteral("actionSheetGroup"));
        group->setAttribute(Qt::WA_StyledBackground);
        group->setStyleSheet(
            QStringLiteral("#actionSheetGroup { background: white; border-radius: %1px; }").arg(kRadius));
        rows = new QVBoxLayout(group);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        if (!m_title.isEmpty()) {
            auto* t = new QLabel(m_title, group);
            t->setObjectName(QStringLiteral("actionSheetTitle"));
            t->setAlignment(Qt::AlignCenter);
            t->setWordWrap(true);
            t->setTextFormat(Qt::PlainText);
            t->setStyleSheet(QStringLiteral("font-size: 13px; color: #8e8e93; padding: 12px 14px;"));
            rows->addWidget(t);
        }
        column->addWidget(group);
    }
    for (int i = 0; i < m_buttonTitles.size(); ++i) {
        const bool cancel = i == m_cancelIndex;
        auto* b = new QPushButton(m_buttonTitles.at(i), cancel ? m_panel : group);
        // The cancel entry stands apart in a rounded group of its own, in bold.
        b->setStyleSheet(
            cancel ? entryStyle(true, true, false, true)
                   : entryStyle(i == 0 && m_title.isEmpty(), i == entries - 1, i > 0 || !m_title.isEmpty(), false));
        b->setFixedHeight(kEntryHeight);
        // Entries take no focus, so keys reach the sheet; the highlight stands in for focus.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { clickButtonAtIndex(i); });
        (cancel ? column : rows)->addWidget(b);
        m_buttons.append(b);
    }
    // The highlight starts at index 0: the first entry, or cancel when it is the only one.
    setHighlighted(0);
}

void ActionSheet::showFromTabBar(TabBarController* tabBarController)
{
    showFromTabBar(tabBarController ? tabBarController->tabBar() : nullptr);
}

void ActionSheet::showFromTabBar(TabBar* tabBar)
{
    // The sheet covers the bar, so it goes over the whole window that holds it.
    showInView(tabBar ? qobject_cast<Window*>(tabBar->window()) : nullptr);
}

void ActionSheet::showInView(QWidget* view)
{
    // Showing an answered or already shown sheet does nothing.
    if (m_answered || openSheets().contains(this))
        return;
    QWidget* host = modalOverlayHost(this, view);
    if (!host)
        return;   // nowhere to show it, so nothing would ever answer it: it goes now
    if (!m_panel)
        build();
    // The sheet covers the host and is laid out before animating, since panelFrame needs the
    // sheet's final height; the panel then slides up from below the bottom edge while the backdrop
    // darkens to alpha 100.
    coverWithModalOverlay(host, this);
    openSheets().push(this);
    layoutPanel();

    const QRect frame = panelFrame();
    m_slide
        = animate(m_panel, "pos", QPoint(frame.x(), height()), frame.topLeft(), kSlideMs, QEasingCurve::OutCubic, this);
    animate(this, "dimAlpha", 0, kDimAlpha, kSlideMs, QEasingCurve::Linear, this);
    openModalOverlay(this, {isSheetKey, [this](int key, bool fresh) { handleKey(key, fresh); }});
}

QRect ActionSheet::panelFrame() const
{
    if (!m_panel)
        return {};
    const int w = width() - 2 * kMargin;
    QLayout* layout = m_panel->layout();
    const int h = layout->hasHeightForWidth() ? layout->heightForWidth(w) : layout->sizeHint().height();
    // On a 400x800 sheet with a 150-high panel, the frame is (8, 642, 384, 150): 8 in from each
    // side and 8 above the bottom.
    return QRect(kMargin, height() - h - kMargin, w, h);
}

void ActionSheet::layoutPanel()
{
    if (!m_panel)
        return;
    if (m_slide)
        m_slide->stop();   // a new size ends the slide where the sheet belongs
    m_panel->setGeometry(panelFrame());
}

bool ActionSheet::isSliding() const
{
    return m_slide && m_slide->state() == QAbstractAnimation::Running;
}

void ActionSheet::setDimAlpha(int alpha)
{
    // Each step of the dim animation repaints the backdrop with the new alpha.
    m_dimAlpha = alpha;
    update();
}

void ActionSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, m_dimAlpha));
}

void ActionSheet::setHighlighted(int index)
{
    // Out-of-range indexes are ignored; with no entries, Down asks for -1 and nothing changes.
    if (index < 0 || index >= m_buttons.size())
        return;
    QPushButton* old = m_buttons.value(m_highlighted);
    m_highlighted = index;
    // Only the old and new entries are restyled; unpolish and polish make the stylesheet see the
    // changed property.
    for (QPushButton* b : {old, m_buttons.at(index)}) {
        if (!b)
            continue;
        b->setProperty("highlighted", b == m_buttons.at(index));
        b->style()->unpolish(b);
        b->style()->polish(b);
        b->update();
    }
}

void ActionSheet::handleKey(int key, bool fresh)
{
    switch (key) {
    case Qt::Key_Up:
        setHighlighted(qMax(0, m_highlighted - 1));
        break;
    case Qt::Key_Down:
        setHighlighted(qMin(int(m_buttons.size()) - 1, m_highlighted + 1));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return and Escape act only when fresh is true, while Up and Down act on every call.
        if (fresh)
            clickButtonAtIndex(m_highlighted);
        break;
    case Qt::Key_Escape:
        if (fresh && m_cancelIndex >= 0)
            clickButtonAtIndex(m_cancelIndex);
        break;
    default:
        break;
    }
}

void ActionSheet::mousePressEvent(QMouseEvent* event)
{
    // Presses are accepted here, so the backdrop takes them.
    event->accept();
}

void ActionSheet::mouseReleaseEvent(QMouseEvent* event)
{
    // A tap on the dimmed backdrop is the cancel entry, as on the phone.
    if (m_cancelIndex >= 0 && !panelFrame().contains(event->position().toPoint()))
        clickButtonAtIndex(m_cancelIndex);
    event->accept();
}

bool ActionSheet::eventFilter(QObject* watched, QEvent* event)
{
    // When followModalOverlayHost reports a change of the host, the panel is laid out again; the
    // filter never consumes the event.
    if (followModalOverlayHost(this, watched, event))
        layoutPanel();
    return false;
}

void ActionSheet::clickButtonAtIndex(int index)
{
    // The first valid answer wins; later calls from keys, taps or entries do nothing.
    if (m_answered || index < 0 || index >= m_buttonTitles.size())
        return;
    m_answered = true;
    // The sheet leaves the stack and the overlay before the delegate hears, so a sheet the
    // delegate opens becomes the top one.
    openSheets().remove(this);
    closeModalOverlay(this);
    uncoverModalOverlay(this);
    // The delegate may delete the sheet; self tells whether clicked can still be emitted and
    // deleteLater called.
    QPointer<ActionSheet> self(this);
    if (auto* d = dynamic_cast<ActionSheetDelegate*>(m_delegate.data()))
        d->actionSheetClickedButtonAtIndex(this, index);
    if (self) {
        emit clicked(index);
        deleteLater();
    }
}

QList<ActionSheet*> ActionSheet::visibleSheets()
{
    return openSheets().visible();
}

ActionSheet* ActionSheet::topSheet()
{
    return openSheets().top();
}

}   // namespace uikit
