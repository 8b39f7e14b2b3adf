/*
 * Drives the uikit application the way a tester would, and waits on it by running the event loop.
 * The alert, action sheet and picker helpers act on whichever one is on top, and after a press
 * they process events so its reaction has run. Key and wheel events go to the window's native
 * QWindow, so they take the window-system path. The waits poll a condition through
 * QTest::qWaitFor. Key timestamps come from one process-wide clock, nextServerTime, that only
 * moves forward.
 */
#include "UiHarness.h"

#include "ActionSheet.h"
#include "AlertView.h"
#include "Animation.h"
#include "Application.h"
#include "PickerOverlay.h"
#include "UserDefaults.h"
#include "Window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QNetworkReply>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace harness {

uikit::AlertView* topAlert()
{
    return uikit::AlertView::topAlert();
}

QString alertTitle()
{
    auto* a = topAlert();
    return a ? a->title() : QString();
}

QString alertMessage()
{
    auto* a = topAlert();
    return a ? a->message() : QString();
}

QStringList alertButtons()
{
    QStringList titles;
    if (auto* a = topAlert())
        for (int i = 0; i < a->numberOfButtons(); ++i)
            titles << a->buttonTitleAtIndex(i);
    // Empty when no alert is showing.
    return titles;
}

int alertCount()
{
    return int(uikit::AlertView::visibleAlerts().size());
}

bool pressAlertButton(int index)
{
    auto* a = topAlert();
    if (!a)
        return false;
    a->clickButtonAtIndex(index);
    // Lets the alert's reaction run before the caller looks again.
    QCoreApplication::processEvents();
    return true;
}

void dismissAllAlerts()
{
    // Capped at 50 presses, so an alert that raises another on every press cannot hold the loop
    // forever.
    for (int guard = 0; guard < 50 && topAlert(); ++guard)
        pressAlertButton(0);
}

uikit::ActionSheet* topActionSheet()
{
    return uikit::ActionSheet::topSheet();
}

QStringList actionSheetButtons()
{
    QStringList titles;
    if (auto* s = topActionSheet())
        for (int i = 0; i < s->numberOfButtons(); ++i)
            titles << s->buttonTitleAtIndex(i);
    return titles;
}

bool pressActionSheetButton(int index)
{
    auto* s = topActionSheet();
    if (!s)
        return false;
    s->clickButtonAtIndex(index);
    QCoreApplication::processEvents();
    return true;
}

uikit::PickerOverlay* topPicker()
{
    return uikit::PickerOverlay::topOverlay();
}

void turnWheelInWindow(QWidget* window, const QPoint& pos, int notches)
{
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle)
        return;
    // One notch is 120 in Qt's angle units, and positive notches scroll down, so notches 3 sends
    // three events of -120.
    const int step = notches > 0 ? -120 : 120;
    for (int i = 0; i < qAbs(notches); ++i) {
        QWheelEvent wheel(QPointF(pos), QPointF(window->mapToGlobal(pos)), QPoint(), QPoint(0, step), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(handle, &wheel);
    }
    QCoreApplication::processEvents();
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

bool waitForAnimations(int timeoutMs)
{
    // Whatever the last action queued starts first.
    QCoreApplication::processEvents();
    // True once uikit reports no running animation; false when the time runs out first.
    return QTest::qWaitFor([] { return uikit::runningAnimations() == 0; }, timeoutMs);
}

bool waitForReplies(int timeoutMs)
{
    // The client's network managers belong to the application, and their replies to them until
    // they are answered and released.
    return QTest::qWaitFor(
        [] {
            const QList<QNetworkReply*> replies = qApp->findChildren<QNetworkReply*>();
            // Also true when no reply exists.
            return std::all_of(replies.begin(), replies.end(), [](QNetworkReply* r) { return r->isFinished(); });
        },
        timeoutMs);
}

QPointer<QTimer> answerNextFileDialog(const std::function<void(QFileDialog*)>& answer, int timeoutMs)
{
    auto* poll = new QTimer(qApp);
    const QDeadlineTimer deadline(timeoutMs);
    // Checked every 50 ms. The answer runs inside this slot, which the dialog's modal loop keeps
    // serving. The timer deletes itself once a dialog is answered or the deadline passes, which
    // nulls the returned QPointer.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, deadline] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                poll->stop();
                poll->deleteLater();
                QPointer<QFileDialog> answered(dialog);
                answer(dialog);
                // A dialog the answer did not close would hold the test in its modal loop until
                // the program's time-out: close it, so the test fails on what it expected instead.
                QTimer::singleShot(5000, qApp, [answered] {
                    if (answered && answered->isVisible()) {
                        qWarning("harness: the file dialog was still open 5 s after its answer; rejected");
                        answered->reject();
                    }
                });
                return;
            }
        if (deadline.hasExpired()) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(50);
    return poll;
}

quint64 nextServerTime(int stepMs)
{
    // A step of 0 reads the clock without moving it.
    static quint64 now = 1000000;
    now += quint64(stepMs);
    return now;
}

void windowSystemKey(QWidget* window, QEvent::Type type, int key, const QString& text, quint64 at)
{
    // X key codes start at 8; any non-zero code marks a key from the window system.
    QKeyEvent event(type, key, Qt::NoModifier, 38, 0, 0, text);
    event.setTimestamp(at);
    // The window must already have a native window, since the event is sent to it.
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

void typeAsScannerGun(QWidget* window, const QString& text, int gapMs)
{
    quint64 at = nextServerTime(1000);
    for (const QChar c : text) {
        // Digits and letters map to their Qt key codes, a lower-case letter through its upper-case
        // one; any other character sends its own Unicode value.
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue()
            : c.isLetter()          ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                                    : int(c.unicode());
        windowSystemKey(window, QEvent::KeyPress, key, QString(c), at);
        windowSystemKey(window, QEvent::KeyRelease, key, QString(c), at + 1);
        at += quint64(gapMs);
    }
    windowSystemKey(window, QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"), at);
    windowSystemKey(window, QEvent::KeyRelease, Qt::Key_Return, QStringLiteral("\r"), at + 1);
    // Moves the clock to 100 ms past the Return, so later keys never share its times. Example:
    // with the clock at 1,001,000, text "12" and a gap of 20, keys go at 1,001,000 and 1,001,020
    // and Return at 1,001,040, leaving the clock at 1,001,140.
    nextServerTime(int(at - nextServerTime(0)) + 100);
}

void spin(int ms)
{
    QTest::qWait(ms);
}

bool xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForStarted(5000))
        return false;
    // Up to 15 s, running the event loop meanwhile; success needs a normal exit with code 0.
    waitFor([&] { return tool.state() == QProcess::NotRunning; }, 15000);
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Saves the current scale and runs animations at real speed until the destructor restores it;
// nested instances unwind in reverse order.
RealTime::RealTime()
    : m_scale(uikit::animationTimeScale())
{
    uikit::setAnimationTimeScale(1.0);
}

RealTime::~RealTime()
{
    uikit::setAnimationTimeScale(m_scale);
}

QString useTemporaryPreferences()
{
    // One folder lives until the process ends. The counter gives every call a new file, so no case
    // inherits another's values, and reload() makes the shared defaults drop what they held.
    static QTemporaryDir dir;
    static int counter = 0;
    const QString path = dir.filePath(QStringLiteral("preferences-%1.ini").arg(++counter));
    uikit::UserDefaults::setStorageFile(path);
    uikit::UserDefaults::standardUserDefaults().reload();
    return path;
}

uikit::Window* makeWindow()
{
    auto* window = new uikit::Window;
    window->makeKeyAndVisible();
    return window;
}

QString screenshot(QWidget* widget, const QString& path)
{
    // Parent folders are made first, so a nested name can be saved.
    QDir().mkpath(QFileInfo(path).absolutePath());
    widget->grab().save(path);
    return path;
}

QString screenshotPath(const QString& name)
{
    QString dir = qEnvironmentVariable("KORVANE_SCREENSHOT_DIR");
    // Without KORVANE_SCREENSHOT_DIR, the path falls under a korvane-screenshots folder in the
    // system temporary folder; nothing is created here.
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("korvane-screenshots"));
    return QDir(dir).filePath(name);
}

}   // namespace harness
