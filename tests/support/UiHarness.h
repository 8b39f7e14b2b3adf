#pragma once

#include <QEvent>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QFileDialog;
class QWidget;
namespace uikit {
class ActionSheet;
class AlertView;
class PickerOverlay;
class Window;
}   // namespace uikit

// Drives the client the way a person would: finds the top alert, reads it, presses its buttons,
// and lets the event loop run until something has happened.
namespace harness {

// The test-only speed factor of the screen tests' slides, fades and the delays the screens time
// themselves (uikit::setAnimationTimeScale): five times faster than real. The few cases that
// check such a time at its real length set the factor back to 1 around that check.
constexpr double kAnimationTimeScale = 0.2;

uikit::AlertView* topAlert();
QString alertTitle();
QString alertMessage();
QStringList alertButtons();
int alertCount();
// Presses button `index` of the top alert; false when there is no alert.
bool pressAlertButton(int index);
// Presses through every open alert with button 0 (clean-up between cases).
void dismissAllAlerts();

uikit::ActionSheet* topActionSheet();
// The entry titles of the top action sheet, the cancel entry last.
QStringList actionSheetButtons();
// Presses entry `index` of the top action sheet; false when there is no sheet.
bool pressActionSheetButton(int index);

// The picker overlay on top (a date chooser or an option picker) that is not going away, if any.
uikit::PickerOverlay* topPicker();
// Turns the mouse wheel by `notches` at `pos` of `window` (positive: towards the person, down a
// list), one event a notch through the window as the window system hands them over, so the
// widget under the pointer gets them.
void turnWheelInWindow(QWidget* window, const QPoint& pos, int notches);

// Types `text` and Enter into `window` as a scanner gun does: keys as the window system hands them
// over (a scan code and a server time), `gapMs` apart, to the window's focus widget.
void typeAsScannerGun(QWidget* window, const QString& text, int gapMs = 4);
// One key as the window system hands it over, at server time `at`.
void windowSystemKey(QWidget* window, QEvent::Type type, int key, const QString& text, quint64 at);
// A server time after every one given so far.
quint64 nextServerTime(int stepMs);

// Runs the event loop until `condition` holds or `timeoutMs` passes; returns the condition.
// QTest::qWaitFor under a name the tests share; QTRY_VERIFY / QTRY_COMPARE print the values
// when the condition is a comparison.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
// Runs the event loop until every slide and fade (push, pop, presentation, sheet, notice) that has
// been started has ended; false if one still runs after `timeoutMs`.
bool waitForAnimations(int timeoutMs = 5000);
// Runs the event loop until no request the client sent is waiting for its answer.
bool waitForReplies(int timeoutMs = 10000);
// Runs the event loop for `ms` (QTest::qWait): for a behaviour that must not happen within a time.
void spin(int ms);
// Runs xdotool with `arguments` (input from the X server itself, under xcb) while the event loop
// goes on; false when it failed.
bool xdotool(const QStringList& arguments);

// Real time for slides, fades and the screens' own delays while it lives (the test-only speed
// factor at 1, as the program runs): for the one check of such a time at its real length in a
// program that runs faster otherwise.
class RealTime {
public:
    RealTime();
    ~RealTime();
    RealTime(const RealTime&) = delete;
    RealTime& operator=(const RealTime&) = delete;

private:
    double m_scale;
};

// Answers the next file dialog once it is on screen (a modal dialog runs its own event loop, so
// the answer has to be armed before whatever opens it); gives up after `timeoutMs`. Deleting the
// returned poll disarms it (null once it has answered or given up).
QPointer<QTimer> answerNextFileDialog(const std::function<void(QFileDialog*)>& answer, int timeoutMs = 10000);

// Points the preferences at a fresh file in a temporary folder (before first use) and returns its path.
QString useTemporaryPreferences();

// A key window of the default phone size, shown (offscreen in tests).
uikit::Window* makeWindow();

// Saves a PNG of the widget; returns the path.
QString screenshot(QWidget* widget, const QString& path);
// Where the screenshots of the tests go ($KORVANE_SCREENSHOT_DIR, else a folder in the temporary
// folder); opened and looked at by people.
QString screenshotPath(const QString& name);

}   // namespace harness
