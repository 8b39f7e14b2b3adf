#pragma once

#include <memory>

// The one redemption under way in this client. A code read or submitted (camera, scanner gun,
// picture, typed) or a service chosen takes the gate; it is held until the flow that followed has
// ended (its last alert answered, or the screen that ran it gone), and meanwhile every further
// read or submission, from any input and any screen, is refused. Main thread only.
//
// The gate is held while a Hold exists: a flow keeps its hold in the callbacks of its requests
// and alerts, so a flow whose pieces are all gone can never keep the client shut.
class RedemptionGate {
public:
    class Token;
    using Hold = std::shared_ptr<Token>;

    // A new redemption, or null while one is under way (the caller then does nothing).
    static Hold enter();
    static bool isBusy();
};
