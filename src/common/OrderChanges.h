#pragma once

#include <QtGlobal>

// Counts the actions of this client that change the shop's orders on the platform (a consume,
// an appointment decision), so a list can tell that its rows are older than one of them.
// Main thread only.
class OrderChanges {
public:
    // The number of changes so far; a list keeps the value it had when it asked for its rows.
    static quint64 serial();
    static void noteChange();
};
