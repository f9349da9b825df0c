// What the walker, zone and carrier tests share: the piece fixture with Time.deltaTime answering
// 1/60 s, the ease curve 17 drawn as 3t^2 - 2t^3 (every other curve the straight line), animator
// natives that record what the walkers write (state, flag and playback speed) and report every
// state as played, a line of three pieces one unit apart (A, B, C along x, linked A-B and B-C
// through the linker's transient links), and a recording walker standing on A.
#pragma once

#include <string>
#include <vector>

#include "Game/Ease/EaseCurveData.h"
#include "Game/Walkers/WalkerAnimator.h"
#include "Game/World/LayerTable.h"
#include "Managed/OndrelEngine/AnimationModule/Animator.h"
#include "Managed/OndrelEngine/CoreModule/AnimationCurve.h"
#include "Tests/Game/Pieces/PieceTestSupport.h"
#include "Tests/Support/Managed/GameFixture/WalkerFixture.h"

namespace WalkerTestSupport
{
using namespace PieceTestSupport;
using GameFixture::RecordingWalker;

inline constexpr float kFrame = 1.0f / 60.0f;

inline float Smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// The animator writes, in order: "state <n>", "flag <0|1>", "speed <x>".
struct AnimatorRecord
{
    static inline std::vector<std::string> writes;
    static inline int32_t stateHash = 0;
    static inline float normalizedTime = 1.0f;
    bool cleared = [] {
        writes.clear();
        normalizedTime = 1.0f;
        return true;
    }();
    Fake setInteger{"OndrelEngine.Animator::SetIntegerID(System.Int32,System.Int32)", +[](ScriptingObjectPtr, int32_t id, int32_t value) {
        writes.push_back("state " + std::to_string(value));
    }};
    Fake setBool{"OndrelEngine.Animator::SetBoolID(System.Int32,System.Boolean)", +[](ScriptingObjectPtr, int32_t, bool value) { writes.push_back(std::string("flag ") + (value ? "1" : "0")); }};
    Fake setSpeed{"OndrelEngine.Animator::set_speed(System.Single)", +[](ScriptingObjectPtr, float value) {
        char text[32];
        std::snprintf(text, sizeof text, "speed %g", value);
        writes.push_back(text);
    }};
    Fake inTransition{"OndrelEngine.Animator::IsInTransition", +[](ScriptingObjectPtr, int32_t) { return false; }};
    Fake stateInfo{"OndrelEngine.Animator::GetCurrentAnimatorStateInfo", +[](ScriptingObjectPtr, int32_t) {
        OndrelEngine::AnimatorStateInfo info{};
        info.m_NormalizedTime = normalizedTime;
        return info;
    }};
    static std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(writes);
        return taken;
    }
    // Only the state writes.
    static std::vector<std::string> TakeStates()
    {
        std::vector<std::string> states;
        for (const std::string& write : Take())
            if (write.rfind("state ", 0) == 0)
                states.push_back(write);
        return states;
    }
};

// Stand-in colliders on real objects: their transform and game object are the object's, the
// object's collider look-up finds them, and every sphere overlap answers the scripted ones.
struct ScriptedColliders
{
    static inline std::map<mr::Object*, mr::Object*> byObject;  // game object -> collider
    static inline std::map<mr::Object*, mr::Object*> gameObjects; // collider -> game object
    static inline std::vector<mr::Object*> overlap;
    static inline int overlapCalls = 0;
    static inline void (*realFastPath)(mr::Ref<OndrelEngine::Component>, mr::Ref<System::Type>, mr::IntPtr) = nullptr;
    static inline mr::Ref<OndrelEngine::GameObject> (*realGameObject)(mr::Ref<OndrelEngine::Component>) = nullptr;
    bool saved = [] {
        byObject.clear();
        gameObjects.clear();
        overlap.clear();
        overlapCalls = 0;
        realFastPath = reinterpret_cast<decltype(realFastPath)>(ScriptingTestHarness::RegisteredInternalCall("OndrelEngine.Component::GetComponentFastPath"));
        realGameObject = reinterpret_cast<decltype(realGameObject)>(ScriptingTestHarness::RegisteredInternalCall("OndrelEngine.Component::get_gameObject()"));
        return true;
    }();
    Fake fastPath{"OndrelEngine.Component::GetComponentFastPath", +[](mr::Ref<OndrelEngine::Component> self, mr::Ref<System::Type> type, mr::IntPtr slot) {
        auto found = byObject.find(self->get_gameObject().ObjectStart());
        if (type == mr::TypeOf<OndrelEngine::Collider>() && found != byObject.end())
            *reinterpret_cast<mr::Ref<mr::Object>*>(slot.m_Value) = mr::Ref<mr::Object>::FromObject(found->second);
        else
            realFastPath(self, type, slot);
    }};
    Fake gameObject{"OndrelEngine.Component::get_gameObject()", +[](mr::Ref<OndrelEngine::Component> self) -> mr::Ref<OndrelEngine::GameObject> {
        auto found = gameObjects.find(self.ObjectStart());
        return found != gameObjects.end() ? mr::Ref<OndrelEngine::GameObject>::FromObject(found->second) : realGameObject(self);
    }};
    Fake overlapSphere{"OndrelEngine.Physics::INTERNAL_CALL_OverlapSphere", +[](Vector3&, float, int32_t, int32_t) {
        ++overlapCalls;
        mr::Array<mr::Ref<OndrelEngine::Collider>> found = mr::Array<mr::Ref<OndrelEngine::Collider>>::New(static_cast<int64_t>(overlap.size()));
        for (size_t i = 0; i < overlap.size(); ++i)
            found[static_cast<int64_t>(i)] = mr::Ref<OndrelEngine::Collider>::FromObject(overlap[i]);
        return found;
    }};
    ~ScriptedColliders()
    {
        byObject.clear();
        gameObjects.clear();
        overlap.clear();
    }
    // A stand-in collider on the object (its layer set to layer).
    static mr::Ref<OndrelEngine::Collider> Give(ScriptedRays& rays, TransformRef on, uint32_t layer)
    {
        mr::Ref<OndrelEngine::Collider> collider = rays.standIns.Make<OndrelEngine::BoxCollider>();
        ScriptedRays::transforms[collider.ObjectStart()] = on.ObjectStart();
        byObject[on->get_gameObject().ObjectStart()] = collider.ObjectStart();
        gameObjects[collider.ObjectStart()] = on->get_gameObject().ObjectStart();
        static_cast<GameObject*>(GameTestSupport::NativeOf(on->get_gameObject()))->SetLayer(layer);
        return collider;
    }
};

class WalkerTest : public PieceTest
{
protected:
    Fake deltaTime{"OndrelEngine.Time::get_deltaTime", +[]() { return kFrame; }};
    AnimatorRecord animatorRecord;
    BuiltPiece a, b, c;
    mr::Ref<RecordingWalker> walker;
    // The layer table as a test found it (the walker tests put the pieces on layer 9).
    Brelloq::LayerTable::Statics savedLayers{};

    void SetUp() override
    {
        PieceTest::SetUp();
        savedLayers = Brelloq::LayerTable::S(); // after its static constructor: a made table goes back
        Brelloq::LayerTable::StaticsStorage().pieceLayer = 9;
        mr::Ref<Brelloq::EaseCurveSet> set = OndrelEngine::ScriptableObject::CreateInstance<Brelloq::EaseCurveSet>();
        mr::Array<OndrelEngine::Keyframe> keys = mr::Array<OndrelEngine::Keyframe>::New(2);
        keys[0] = OndrelEngine::Keyframe(0.0f, 0.0f);
        keys[1] = OndrelEngine::Keyframe(1.0f, 1.0f);
        set->entries->get_Item(17)->curve = mr::New<OndrelEngine::AnimationCurve>(keys);
        UseCurveSet(set);
        MainCamera(Vector3(0, 0, -10));
    }
    void TearDown() override
    {
        walker = nullptr;
        a = b = c = BuiltPiece();
        Brelloq::LayerTable::StaticsStorage() = savedLayers;
        PieceTest::TearDown();
    }

    // A, B and C at x = 0, 1, 2 under the root (none: the world), each with a point half a unit
    // to each side (p0 at -x, p1 at +x); A.p1-B.p0 and B.p1-C.p0 linked. gap moves each point
    // toward its own piece by that much.
    void MakeLine(TransformRef root = nullptr, float gap = 0.0f)
    {
        a = MakePiece("A", Vector3(0, 0, 0), {Vector3(-0.5f + gap, 0, 0), Vector3(0.5f - gap, 0, 0)}, true);
        b = MakePiece("B", Vector3(1, 0, 0), {Vector3(-0.5f + gap, 0, 0), Vector3(0.5f - gap, 0, 0)}, true);
        c = MakePiece("C", Vector3(2, 0, 0), {Vector3(-0.5f + gap, 0, 0), Vector3(0.5f - gap, 0, 0)}, true);
        if (root)
            for (BuiltPiece* built : {&a, &b, &c})
                built->collider->SetParent(root, true);
        Link(a.points[1], b.points[0]);
        Link(b.points[1], c.points[0]);
    }
    void Link(PointRef one, PointRef two)
    {
        linker->AddNear(one, two);
        linker->AddNear(two, one);
    }
    void Unlink(PointRef one, PointRef two)
    {
        linker->nearPartners->Remove(one);
        linker->nearPartners->Remove(two);
        one->ClearTransientLinks();
        two->ClearTransientLinks();
    }
    // A woken recording walker with a (stand-in) animator, attached to the piece.
    mr::Ref<RecordingWalker> MakeWalker(PieceRef on, bool withAnimator = true)
    {
        GameObject& made = harness.NewGameObject("Walker");
        mr::Ref<RecordingWalker> made_walker = Add<RecordingWalker>(made);
        if (withAnimator)
            made_walker->animator = rays.standIns.Make<OndrelEngine::Animator>();
        made_walker->WakeUp();
        if (on)
            made_walker->AttachTo(on, false);
        AnimatorRecord::Take();
        TakeFrames();
        return made_walker;
    }
    // Steps until the walker stops moving (at most limit frames); the frames stepped.
    int StepWhileMoving(int limit = 600)
    {
        int stepped = 0;
        while (walker->IsMoving() && stepped < limit)
        {
            harness.Step(kFrame);
            ++stepped;
        }
        return stepped;
    }
    Vector3 Position() { return walker->get_transform()->get_position(); }
};
} // namespace WalkerTestSupport
