#include "ModalOverlay.h"

#include "Application.h"
#include "Window.h"
#include "Zoom.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <QWidget>

namespace uikit {

namespace {

struct OpenOverlay {
    QPointer<QWidget> overlay;
    ModalKeys keys;
    QPointer<QWidget> focus;           // where its keys go while it is on top
    QPointer<QWidget> previousFocus;   // where they went before it opened
    QSet<int> held;                    // keys down when it opened, until each is let go
    quint64 lastKeyBefore = 0;         // window-system time of the last key pressed before it opened
    quint64 lastPressBefore = 0;       // the same for the last mouse press
    Qt::MouseButtons swallowed;        // buttons whose press it dropped, until they are let go
};

// A key from the window system this soon after the one before the overlay opened was on its way
// before anyone could have read the overlay (a double press meant for what opened it).
constexpr quint64 kReactionMs = 150;

bool holds(const QWidget* overlay, const QWidget* widget)
{
    return widget && (widget == overlay || overlay->isAncestorOf(widget));
}

// One filter for every overlay, installed when the application starts so it has seen every key
// go down before any overlay opens. Filters installed since (the back key, the scanner gun) hear
// keys before it, and leave them alone while an overlay is open.
class ModalKeyFilter : public QObject {
public:
    static ModalKeyFilter* instance(bool create)
    {
        static QPointer<ModalKeyFilter> filter;
        if (!filter && create && QCoreApplication::instance()) {
            filter = new ModalKeyFilter(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(filter);
        }
        return filter;
    }

    QList<OpenOverlay> open;
    QSet<int> down;
    QHash<int, quint64> releasedAt;   // window-system time each key was last let go
    quint64 lastPressAt = 0;          // window-system time of the newest key press
    quint64 lastMousePressAt = 0;     // window-system time of the newest mouse press

    // Drops the overlays deleted while open.
    void prune()
    {
        open.removeIf([](const OpenOverlay& o) { return o.overlay.isNull(); });
    }

    qsizetype indexOf(const QWidget* overlay)
    {
        prune();
        for (qsizetype i = 0; i < open.size(); ++i)
            if (open.at(i).overlay == overlay)
                return i;
        return -1;
    }

    // The open overlay of `window` that nothing open is stacked above, among those whose host
    // is shown (an overlay on a screen that has gone off answers nothing).
    OpenOverlay* topIn(const QWidget* window)
    {
        prune();
        QList<OpenOverlay*> shown;
        for (OpenOverlay& o : open) {
            const QWidget* host = o.overlay->parentWidget();
            if (o.overlay->window() == window && host && host->isVisible())
                shown.append(&o);
        }
        for (OpenOverlay* candidate : shown) {
            bool covered = false;
            for (const OpenOverlay* other : shown)
                covered = covered || (other != candidate && isStackedAbove(other->overlay, candidate->overlay));
            if (!covered)
                return candidate;
        }
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::WindowDeactivate) {
            // Keys let go in another window never come back here as releases.
            down.clear();
            releasedAt.clear();
            for (OpenOverlay& o : open)
                o.held.clear();
            return false;
        }
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
            || type == QEvent::MouseButtonRelease)
            return filterMouse(qobject_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        // X repeats a held key as a release and a press at the same server time, and Qt flags the
        // pair as auto-repeat only when the press has already arrived. Nobody lets go and presses
        // again within one millisecond, so such a press is a repeat too. Only window-system keys
        // (with a scan code) carry a server time; made-up ones may share a millisecond.
        const bool fromWindowSystem = keyEvent->nativeScanCode() != 0 && keyEvent->timestamp() != 0;
        const bool repeat = keyEvent->isAutoRepeat()
            || (type == QEvent::KeyPress && fromWindowSystem && releasedAt.value(key) == keyEvent->timestamp());
        // A key that no widget takes travels up through the parents and passes here at each stop,
        // so "down" is a set, not a count.
        if (!keyEvent->isAutoRepeat() && type == QEvent::KeyPress) {
            down.insert(key);
            if (fromWindowSystem)
                lastPressAt = keyEvent->timestamp();
        } else if (!keyEvent->isAutoRepeat() && type == QEvent::KeyRelease) {
            down.remove(key);
            for (OpenOverlay& o : open)
                o.held.remove(key);
            if (fromWindowSystem)
                releasedAt.insert(key, keyEvent->timestamp());
            else
                releasedAt.remove(key);
        }
        auto* target = qobject_cast<QWidget*>(watched);
        OpenOverlay* top = target ? topIn(target->window()) : nullptr;
        if (!top)
            return false;
        // The window's zoom is not under the overlay: it works while one is open.
        if (Zoom::isZoomKey(key, keyEvent->modifiers()))
            return false;
        const bool answers = top->keys.handles && top->keys.handles(key);
        if (type == QEvent::ShortcutOverride) {
            if (!answers)
                return false;
            event->accept();
            return true;
        }
        // A field inside the overlay keeps its typing; Tab would take the focus out from under it.
        const bool inside = target != top->overlay && top->overlay->isAncestorOf(target);
        if (inside && !answers && key != Qt::Key_Tab && key != Qt::Key_Backtab)
            return false;
        if (type == QEvent::KeyPress && answers && top->keys.press) {
            const bool tooSoon = fromWindowSystem && top->lastKeyBefore != 0
                && keyEvent->timestamp() >= top->lastKeyBefore
                && keyEvent->timestamp() - top->lastKeyBefore < kReactionMs;
            const bool fresh = !repeat && !top->held.contains(key) && !tooSoon;
            // The answer may close the overlay and drop its entry.
            const auto press = top->keys.press;
            press(key, fresh);
        }
        return true;   // nothing under a modal overlay takes keys
    }

private:
    using QObject::QObject;

    // The second click of a double-click meant for what opened an overlay lands on the overlay
    // (its button may lie under the pointer): a press this soon after the one before it opened
    // is dropped, with its release. Only the window system's clicks carry a time to go by.
    bool filterMouse(QWidget* target, QMouseEvent* event)
    {
        static const bool fromWindowSystem = QGuiApplication::platformName() != QLatin1String("offscreen")
            && QGuiApplication::platformName() != QLatin1String("minimal");
        const bool timed = fromWindowSystem && event->timestamp() != 0;
        const bool press = event->type() != QEvent::MouseButtonRelease;
        if (press && timed)
            lastMousePressAt = event->timestamp();
        OpenOverlay* top = target ? topIn(target->window()) : nullptr;
        if (!top || !holds(top->overlay, target))
            return false;
        if (!press) {
            if (!(top->swallowed & event->button()))
                return false;
            top->swallowed &= ~event->button();
            return true;
        }
        const bool tooSoon = timed && top->lastPressBefore != 0 && event->timestamp() >= top->lastPressBefore
            && event->timestamp() - top->lastPressBefore < kReactionMs;
        if (!tooSoon && !(top->swallowed & event->button()))
            return false;
        top->swallowed |= event->button();
        return true;
    }
};

void installModalKeyFilter()
{
    ModalKeyFilter::instance(true);
}
Q_COREAPP_STARTUP_FUNCTION(installModalKeyFilter)

}   // namespace

QWidget* modalOverlayHost(QWidget* overlay, QWidget* view)
{
    QWidget* host = view ? view : Application::keyWindow();
    if (!host)
        overlay->deleteLater();
    return host;
}

void coverWithModalOverlay(QWidget* host, QWidget* overlay)
{
    if (overlay->parentWidget() != host)
        overlay->setParent(host);
    host->installEventFilter(overlay);
    overlay->setGeometry(host->rect());
    overlay->show();
    overlay->raise();
}

bool followModalOverlayHost(QWidget* overlay, QObject* watched, QEvent* event)
{
    if (watched != overlay->parentWidget() || event->type() != QEvent::Resize)
        return false;
    overlay->setGeometry(overlay->parentWidget()->rect());
    return true;
}

void uncoverModalOverlay(QWidget* overlay)
{
    overlay->hide();
    if (overlay->parentWidget())
        overlay->parentWidget()->removeEventFilter(overlay);
}

bool isStackedAbove(const QWidget* a, const QWidget* b)
{
    if (a->window() != b->window())
        return false;
    // Siblings stack in the order of their parent's children (raise() moves a widget to the end),
    // so compare the two branches where the chains of parents part.
    QList<const QWidget*> chainA;
    QList<const QWidget*> chainB;
    for (const QWidget* w = a; w; w = w->parentWidget())
        chainA.prepend(w);
    for (const QWidget* w = b; w; w = w->parentWidget())
        chainB.prepend(w);
    qsizetype i = 0;
    while (i < chainA.size() && i < chainB.size() && chainA.at(i) == chainB.at(i))
        ++i;
    if (i == chainA.size())
        return false;   // `a` holds `b`
    if (i == chainB.size())
        return true;   // `b` holds `a`
    const QObjectList& siblings = chainA.at(i - 1)->children();
    return siblings.indexOf(chainA.at(i)) > siblings.indexOf(chainB.at(i));
}

ModalKeys answeringKeys(std::function<void(int key)> answer)
{
    return {[](int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape; },
            [answer = std::move(answer)](int key, bool fresh) {
                if (fresh)
                    answer(key);
            }};
}

void openModalOverlay(QWidget* overlay, ModalKeys keys, QWidget* focus)
{
    ModalKeyFilter* filter = ModalKeyFilter::instance(true);
    if (!filter || filter->indexOf(overlay) >= 0)
        return;
    QWidget* window = overlay->window();
    QWidget* focused = window->focusWidget();
    OpenOverlay entry;
    entry.overlay = overlay;
    entry.keys = std::move(keys);
    entry.focus = focus ? focus : overlay;
    entry.previousFocus = holds(overlay, focused) ? nullptr : focused;
    entry.held = filter->down;
    entry.lastKeyBefore = filter->lastPressAt;
    entry.lastPressBefore = filter->lastMousePressAt;
    filter->open.append(entry);

    // Window-system keys go to the focus widget of the active window.
    if (window->isVisible() && !window->isActiveWindow())
        window->activateWindow();
    entry.focus->setFocus(Qt::ActiveWindowFocusReason);
}

void closeModalOverlay(QWidget* overlay)
{
    ModalKeyFilter* filter = ModalKeyFilter::instance(false);
    const qsizetype index = filter ? filter->indexOf(overlay) : -1;
    if (index < 0)
        return;
    const OpenOverlay entry = filter->open.takeAt(index);
    // An overlay opened over this one goes back to what was under both.
    for (OpenOverlay& o : filter->open)
        if (holds(overlay, o.previousFocus))
            o.previousFocus = entry.previousFocus;

    QWidget* window = overlay->window();
    if (!holds(overlay, window->focusWidget()))
        return;
    // The focus leaves before the overlay is hidden, or Qt would hand it to the next widget in
    // the chain: to the overlay now on top, else where it was before this one opened.
    QWidget* next = nullptr;
    if (const OpenOverlay* top = filter->topIn(window))
        next = top->focus ? top->focus.data() : top->overlay.data();
    else if (entry.previousFocus && entry.previousFocus->isVisible())
        next = entry.previousFocus;
    (next ? next : window)->setFocus(Qt::OtherFocusReason);
}

bool anyModalOverlayOpen()
{
    ModalKeyFilter* filter = ModalKeyFilter::instance(false);
    if (!filter)
        return false;
    filter->prune();
    return !filter->open.isEmpty();
}

}   // namespace uikit
