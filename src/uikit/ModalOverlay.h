#pragma once

#include <QList>
#include <QPointer>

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

// The open overlays of one kind, in the order they were shown: the last one is on top.
template <class T>
class ModalOverlayStack
{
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

} // namespace uikit
