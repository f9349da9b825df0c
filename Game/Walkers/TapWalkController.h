// TapWalkController: the walker that a tap on the world walks along the shortest chain of linked
// pieces. Here the least the walker zones need: the request to walk toward any of a set of pieces,
// recorded (CallRecord "TapWalkController.WalkToAny <count>") until the tap walking itself is
// built; it moves nothing. Main thread.
#pragma once

#include "Game/Walkers/WaypointWalker.h"

namespace Brelloq
{
class TapWalkController : public WaypointWalker
{
    MR_CLASS(TapWalkController, WaypointWalker)
public:
    void ctor() { Base::ctor(); }
    virtual void WalkToAny(mr::Ref<PieceList> pieces);
};
} // namespace Brelloq
