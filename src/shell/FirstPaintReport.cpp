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

// Calls `then` on the next turn of the event loop after the first paint event of the window or of
// any widget in it that `counts` lets through: a window covered by opaque children gets none of
// its own. The event comes before the rest of the window is drawn and flushed, so the next turn
// is when the whole paint is done.
class PaintWatcher : public QObject {
public:
    PaintWatcher(QWidget* window, std::function<bool()> counts, std::function<void()> then)
        : QObject(window)
        , m_window(window)
        , m_counts(std::move(counts))
        , m_then(std::move(then))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == m_window && (!m_counts || m_counts())) {
            m_seen = true;
            QTimer::singleShot(0, this, [this] { finish(); });
        }
        return false;
    }

    // Runs `then` now if it has not run yet.
    void finish()
    {
        if (m_done)
            return;
        m_done = m_seen = true;
        QCoreApplication::instance()->removeEventFilter(this);
        m_then();
        deleteLater();
    }

private:
    QWidget* m_window;
    std::function<bool()> m_counts;
    std::function<void()> m_then;
    bool m_seen = false;
    bool m_done = false;
};

void report(const QString& file, bool exitAfter)
{
    const double ms = FirstPaintReport::millisecondsSinceProcessStart();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const double epochMs = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1.0e6;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)
        || out.write(QByteArray::number(ms, 'f', 1) + '\n' + QByteArray::number(epochMs, 'f', 3) + '\n'
                     + QByteArray::number(FirstPaintReport::peakResidentKiB()) + '\n')
            < 0) {
        std::fprintf(stderr, "first paint after %.1f ms; cannot write %s\n", ms, qPrintable(file));
    }
    out.close();
    if (exitAfter)
        QCoreApplication::exit(0);
}

}   // namespace

void FirstPaintReport::watch(QWidget* window, std::function<bool()> counts)
{
    const QString file = qEnvironmentVariable("KORVANE_FIRST_PAINT_FILE");
    if (file.isEmpty() || !window)
        return;
    const bool exitAfter = qEnvironmentVariable("KORVANE_EXIT_AFTER_FIRST_PAINT") == QLatin1String("1");
    new PaintWatcher(window, std::move(counts), [file, exitAfter] { report(file, exitAfter); });
}

void FirstPaintReport::afterFirstPaint(QWidget* window, std::function<void()> then, int latestMs)
{
    if (!window) {
        then();
        return;
    }
    auto* watcher = new PaintWatcher(window, {}, std::move(then));
    QTimer::singleShot(latestMs, watcher, [watcher] { watcher->finish(); });
}

long long FirstPaintReport::peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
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
