#pragma once

class QWidget;

// Start-up time as a benchmark sees it. With KORVANE_FIRST_PAINT_FILE set, two lines are written
// to that file at the end of the window's first paint: the milliseconds since the process started
// (e.g. "183.4", to the kernel's clock tick), then the moment itself in milliseconds since the
// Unix epoch, for a caller that noted when it started the program and wants better than a tick.
// With KORVANE_EXIT_AFTER_FIRST_PAINT=1 as well, the application then quits with status 0.
// Without the variable nothing is watched and nothing changes.
namespace FirstPaintReport {

// Call once the window exists, before the event loop runs.
void watch(QWidget* window);

// Milliseconds since the kernel started this process: dynamic loading and static initialisers
// included, which a clock started in main() would miss. Resolution of the kernel's clock tick
// (10 ms at most); -1 when it cannot be read.
double millisecondsSinceProcessStart();

} // namespace FirstPaintReport
