// Fixture classes of "GameFixture.dll" for the piece-graph tests: a proximity linker that counts
// its two link calls, notes their order, and makes the transient links the test scripts for each
// point (near links plain, on-screen links marked coincident); and one that notes the scene
// set-up's registration and link requests in the call record, registering for real but making
// no links.
#pragma once

#include <string>
#include <vector>

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Picking/PointerSelection.h"
#include "Game/Pieces/DragHelpers.h"
#include "Game/Pieces/MovablePiece.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"

namespace GameFixture
{
class CountingLinker : public Brelloq::PointerSelection
{
    MR_CLASS(CountingLinker, Brelloq::PointerSelection)
public:
    using PointList = System::Collections::Generic::List<mr::Ref<Brelloq::ConnectionPoint>>;
    using PartnerTable = System::Collections::Generic::Dictionary<mr::Ref<Brelloq::ConnectionPoint>, mr::Ref<PointList>>;

    // "near <point>" and "screen <point>" in call order.
    static inline std::vector<std::string> calls;

    mr::Ref<PartnerTable> nearPartners;
    mr::Ref<PartnerTable> screenPartners;
    float nearAngle;

    void ctor()
    {
        Base::ctor();
        nearPartners = mr::New<PartnerTable>();
        screenPartners = mr::New<PartnerTable>();
    }
    // The transient partners the linker gives point from now on.
    void AddNear(mr::Ref<Brelloq::ConnectionPoint> point, mr::Ref<Brelloq::ConnectionPoint> partner) { Add(nearPartners, point, partner); }
    void AddScreen(mr::Ref<Brelloq::ConnectionPoint> point, mr::Ref<Brelloq::ConnectionPoint> partner) { Add(screenPartners, point, partner); }

    void LinkNear(mr::Ref<Brelloq::ConnectionPoint> point, mr::Ref<PieceList> pieceFilter, bool permanent) override;
    void LinkOnScreen(mr::Ref<Brelloq::ConnectionPoint> point) override;

private:
    static void Add(mr::Ref<PartnerTable> table, mr::Ref<Brelloq::ConnectionPoint> point, mr::Ref<Brelloq::ConnectionPoint> partner);
};

class RecordingLinker : public Brelloq::PointerSelection
{
    MR_CLASS(RecordingLinker, Brelloq::PointerSelection)
public:
    void ctor() { Base::ctor(); }
    // "PointerSelection.SetGroups <count>", then the real registration.
    void SetGroups(mr::Array<mr::Ref<Brelloq::ConnectablePiece>> groups) override;
    // "PointerSelection.LinkAll" and "PointerSelection.LinkGroups <count>" only.
    void LinkAll() override;
    void LinkGroups(mr::Ref<PieceList> groups) override;
};

// A step behaviour whose state writes are noted: how many times it was set true, and the last
// value set.
class StateRecorder : public Brelloq::GameBehaviourBase
{
    MR_CLASS(StateRecorder, Brelloq::GameBehaviourBase)
public:
    int32_t shown;
    bool last;
    void ctor() { Base::ctor(); }
    void set_State(bool value) override
    {
        last = value;
        shown += value ? 1 : 0;
    }
    int32_t Shown() { return shown; }
};

// A movable piece whose steps are counted instead of walked.
class SteppingPiece : public Brelloq::MovablePiece
{
    MR_CLASS(SteppingPiece, Brelloq::MovablePiece)
public:
    int32_t steps;
    void ctor() { Base::ctor(); }
    bool StepTo(mr::Ref<Brelloq::ConnectablePiece> piece) override
    {
        ++steps;
        return true;
    }
};

// A move target that adds up what it is told.
class MoveRecorder : public OndrelEngine::MonoBehaviour, public Brelloq::IMoveTarget
{
    MR_CLASS(MoveRecorder, OndrelEngine::MonoBehaviour)
public:
    OndrelEngine::Vector3 total;
    int32_t moves;
    void ctor() { Base::ctor(); }
    void Move(OndrelEngine::Vector3 delta) override
    {
        total = total + delta;
        ++moves;
    }
    mr::Ref<OndrelEngine::Transform> get_Transform() override { return get_transform(); }
};
} // namespace GameFixture
