#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class QWidget;

// Writes a PNG of the window into a folder whenever what it shows settles after a change: a screen
// shown, pushed, popped or presented, an alert or a notice opened or closed. Support staff read
// the numbered files afterwards to see what happened.
class ScreenshotRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 450;   // longer than the slides and fades

    ScreenshotRecorder(QWidget* window, const QString& directory, QObject* parent = nullptr);

    // Creates the folder and proves a file can be written in it; false with the reason otherwise.
    static bool prepareDirectory(const QString& directory, QString* error);
    ~ScreenshotRecorder() override;

    QString directory() const { return m_directory; }
    int savedCount() const { return m_saved; }
    QString lastSavedPath() const { return m_lastPath; }

    // Takes the picture now if anything changed since the last one.
    void flush();

signals:
    void saved(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void capture();

    QPointer<QWidget> m_window;
    QString m_directory;
    QTimer* m_timer;
    QImage m_last;
    QString m_lastPath;
    int m_saved = 0;
};
