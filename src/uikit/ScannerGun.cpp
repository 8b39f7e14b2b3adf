/*
 * Application-wide key filter that tells barcode-gun bursts from typing. A burst is printable keys
 * each within kKeyGapMs of the last, ended by an equally quick Enter, with at least kMinimumLength
 * characters. While a screen listens, keys to its window are swallowed and a burst goes to its
 * callback. Elsewhere, window-system keys that could start a code are held back. If Enter
 * completes a burst they are dropped, burstElsewhere is emitted and a hint shows. Otherwise the
 * hold timer or any other key replays them, in order, to their receivers.
 */
#include "ScannerGun.h"

#include "ProgressOverlay.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace uikit {

namespace {

// Seconds the hint stays before hiding.
constexpr double kHintSeconds = 1.5;

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A character a code may hold: printable and not a space (Space presses buttons).
bool isCodeCharacter(const QKeyEvent* event)
{
    const QString typed = event->text();
    return typed.size() == 1 && typed.at(0).isPrint() && !typed.at(0).isSpace();
}

void installEverywhere()
{
    // After the overlays' filter, installed by a start-up function of its own.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { ScannerGun::instance(); });
}
Q_COREAPP_STARTUP_FUNCTION(installEverywhere)

}   // namespace

ScannerGun* ScannerGun::instance()
{
    static QPointer<ScannerGun> gun;
    // Without an application object this returns null.
    if (!gun && QCoreApplication::instance()) {
        gun = new ScannerGun(QCoreApplication::instance());
        gun->install();
    }
    return gun;
}

ScannerGun::ScannerGun(QObject* parent)
    : QObject(parent)
    , m_holdTimer(new QTimer(this))
{
    m_clock.start();
    m_holdTimer->setSingleShot(true);
    m_holdTimer->setInterval(kHoldMs);
    connect(m_holdTimer, &QTimer::timeout, this, &ScannerGun::releaseHeld);
}

void ScannerGun::install()
{
    // The filter installed last is the first to hear.
    QCoreApplication::instance()->removeEventFilter(this);
    QCoreApplication::instance()->installEventFilter(this);
}

void ScannerGun::listen(QObject* context, QWidget* window, std::function<void(const QString&)> read)
{
    // Held keys are replayed before switching targets, so none are lost.
    releaseHeld();
    m_context = context;
    m_window = window;
    m_read = std::move(read);
    m_burst.clear();
    // -1 means no previous key, so the first key never counts as fast.
    m_lastKeyAt = -1;
    install();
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
    const QEvent::Type type = event->type();
    // Keys replayed by releaseHeld pass straight through instead of being held again.
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || m_replaying || !watched->isWidgetType())
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    QWidget* window = static_cast<QWidget*>(watched)->window();
    bool verdict = false;
    if (isListening() && m_window && window == m_window) {
        // In the listened window only presses are swallowed; releases always go on.
        verdict = type == QEvent::KeyPress && take(keyEvent);
    } else if (keyEvent->nativeScanCode() != 0 && keyEvent->timestamp() != 0) {
        // Only the window system's keys (a scan code and its time) can come from a gun; keys made
        // up inside the process go where they were sent.
        verdict = holdBack(watched, keyEvent);
        if (verdict && type == QEvent::KeyPress && isEnter(keyEvent->key()))
            showHint(window);
    }
    return verdict;
}

bool ScannerGun::take(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // The window system's time of the key when it gives one, else when it reached us.
    const qint64 at = event->timestamp() ? qint64(event->timestamp()) : m_clock.elapsed();
    // A timestamp earlier than the last one (clock going back) never counts as fast.
    const bool fast = m_lastKeyAt >= 0 && at >= m_lastKeyAt && at - m_lastKeyAt <= kKeyGapMs;
    if (isEnter(event->key())) {
        // A slow Enter, or one after too few characters, reaches the widget and discards the
        // burst.
        const bool burst = fast && m_burst.size() >= kMinimumLength;
        const QString text = m_burst;
        m_burst.clear();
        m_lastKeyAt = -1;
        if (!burst)
            return false;
        if (m_read) {
            // A copy, since the callback may call listen() or stopListening() and replace m_read.
            const auto read = m_read;
            read(text);
        }
        return true;
    }
    const QString typed = event->text();
    if (typed.size() != 1 || !typed.at(0).isPrint())
        return false;
    // A slow character starts a new burst instead of extending the old one.
    if (!fast)
        m_burst.clear();
    m_burst += typed;
    m_lastKeyAt = at;
    return true;
}

bool ScannerGun::holdBack(QObject* receiver, QKeyEvent* event)
{
    const int key = event->key();
    if (event->type() == QEvent::KeyRelease) {
        // Eats the release of the Enter that ended a burst, so no widget sees a release without
        // its press.
        if (isEnter(key) && m_eatEnterRelease) {
            m_eatEnterRelease = false;
            return true;
        }
        // The release of a held key waits with it, so a key never comes up before it went down.
        for (HeldKey& held : m_held)
            if (held.key == key && !held.released && !event->isAutoRepeat()) {
                held.released = true;
                return true;
            }
        return false;
    }
    const qint64 at = qint64(event->timestamp());
    const bool fast = m_lastHeldAt >= 0 && at >= m_lastHeldAt && at - m_lastHeldAt <= kKeyGapMs;
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && isEnter(key) && fast && m_held.size() >= kMinimumLength) {
        QString text;
        for (const HeldKey& held : m_held)
            text += held.text;
        m_held.clear();
        m_holdTimer->stop();
        m_lastHeldAt = -1;
        m_eatEnterRelease = true;
        emit burstElsewhere(text);
        return true;
    }
    // Auto-repeats are not held, so a key kept down reaches its widget.
    if (plain && isCodeCharacter(event) && !event->isAutoRepeat()) {
        // A slow character first lets earlier held keys go, then starts a new hold.
        if (!fast)
            releaseHeld();
        HeldKey held;
        held.receiver = receiver;
        held.key = key;
        held.modifiers = event->modifiers();
        held.text = event->text();
        held.scanCode = event->nativeScanCode();
        held.virtualKey = event->nativeVirtualKey();
        held.nativeModifiers = event->nativeModifiers();
        held.timestamp = event->timestamp();
        m_held.append(held);
        m_lastHeldAt = at;
        // Restarted on each key: kHoldMs without another key replays what is held.
        m_holdTimer->start();
        return true;
    }
    // Anything else goes on, after what was held before it.
    releaseHeld();
    return false;
}

void ScannerGun::releaseHeld()
{
    m_holdTimer->stop();
    m_lastHeldAt = -1;
    if (m_held.isEmpty())
        return;
    // Emptied before sending, so events arriving during the replay find an empty list.
    const QList<HeldKey> held = std::exchange(m_held, {});
    m_replaying = true;
    for (const HeldKey& k : held) {
        // Keys whose receiver is now null are dropped.
        if (!k.receiver)
            continue;
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.scanCode, k.virtualKey, k.nativeModifiers, k.text);
        press.setTimestamp(k.timestamp);
        QCoreApplication::sendEvent(k.receiver, &press);
        // The release is replayed only if it came while held; otherwise the real release arrives
        // later and passes normally.
        if (k.released && k.receiver) {
            QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, k.scanCode, k.virtualKey, k.nativeModifiers,
                              k.text);
            release.setTimestamp(k.timestamp);
            QCoreApplication::sendEvent(k.receiver, &release);
        }
    }
    m_replaying = false;
}

void ScannerGun::showHint(QWidget* window)
{
    if (!window)
        return;
    // A text overlay that hides itself after kHintSeconds.
    ProgressOverlay::showOn(window, ProgressOverlay::Text, elsewhereHint(), true)->hide(true, kHintSeconds);
}

}   // namespace uikit
