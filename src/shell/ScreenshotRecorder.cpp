/*
 * Saves numbered PNG pictures of one window, taken after it stops changing. The constructor
 * installs an application-wide event filter. Any show, hide, move or resize of a widget inside the
 * window restarts a single-shot timer of kSettleMs. When the timer fires, capture grabs the window
 * and skips the picture if the pixels equal the last one. Otherwise it writes the next numbered
 * file and emits saved. flush cancels the wait and captures at once; prepareDirectory is meant to
 * run before construction, so an unwritable folder is reported early.
 */
#include "ScreenshotRecorder.h"

#include "Log.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QPixmap>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>

bool ScreenshotRecorder::prepareDirectory(const QString& directory, QString* error)
{
    // A relative folder is resolved against the current working directory.
    const QString path = QDir(directory).absolutePath();
    if (!QDir().mkpath(path)) {
        *error = QStringLiteral("cannot create the folder");
        return false;
    }
    // The probe is removed again when the QTemporaryFile goes out of scope; only its successful
    // open matters.
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".write-test-XXXXXX")));
    if (!probe.open()) {
        *error = probe.errorString();
        return false;
    }
    return true;
}

ScreenshotRecorder::ScreenshotRecorder(QWidget* window, const QString& directory, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_directory(QDir(directory).absolutePath())
    , m_timer(new QTimer(this))
{
    // A failure here is only logged; every later save then fails and logs on its own.
    if (!QDir().mkpath(m_directory))
        KVLog(QStringLiteral("cannot create the screenshot folder %1").arg(m_directory));
    m_timer->setSingleShot(true);
    m_timer->setInterval(kSettleMs);
    connect(m_timer, &QTimer::timeout, this, &ScreenshotRecorder::capture);
    // Installed on the whole application so events of child widgets are seen, not just those of
    // the window itself.
    qApp->installEventFilter(this);
    // Started once here so the first screen is saved even if no widget event follows.
    m_timer->start();
}

ScreenshotRecorder::~ScreenshotRecorder()
{
    // Guards against the application object already being gone when the recorder is destroyed.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool ScreenshotRecorder::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize: {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Every frame of a slide restarts the wait, so the picture shows where things came to rest.
        if (widget && m_window && widget->window() == m_window)
            m_timer->start();
        break;
    }
    default:
        break;
    }
    // Events are only watched, never consumed.
    return QObject::eventFilter(watched, event);
}

void ScreenshotRecorder::flush()
{
    m_timer->stop();
    capture();
}

void ScreenshotRecorder::capture()
{
    if (!m_window || !m_window->isVisible())
        return;
    const QImage image = m_window->grab().toImage();
    // Unchanged pixels write no file and leave the count as it is.
    if (image == m_last)
        return;
    m_last = image;
    // Four-digit sequence then the time of day, e.g. the third picture at 14:05:09 is
    // "0003-140509.png".
    const QString name = QStringLiteral("%1-%2.png")
                             .arg(m_saved + 1, 4, 10, QLatin1Char('0'))
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("HHmmss")));
    const QString path = QDir(m_directory).filePath(name);
    if (!image.save(path, "PNG")) {
        KVLog(QStringLiteral("cannot write the screenshot %1").arg(path));
        return;
    }
    ++m_saved;
    m_lastPath = path;
    emit saved(path);
}
