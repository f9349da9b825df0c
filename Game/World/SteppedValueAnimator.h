// SteppedValueAnimator: a movable group of scene pieces (a turntable, a sliding platform) whose pose
// follows one float counted in steps; a carrier of its pieces. Here the least the application flow
// needs: the group's start-up, which only the scene set-up runs (it is not the engine's start
// message), and the class-wide reset of the current group and the list of groups, both recorded
// until the groups are built. Main thread.
#pragma once

#include "Game/World/Carrier.h"

namespace Brelloq
{
class SteppedValueAnimator : public Carrier
{
    MR_CLASS(SteppedValueAnimator, Carrier)
public:
    using GroupList = System::Collections::Generic::List<mr::Ref<SteppedValueAnimator>>;

    struct Statics
    {
        mr::Ref<SteppedValueAnimator> current;
        mr::Ref<GroupList> all;
    };
    MR_STATICS(Statics)
public:
    static void cctor() { StaticsStorage().all = mr::New<GroupList>(); }
    void ctor() { Base::ctor(); }

    // The group's start-up: joins the list of groups.
    void Start();
    // No current group, and the list of groups emptied.
    static void ResetAll();
    // The speed of the group's motion, which pitches its drag sound (no motion is tracked yet).
    float DragSpeed() { return 0.0f; }
};
} // namespace Brelloq
