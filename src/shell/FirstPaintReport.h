#pragma once

#include <functional>

class QWidget;

// Start-up time as a benchmark sees it. With KORVANE_FIRST_PAINT_FILE set, three lines are
// written to that file at the end of the window's first paint: the milliseconds since the process
// started (e.g. "183.4", to the kernel's clock tick), then the moment itself in milliseconds since
// the Unix epoch, for a caller that noted when it started the program and wants better than a
// tick, then the peak resident memory so far in KiB (VmHWM). With KORVANE_EXIT_AFTER_FIRST_PAINT=1
// as well, the application then quits with status 0. Without the variable nothing is watched and
// nothing changes. Main thread only.
namespace FirstPaintReport {

// Call once the window exists, before the event loop runs. With `counts`, only a paint made while
// it holds is reported (the first screen after signing in rather than the launch screen).
void watch(QWidget* window, std::function<bool()> counts = {});

// Runs `then` once, on the event loop's next turn after the window's first paint, whatever the
// environment: work that the first screen does not need waits until it is on screen. A window
// that is not painted within latestMs (hidden, never exposed) does not hold the work back longer.
void afterFirstPaint(QWidget* window, std::function<void()> then, int latestMs = 1000);

// Milliseconds since the kernel started this process: dynamic loading and static initialisers
// included, which a clock started in main() would miss. Resolution of the kernel's clock tick
// (10 ms at most); -1 when it cannot be read.
double millisecondsSinceProcessStart();

// The process's peak resident memory in KiB (VmHWM of /proc/self/status); -1 when unknown.
long long peakResidentKiB();

}   // namespace FirstPaintReport
