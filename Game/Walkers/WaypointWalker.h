// WaypointWalker: the base behaviour of the game's walking characters. Here the least the
// ownership queries and the scene set-up need: the walker's mode, the test whether one of its
// candidates (the ownership nodes concrete walkers supply; none in the base) stands below an
// object, and the walker's initialisation, which only the scene set-up runs (recorded in the base
// until the walkers are built; concrete walkers override it and call the base). Main thread.
#pragma once

#include "Game/World/IParentLink.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class WaypointWalker : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(WaypointWalker, OndrelEngine::MonoBehaviour)
public:
    using CandidateList = System::Collections::Generic::List<mr::Ref<IParentLink>>;

    int32_t mode;

    void ctor() { Base::ctor(); }
    int32_t get_Mode() { return mode; }
    void set_Mode(int32_t value) { mode = value; }
    // The nodes the walker may carry; an empty list in the base.
    virtual mr::Ref<CandidateList> GetCandidates() { return mr::New<CandidateList>(); }
    // Whether a present candidate stands below the object in the ownership tree.
    bool AnyCandidateFor(mr::Ref<IParentLink> object);
    virtual void WakeUp();
};
} // namespace Brelloq
