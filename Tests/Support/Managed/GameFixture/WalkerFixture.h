// Fixture classes of "GameFixture.dll" for the walker tests: a concrete walker that records its
// hooks ("Walker.Notify <piece> <kind>", "Walker.Arrived", "Walker.Interrupted", "Walker.Contact")
// and, on arrival, walks on to the next piece of its route; a group member that records its
// notifications; an ownership node that excludes chosen owners.
#pragma once

#include "Game/Behaviours/ConditionWatcher.h"
#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Walkers/TapWalkController.h"
#include "Game/World/Carrier.h"
#include "Game/World/IGroupMember.h"
#include "Tests/Support/Managed/GameFixture/PieceFixture.h"

namespace GameFixture
{
class RecordingWalker : public Brelloq::TapWalkController
{
    MR_CLASS(RecordingWalker, Brelloq::TapWalkController)
public:
    // The pieces still to walk to, in order; each arrival moves to the next.
    mr::Ref<PieceList> route;
    mr::Ref<PieceList> owned;

    void ctor()
    {
        route = mr::New<PieceList>();
        owned = mr::New<PieceList>();
        Base::ctor();
    }
    Brelloq::FloatRange GetTurnRange() override { return Brelloq::FloatRange(-180.0f, 180.0f); }
    void NotifyPiece(mr::Ref<Brelloq::ConnectablePiece> piece, int32_t kind, mr::Ref<mr::Object> source) override;
    void OnArrived() override;
    void OnInterrupted() override;
    void OnContact() override;
    mr::Ref<PieceList> GetOwnedPieces() override { return owned; }
    // "Walker.WalkToAny <count>", then the base's record.
    void WalkToAny(mr::Ref<PieceList> pieces) override;
};

// A linker whose picks answer the scripted list (nulls included) and count; the filter is
// applied as the real pick applies it.
class PickingLinker : public CountingLinker
{
    MR_CLASS(PickingLinker, CountingLinker)
public:
    mr::Ref<PieceList> picks;
    int32_t pickCalls;
    void ctor()
    {
        Base::ctor();
        picks = mr::New<PieceList>();
    }
    mr::Ref<PieceList> Pick(mr::Ref<Brelloq::PieceTest> filter, float x, float y) override;
};

// An anchor with the values the test gives it (the world as its frame unless one is set).
class FixedAnchor : public mr::Object, public Brelloq::IWalkerAnchor
{
    MR_CLASS(FixedAnchor, mr::Object)
public:
    OndrelEngine::Vector3 basePoint, normal, axis;
    int32_t axisMode;
    mr::Ref<OndrelEngine::Transform> frame;
    void ctor() { Base::ctor(); }
    OndrelEngine::Vector3 GetBasePoint() override { return basePoint; }
    OndrelEngine::Vector3 GetSurfaceNormal() override { return normal; }
    OndrelEngine::Vector3 GetAnchorAxis() override { return axis; }
    int32_t GetAnchorAxisMode() override { return axisMode; }
    mr::Ref<OndrelEngine::Transform> GetAnchorFrame() override { return frame; }
};

// A watcher whose condition is its value field; counts its evaluations.
class CountingWatcher : public Brelloq::ConditionWatcher
{
    MR_CLASS(CountingWatcher, Brelloq::ConditionWatcher)
public:
    bool value;
    int32_t evaluations;
    void ctor() { Base::ctor(); }
    bool Evaluate() override
    {
        ++evaluations;
        return value;
    }
};

// A step whose done test records "Probe.IsStepDone <argument or null>" and answers `answer`.
class DoneProbe : public Brelloq::GameBehaviourBase
{
    MR_CLASS(DoneProbe, Brelloq::GameBehaviourBase)
public:
    bool answer;
    void ctor() { Base::ctor(); }
    bool IsStepDone(mr::Ref<mr::Object> argument) override;
};

class RecordingMember : public OndrelEngine::MonoBehaviour, public Brelloq::IParentLink, public Brelloq::IGroupMember, public Brelloq::IExcludedOwners
{
    MR_CLASS(RecordingMember, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<Brelloq::IParentLink> parent;
    mr::Ref<ChildList> excluded;
    void ctor()
    {
        excluded = mr::New<ChildList>();
        Base::ctor();
    }
    mr::Ref<Brelloq::IParentLink> get_Parent() override { return parent; }
    void set_Parent(mr::Ref<Brelloq::IParentLink> value) override { parent = value; }
    mr::Ref<ChildList> get_Children() override { return nullptr; }
    void set_Children(mr::Ref<ChildList> value) override {}
    void Receive(mr::Ref<mr::Object> message, int32_t kind, mr::Ref<mr::Object> source) override {}
    bool QueryItems(int32_t mode, int32_t option) override { return false; }
    void OnGroupAttached() override;
    void OnGroupDetached() override;
    mr::Ref<ChildList> get_ExcludedOwners() override { return excluded; }
};
} // namespace GameFixture
