#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QKeyEvent;

namespace uikit {

// A handheld scanner gun is a keyboard that types a whole code and Enter, each key within a few
// milliseconds of the one before; no person types like that. While a screen listens, this filter
// of the application takes the printable keys of the screen's window (so none of them types
// into an alert over it), and a burst of at least kMinimumLength characters closed by Enter,
// every key within kKeyGapMs of the one before, is handed to the screen as one read. Its Enter
// never reaches anything else; a person's Enter, slower, goes where it always goes.
//
// It installs itself when a screen starts listening, after the overlays' filter (installed at
// start-up), so it hears keys first and an alert never hears a burst's Enter.
class ScannerGun : public QObject
{
    Q_OBJECT
public:
    static constexpr int kKeyGapMs = 30;
    static constexpr int kMinimumLength = 8;

    static ScannerGun* instance();

    // The screen that reads bursts typed into `window`; one at a time. `read` runs on the main
    // thread with the burst's text. Listening ends with stopListening() or when `context` goes.
    void listen(QObject* context, QWidget* window, std::function<void(const QString& text)> read);
    void stopListening(QObject* context);
    bool isListening() const { return !m_context.isNull(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ScannerGun(QObject* parent);
    bool take(QKeyEvent* event);

    QPointer<QObject> m_context;
    QPointer<QWidget> m_window;
    std::function<void(const QString&)> m_read;
    QString m_burst;
    qint64 m_lastKeyAt = -1;
    QElapsedTimer m_clock;
};

} // namespace uikit
