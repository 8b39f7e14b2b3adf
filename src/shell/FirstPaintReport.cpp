#include "FirstPaintReport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// Waits for the first paint event of the window or of any widget in it: a window covered by
// opaque children gets none of its own. The event comes before the rest of the window is drawn
// and flushed, so the time is taken on the next turn of the event loop, once the whole paint is
// done.
class FirstPaintWatcher : public QObject
{
public:
    FirstPaintWatcher(QWidget* window, QString file, bool exitAfter)
        : QObject(window)
        , m_window(window)
        , m_file(std::move(file))
        , m_exitAfter(exitAfter)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == m_window) {
            m_seen = true;
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { report(); });
        }
        return false;
    }

private:
    void report()
    {
        const double ms = FirstPaintReport::millisecondsSinceProcessStart();
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const double epochMs = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1.0e6;
        QFile out(m_file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)
            || out.write(QByteArray::number(ms, 'f', 1) + '\n' + QByteArray::number(epochMs, 'f', 3) + '\n') < 0) {
            std::fprintf(stderr, "first paint after %.1f ms; cannot write %s\n", ms, qPrintable(m_file));
        }
        out.close();
        if (m_exitAfter)
            QCoreApplication::exit(0);
        deleteLater();
    }

    QWidget* m_window;
    QString m_file;
    bool m_exitAfter;
    bool m_seen = false;
};

} // namespace

void FirstPaintReport::watch(QWidget* window)
{
    const QString file = qEnvironmentVariable("KORVANE_FIRST_PAINT_FILE");
    if (file.isEmpty() || !window)
        return;
    new FirstPaintWatcher(window, file, qEnvironmentVariable("KORVANE_EXIT_AFTER_FIRST_PAINT") == QLatin1String("1"));
}

double FirstPaintReport::millisecondsSinceProcessStart()
{
    // Field 22 of /proc/self/stat is the start time in clock ticks since boot, on the boot-time
    // clock. The command name (field 2) may hold spaces and parentheses: count from its last ')'.
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    constexpr int kStartTimeAfterName = 22 - 3;   // fields after the name start at field 3
    if (fields.size() <= kStartTimeAfterName)
        return -1;
    bool ok = false;
    const qulonglong startTicks = fields[kStartTimeAfterName].toULongLong(&ok);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (!ok || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    const double nowMs = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1.0e6;
    return nowMs - double(startTicks) * 1000.0 / double(ticksPerSecond);
}
