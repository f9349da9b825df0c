// WalkerZoneExit: the walker zone whose step leads the zone's walker out through one connection
// point. The step waits (when asked) until the walker stands on the piece that carries the exit
// point, registers the zone with the walker, and then keeps sending the walker along the exit
// point's links to the first linked piece it accepts until the walker has left the exit piece;
// then it unregisters the zone. A step stopped from outside leaves the zone registered, as the
// entry's does. Main thread; the step advances once per frame.
#pragma once

#include "Game/Walkers/WalkerZone.h"

namespace Brelloq
{
class WalkerZoneExit : public WalkerZone
{
    MR_CLASS(WalkerZoneExit, WalkerZone)
public:
    // ---- settings (scene data)
    mr::Ref<ConnectionPoint> exitPoint;
    // Set: the step waits until the walker stands on the exit piece; clear: it ends at once when
    // the walker stands elsewhere.
    bool waitForExitPiece;
    // ---- state: whether the walker was moving at the last check
    bool walkerMoving;
    // ---- settings
    // Every attempt first waits until the application's interaction is enabled.
    bool waitForInteraction;

    void ctor() { Base::ctor(); }
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;
    // An error naming the message, the active scene, the zone's path and the hint's path (when the
    // hint is a walker).
    static void LogWalkerError(mr::Ref<WalkerZoneExit> zone, mr::String message, mr::Ref<mr::Object> hint);

    static mr::Enumerator ExitRoutine(mr::Ref<WalkerZoneExit> zone, mr::Ref<mr::Object> hint);
};
} // namespace Brelloq
