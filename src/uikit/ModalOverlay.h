#pragma once

#include <QList>
#include <QPointer>

#include <functional>

class QEvent;
class QObject;
class QWidget;

namespace uikit {

// What alerts and action sheets share: each covers a host (a view, else the key window) and
// follows its size, the newest stacks on top, and each leaves the screen before its delegate hears.

// The widget to cover: `view`, else the key window. With neither the overlay could never be
// answered, so it is deleted later and nullptr comes back.
QWidget* modalOverlayHost(QWidget* overlay, QWidget* view);
// Shows `overlay` over the whole of `host`, on top, and follows the host's size from now on
// through the overlay's eventFilter, which passes the host's events to followModalOverlayHost.
void coverWithModalOverlay(QWidget* host, QWidget* overlay);
// True when `event` resized the host of `overlay`, after fitting the overlay to it again.
bool followModalOverlayHost(QWidget* overlay, QObject* watched, QEvent* event);
// Takes `overlay` off the screen and stops following its host.
void uncoverModalOverlay(QWidget* overlay);
// Whether `a` is drawn over `b` (both in one window).
bool isStackedAbove(const QWidget* a, const QWidget* b);

// Keyboard. While an overlay is open it has the keys of its window: it takes the focus, and one
// filter on the application hands every key of that window to the top-most open overlay there
// (alerts, action sheets, the confirmation box alike), so nothing under it types, and a
// screen's shortcut for one of the overlay's keys does not fire meanwhile.
struct ModalKeys {
    // The keys the overlay answers to.
    std::function<bool(int key)> handles;
    // A press of one of them. `fresh` is false for an auto-repeated press and for a key that was
    // already down when the overlay opened (the press that opened it, or a held key): such a press
    // may move a highlight but must not answer, or one long press would answer several overlays.
    std::function<void(int key, bool fresh)> press;
};

// The keys of an alert or a confirmation box: Enter, keypad Enter and Escape, each pressed fresh
// going to `answer`.
ModalKeys answeringKeys(std::function<void(int key)> answer);

// Registers `overlay` as open and gives it the focus (`focus` when given, e.g. its text field).
// Keys sent to a widget inside the overlay other than itself reach that widget unless they are
// the overlay's; keys sent anywhere else in the window stop at the filter.
void openModalOverlay(QWidget* overlay, ModalKeys keys, QWidget* focus = nullptr);
// Ends it, before the overlay is hidden: the focus goes back where it was when it opened.
void closeModalOverlay(QWidget* overlay);
// Whether any overlay is open: an application filter of its own that would act on a key (the
// back key) leaves it alone meanwhile, as it hears keys before the overlays do.
bool anyModalOverlayOpen();

// The open overlays of one kind, in the order they were shown: the last one is on top.
template <class T> class ModalOverlayStack {
public:
    void push(T* overlay) { m_open.append(overlay); }
    void remove(T* overlay)
    {
        m_open.removeAll(overlay);
        m_open.removeAll(nullptr);
    }
    bool contains(T* overlay) const { return m_open.contains(overlay); }
    // The shown ones not answered yet, oldest first.
    QList<T*> visible() const
    {
        QList<T*> list;
        for (const auto& o : m_open)
            if (o && !o->isAnswered())
                list.append(o);
        return list;
    }
    T* top() const
    {
        const QList<T*> list = visible();
        return list.isEmpty() ? nullptr : list.last();
    }

private:
    QList<QPointer<T>> m_open;
};

}   // namespace uikit
