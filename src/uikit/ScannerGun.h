#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QKeyEvent;
class QTimer;

namespace uikit {

// A handheld scanner gun is a keyboard that types a whole code and Enter, each key within a few
// milliseconds of the one before; no person types like that. A burst is at least kMinimumLength
// characters closed by Enter, every key within kKeyGapMs of the one before.
//
// One filter on the application recognises bursts in every window:
// - While a screen listens (the scan screen, while shown), the printable keys of its window are
//   taken (so none of them types into an alert over it) and a burst is handed to the screen as
//   one read.
// - Anywhere else, the keys of the window system (a scan code and its time) are held back until
//   it is clear they are not a burst: a person's keys go on to where they were going a few tens
//   of milliseconds late; a burst is eaten whole (its Enter presses nothing) and a short notice
//   says where to scan ("请在扫描页扫码").
//
// It installs itself once the application runs, after the overlays' filter, and again whenever
// a screen starts listening, so it hears keys before the overlays do.
class ScannerGun : public QObject {
    Q_OBJECT
public:
    static constexpr int kKeyGapMs = 30;
    static constexpr int kMinimumLength = 8;
    // How long a held key waits for a next one before it goes on (longer than a gap, for a busy
    // event loop).
    static constexpr int kHoldMs = 60;

    static ScannerGun* instance();

    // The screen that reads bursts typed into `window`; one at a time. `read` runs on the main
    // thread with the burst's text. Listening ends with stopListening() or when `context` goes.
    void listen(QObject* context, QWidget* window, std::function<void(const QString& text)> read);
    void stopListening(QObject* context);
    bool isListening() const { return !m_context.isNull(); }

    // The notice a burst elsewhere shows.
    static QString elsewhereHint() { return QStringLiteral("请在扫描页扫码"); }

signals:
    // A burst arrived where no screen reads it; it was eaten.
    void burstElsewhere(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeldKey {
        QPointer<QObject> receiver;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
        quint32 scanCode = 0;
        quint32 virtualKey = 0;
        quint32 nativeModifiers = 0;
        quint64 timestamp = 0;
        bool released = false;
    };

    explicit ScannerGun(QObject* parent);
    void install();
    bool take(QKeyEvent* event);
    bool holdBack(QObject* receiver, QKeyEvent* event);
    void releaseHeld();
    void showHint(QWidget* window);

    QPointer<QObject> m_context;
    QPointer<QWidget> m_window;
    std::function<void(const QString&)> m_read;
    QString m_burst;
    qint64 m_lastKeyAt = -1;
    QElapsedTimer m_clock;

    QList<HeldKey> m_held;
    qint64 m_lastHeldAt = -1;
    bool m_eatEnterRelease = false;
    bool m_replaying = false;
    QTimer* m_holdTimer = nullptr;
};

}   // namespace uikit
