#include "ScannerGun.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace uikit {

ScannerGun* ScannerGun::instance()
{
    static QPointer<ScannerGun> gun;
    if (!gun && QCoreApplication::instance())
        gun = new ScannerGun(QCoreApplication::instance());
    return gun;
}

ScannerGun::ScannerGun(QObject* parent)
    : QObject(parent)
{
    m_clock.start();
}

void ScannerGun::listen(QObject* context, QWidget* window, std::function<void(const QString&)> read)
{
    m_context = context;
    m_window = window;
    m_read = std::move(read);
    m_burst.clear();
    m_lastKeyAt = -1;
    // The filter installed last is the first to hear.
    QCoreApplication::instance()->removeEventFilter(this);
    QCoreApplication::instance()->installEventFilter(this);
}

void ScannerGun::stopListening(QObject* context)
{
    if (m_context != context)
        return;
    m_context = nullptr;
    m_window = nullptr;
    m_read = nullptr;
    m_burst.clear();
}


bool ScannerGun::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !isListening() || !m_window || !watched->isWidgetType())
        return false;
    if (static_cast<QWidget*>(watched)->window() != m_window)
        return false;
    return take(static_cast<QKeyEvent*>(event));
}

bool ScannerGun::take(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // The window system's time of the key when it gives one, else when it reached us.
    const qint64 at = event->timestamp() ? qint64(event->timestamp()) : m_clock.elapsed();
    const bool fast = m_lastKeyAt >= 0 && at >= m_lastKeyAt && at - m_lastKeyAt <= kKeyGapMs;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const bool burst = fast && m_burst.size() >= kMinimumLength;
        const QString text = m_burst;
        m_burst.clear();
        m_lastKeyAt = -1;
        if (!burst)
            return false;
        if (m_read) {
            const auto read = m_read;
            read(text);
        }
        return true;
    }
    const QString typed = event->text();
    if (typed.size() != 1 || !typed.at(0).isPrint())
        return false;
    if (!fast)
        m_burst.clear();
    m_burst += typed;
    m_lastKeyAt = at;
    return true;
}

} // namespace uikit
