/*
 * Drives a private RendererScene through real renderer components, which enter and leave it as
 * they are enabled, disabled or destroyed, and checks that a renderer's handle still equals its
 * entry index afterwards. Index lists like those a camera produces are fed to MarkVisible, and
 * EndFrameVisibility then turns the per-entry state into visible and invisible messages. Changes
 * made while the scene is busy wait for ApplyPendingChanges. Baked occlusion data, supplied by a
 * fake module, puts static entries ahead of the dynamic ones. The camera tests near the end run a
 * full cull over bounds written straight into the scene's arrays.
 */
#include "Runtime/Camera/RendererScene.h"

#include <map>
#include <string>
#include <vector>

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraModuleCallbacks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Interfaces/ICullingModule.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Tests/Runtime/Camera/RendererTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace RendererTest;

namespace
{
// Relies on the base fixture having installed m_Scene as the current scene, so that toggling a
// component is enough to change it. Handles are given in creation order from 0, which is why the
// tests can write them as plain numbers.
class RendererSceneTest : public RendererFixture
{
public:
    // Every entry's renderer knows its handle, and every renderer in the scene is listed once.
    ::testing::AssertionResult HandlesAgree()
    {
        for (uint32_t h = 0; h < m_Scene.GetRendererCount(); ++h)
        {
            // A null entry is a static slot without a renderer and is skipped. A renderer listed
            // at two indices is caught as well: it has one handle, which can match one index at
            // most. The cast to Renderer means that entries of other BaseRenderer kinds must not
            // be put in a scene checked this way.
            const BaseRenderer* r = m_Scene.GetEntry(static_cast<int>(h)).renderer;
            if (r != nullptr && static_cast<const Renderer*>(r)->GetSceneHandle() != static_cast<int32_t>(h))
                return ::testing::AssertionFailure() << "entry " << h << " names a renderer with handle "
                                                     << static_cast<const Renderer*>(r)->GetSceneHandle();
        }
        return ::testing::AssertionSuccess();
    }
    std::vector<std::string> Events() const { return ObjectModelTest::g_Events; }
};

// An intermediate renderer that draws nothing.
class IntermediateProbe : public BaseRenderer
{
public:
    IntermediateProbe() : BaseRenderer(kRendererIntermediate) {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    int32_t GetMaterial(int) const override { return 0; }
};

// Wraps a vector as a full list: size and capacity are both its length, so an empty vector gives a
// list of size 0. The list borrows the vector's storage, so the vector must outlive it and must
// not grow meanwhile. The non-const reference keeps temporaries out.
IndexList SceneIndexList(std::vector<int32_t>& indices)
{
    return IndexList{indices.data(), static_cast<int32_t>(indices.size()), static_cast<int32_t>(indices.size())};
}

TEST_F(RendererSceneTest, RemovalMovesTheLastEntryWithItsBoundsAndVisibilityAndRefusesBadHandles)
{
    TestRenderer* a = MakeRendererObject("a");
    TestRenderer* b = MakeRendererObject("b");
    TestRenderer* c = MakeRendererObject("c");
    ASSERT_EQ(m_Scene.GetRendererCount(), 3u);
    // Marks the last entry, c at index 2, with recognisable bounds and state, so that the checks
    // below can tell whether both arrays moved together with the entry.
    m_Scene.GetBoundsArray()[2] = AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
    m_Scene.GetVisibilityStates()[2] = kRendererSeenLastFrame;
    // Removes index 0 of three: c moves from 2 into the gap, and b, in the middle, keeps handle 1.
    // Code that holds a handle across a removal may therefore find another renderer behind it.
    a->SetEnabled(false);
    EXPECT_EQ(c->GetSceneHandle(), 0);
    EXPECT_EQ(b->GetSceneHandle(), 1);
    EXPECT_EQ(m_Scene.GetBounds(0).m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(m_Scene.GetVisibilityStates()[0], kRendererSeenLastFrame);
    EXPECT_TRUE(HandlesAgree());
    // Removing the last entry moves nothing.
    b->SetEnabled(false);
    EXPECT_EQ(c->GetSceneHandle(), 0);
    // Adding appends: with c alone in the scene, the next free index is 1.
    b->SetEnabled(true);
    EXPECT_EQ(b->GetSceneHandle(), 1);

    LogCapture log;
    // Two entries are left, so 0 and 1 are valid. The handles tried are one below the range, the
    // first past the end, and one further. Each must return null, log once and leave the entries
    // as they are.
    for (int handle : {-1, 2, 3})
        EXPECT_EQ(m_Scene.RemoveRenderer(handle), nullptr) << handle;
    EXPECT_EQ(log.Count("Invalid SceneHandle"), 3u);
    EXPECT_EQ(m_Scene.GetRendererCount(), 2u);
    EXPECT_TRUE(HandlesAgree());
}

TEST_F(RendererSceneTest, ChangesWhileBusyAreQueuedOncePerRendererAndAppliedAfterwards)
{
    TestRenderer* a = MakeRendererObject("a");
    TestRenderer* b = MakeRendererObject("b");
    TestRenderer* c = MakeRendererObject("c");
    TestRenderer* d = MakeRendererObject("d");
    TestRenderer* late = MakeRendererObject("late", false);
    // Two calls on and one off leave a depth of one, so the scene stays busy until the matching
    // call further down.
    m_Scene.SetBusy(true);
    m_Scene.SetBusy(true);
    m_Scene.SetBusy(false);
    ASSERT_TRUE(m_Scene.IsBusy()) << "busy nests";

    // A renderer toggled many times while busy leaves one queued change.
    late->GetGameObject()->Activate();
    // A hundred toggles that end with the renderer enabled. The queue has to hold one addition at
    // the end, not one item per toggle.
    for (int i = 0; i < 50; ++i)
    {
        late->SetEnabled(false);
        late->SetEnabled(true);
    }
    // -1 is the handle of a renderer outside the scene; a queued addition does not hand out a
    // handle in advance.
    EXPECT_EQ(late->GetSceneHandle(), -1);
    EXPECT_EQ(m_Scene.GetPendingChangeCount(), 1u);
    // Removal while busy marks the entry in place; a re-add waits for that removal.
    a->SetEnabled(false);
    // A repeated disable must not record the same handle twice. The count of 2 below stands for a
    // and c.
    a->SetEnabled(false);
    a->SetEnabled(true);
    c->SetEnabled(false);
    EXPECT_EQ(m_Scene.GetRendererCount(), 4u) << "nothing moves while busy";
    EXPECT_EQ(m_Scene.GetRemovedHandleCount(), 2u);
    // Entry 0 still belongs to the removed a. Moving the last entry into its place now would
    // change indices that a running cull may already have written out, so the entry carries a flag
    // instead.
    EXPECT_NE(m_Scene.GetEntry(0).cullingFlags & RendererSceneEntry::kRemovedWhileBusyBit, 0u);
    m_Scene.ApplyPendingChanges();
    EXPECT_EQ(m_Scene.GetRendererCount(), 4u) << "still busy: nothing applied";

    // Ends the outer busy period. The order matters: ApplyPendingChanges does nothing while the
    // scene is busy, as the call above shows.
    m_Scene.SetBusy(false);
    m_Scene.ApplyPendingChanges();
    EXPECT_EQ(m_Scene.GetPendingChangeCount(), 0u);
    EXPECT_EQ(m_Scene.GetRemovedHandleCount(), 0u);
    // Four entries, less a and c, plus a again and late, makes four. The handles after this depend
    // on how the gaps were filled, so the test checks that they agree with the entries and not
    // their exact values.
    EXPECT_EQ(m_Scene.GetRendererCount(), 4u) << "a, b, d and late";
    for (TestRenderer* r : {a, b, d, late})
        EXPECT_TRUE(r->IsInScene()) << r->GetGameObject()->GetName();
    EXPECT_FALSE(c->IsInScene());
    EXPECT_TRUE(HandlesAgree());
    // Entries get moved and reused while the changes are applied. A flag left behind would make a
    // live renderer look removed.
    for (uint32_t h = 0; h < m_Scene.GetRendererCount(); ++h)
        EXPECT_EQ(m_Scene.GetEntry(static_cast<int>(h)).cullingFlags & RendererSceneEntry::kRemovedWhileBusyBit, 0u);
}

TEST_F(RendererSceneTest, ARendererDestroyedWithAQueuedChangeIsNeverReachedAgain)
{
    TestRenderer* kept = MakeRendererObject("kept");
    TestRenderer* leaving = MakeRendererObject("leaving");
    TestRenderer* joining = MakeRendererObject("joining", false);
    m_Scene.SetBusy(true);
    joining->GetGameObject()->Activate();
    leaving->SetEnabled(false);
    // The one pending change is the addition of joining. The removal of leaving is tracked apart
    // from it, as a removed handle.
    ASSERT_EQ(m_Scene.GetPendingChangeCount(), 1u);
    // Both renderers go before their changes are applied. The queued addition must be dropped, or
    // ApplyPendingChanges would add a dead pointer; the entry at index 1 stays in the array but
    // must no longer lead to its renderer.
    DeleteObjectInternal(joining);
    DeleteObjectInternal(leaving);
    // The culling of this frame still lists the removed entry: it is not marked.
    std::vector<int32_t> seen = {0, 1};
    std::vector<int32_t> none;
    // Index 1 is the entry of the destroyed renderer. Marking it like a live one would send a
    // message through freed memory.
    m_Scene.MarkVisible(SceneIndexList(none), SceneIndexList(seen));
    m_Scene.SetBusy(false);
    m_Scene.ApplyPendingChanges();
    EXPECT_EQ(m_Scene.GetRendererCount(), 1u);
    EXPECT_EQ(m_Scene.GetEntry(0).renderer, static_cast<BaseRenderer*>(kept));
    EXPECT_TRUE(HandlesAgree());
}

TEST_F(RendererSceneTest, VisibilityMessagesFollowFramesAndCameras)
{
    TestRenderer* a = MakeRendererObject("a");
    TestRenderer* b = MakeRendererObject("b");
    MakeRendererObject("c");
    std::vector<std::string> listener;
    // The first argument is the pointer given at registration, here the listener vector. The
    // callback captures nothing, so it converts to a plain function pointer.
    const ObjectEventCallback record = [](void* log, Object*, int kind) {
        static_cast<std::vector<std::string>*>(log)->push_back("event " + std::to_string(kind));
    };
    Object::AddEvent(a->GetEventListHead(), record, &listener);

    // Frame 1: two cameras; a seen by both, b by the second. Indices past the scene are ignored.
    std::vector<int32_t> none;
    // The scene has three entries, so 7 is out of range and must be skipped without touching
    // memory past the arrays.
    std::vector<int32_t> first = {0, 7};
    std::vector<int32_t> second = {1, 0};
    ObjectModelTest::g_Events.clear();
    m_Scene.MarkVisible(SceneIndexList(none), SceneIndexList(first));
    m_Scene.MarkVisible(SceneIndexList(none), SceneIndexList(second));
    // Index 0 was marked by both cameras, yet a gets one message: the first mark of the frame
    // sends it and the second finds it sent. The messages go out during MarkVisible, before the
    // frame ends.
    EXPECT_EQ(Events(), (std::vector<std::string>{"a.OnBecameVisible", "b.OnBecameVisible"}));
    EXPECT_TRUE(a->IsVisibleInScene());
    m_Scene.EndFrameVisibility();
    EXPECT_EQ(Events().size(), 2u) << "seen this frame: nothing invisible";

    // Frame 2: only b. a hears it at the end of the frame, b hears nothing new.
    ObjectModelTest::g_Events.clear();
    std::vector<int32_t> onlyB = {1};
    m_Scene.MarkVisible(SceneIndexList(none), SceneIndexList(onlyB));
    // b was visible in the previous frame, so being seen again is no change and sends nothing.
    EXPECT_TRUE(Events().empty());
    m_Scene.EndFrameVisibility();
    EXPECT_EQ(Events(), (std::vector<std::string>{"a.OnBecameInvisible"}));
    EXPECT_FALSE(a->IsVisibleInScene());
    EXPECT_TRUE(b->IsVisibleInScene());
    // Frame 3: nothing seen.
    ObjectModelTest::g_Events.clear();
    m_Scene.EndFrameVisibility();
    EXPECT_EQ(Events(), (std::vector<std::string>{"b.OnBecameInvisible"}));
    // A further frame without marks must not repeat the message: b already counts as invisible.
    m_Scene.EndFrameVisibility();
    EXPECT_EQ(Events().size(), 1u);
    // The listener hears before the message when visible, after it when invisible.
    EXPECT_EQ(listener, (std::vector<std::string>{"event 0", "event 1"}));
    // The listener vector is a local, while a lives until TearDown. The registration has to go
    // first, or a later event would write to a dead vector. Removal takes the same function and
    // data pointer as AddEvent.
    Object::RemoveEvent(a, record, &listener);
}

TEST_F(RendererSceneTest, TheCullingCallbackMarksOnlyTheInstalledScene)
{
    MakeRendererObject("a");
    RendererScene other;
    // Gives the second scene an entry 0 too, so that marking by index in the wrong scene would
    // show up in its state.
    other.AddEntry(nullptr, 0);
    std::vector<int32_t> none;
    std::vector<int32_t> seen = {0};
    // The lists are ordered by kind, static first and dynamic second, matching the culling data
    // below. Without static entries, dynamic index 0 is handle 0.
    IndexList visible[kRendererListCount] = {SceneIndexList(none), SceneIndexList(seen), SceneIndexList(none), SceneIndexList(none), SceneIndexList(none)};
    RendererCullData lists[kRendererListCount] = {m_Scene.GetStaticRenderers(), m_Scene.GetDynamicRenderers()};
    EngineCallbackLists::Get().afterCameraCulling.Invoke(visible, lists);
    EXPECT_NE(m_Scene.GetVisibilityStates()[0] & kRendererSeenThisFrame, 0);
    EXPECT_EQ(other.GetVisibilityStates()[0], 0);
}

TEST_F(RendererSceneTest, RenderableOffLeavesTheSceneAndSendsInvisible)
{
    TestRenderer* a = MakeRendererObject("a");
    std::vector<int32_t> none;
    std::vector<int32_t> seen = {0};
    m_Scene.MarkVisible(SceneIndexList(none), SceneIndexList(seen));
    ObjectModelTest::g_Events.clear();
    // No EndFrameVisibility follows: leaving the scene must itself clear the flag and send the
    // message, because the pass at the end of a frame can no longer find an entry for this
    // renderer.
    a->SetRenderable(false);
    EXPECT_FALSE(a->IsInScene());
    EXPECT_FALSE(a->IsVisibleFlagSet());
    EXPECT_EQ(Events(), (std::vector<std::string>{"a.OnBecameInvisible"}));
    EXPECT_EQ(m_Scene.GetRendererCount(), 0u);
}

// Occlusion data of `static renderers → table slot` with a table of renderer ids.
class FakeCullingModule : public ICullingModule
{
public:
    // The pointer is a non-null token and does not point at real occlusion data. The module's
    // methods ignore the reference they are given, and nothing may read through it.
    const OcclusionData* GetOcclusionData() override { return hasData ? reinterpret_cast<const OcclusionData*>(this) : nullptr; }
    int GetStaticRendererCount(const OcclusionData&) override { return static_cast<int>(slots.size()); }
    int GetRendererTableSize(const OcclusionData&) override { return static_cast<int>(table.size()); }
    int GetStaticRendererSlot(const OcclusionData&, int staticIndex) override { return slots[staticIndex]; }
    // Copies exactly size ids, so size must not exceed the table's length, which
    // GetRendererTableSize reports.
    void FillRendererTable(const OcclusionData&, int32_t* ids, int size) override
    {
        for (int i = 0; i < size; ++i)
            ids[i] = table[i];
    }
    void* CreateVisibilityBuffer(const OcclusionData&) override
    {
        // The buffer is again just a non-null address, that of the counter. Nothing is allocated,
        // so destroying it only counts.
        ++buffersMade;
        return &buffersMade;
    }
    void DestroyVisibilityBuffer(void*) override { ++buffersFreed; }
    void ResetOcclusionObjectIndices() override { ++resets; }

    bool hasData = true;
    std::vector<int> slots;
    std::vector<int32_t> table;
    int buffersMade = 0;
    int buffersFreed = 0;
    int resets = 0;
};

class RendererSceneStaticTest : public RendererSceneTest
{
public:
    void SetUp() override
    {
        RendererSceneTest::SetUp();
        m_Previous = GetCullingModuleInterface();
        SetCullingModuleInterface(&m_Module);
    }
    void TearDown() override
    {
        // Must come before the previous module is put back, so that the visibility buffer returns
        // to the module that made it and the scene keeps no pointer into m_Module.
        m_Scene.ClearStaticData();
        SetCullingModuleInterface(m_Previous);
        RendererSceneTest::TearDown();
    }
    FakeCullingModule m_Module;
    ICullingModule* m_Previous = nullptr;
};

TEST_F(RendererSceneStaticTest, BakedRenderersTakeTheirOrderAndUnloadedOnesLeaveEmptySlots)
{
    TestRenderer* r0 = MakeRendererObject("r0");
    TestRenderer* r1 = MakeRendererObject("r1");
    TestRenderer* r2 = MakeRendererObject("r2");
    // Static 0 is r1 (slot 2), static 1 is r2 (slot 0), static 2 is not loaded (slot 3, id 0).
    m_Module.slots = {2, 0, 3};
    // Lookup takes two steps, from static index to slot and from slot to id. Static 0 goes to slot
    // 2 and finds r1; static 1 goes to slot 0 and finds r2; static 2 goes to slot 3, whose id 0
    // gives no renderer.
    m_Module.table = {r2->GetInstanceID(), 0, r1->GetInstanceID(), 0};
    m_Scene.UpdateStaticData();
    EXPECT_EQ(m_Scene.GetStaticRendererCount(), 0u) << "nothing asked for a rebuild";
    m_Scene.MarkStaticDataDirty();
    m_Scene.UpdateStaticData();
    EXPECT_FALSE(m_Scene.IsStaticDataDirty());
    // Three static entries, one of them empty, plus r0 as the dynamic rest. r0 had handle 0 and
    // now has 3, so a rebuild changes handles.
    ASSERT_EQ(m_Scene.GetRendererCount(), 4u);
    EXPECT_EQ(m_Scene.GetStaticRendererCount(), 3u);
    EXPECT_EQ(m_Scene.GetDynamicRendererCount(), 1u);
    EXPECT_EQ(m_Scene.GetEntry(0).renderer, static_cast<BaseRenderer*>(r1));
    EXPECT_EQ(m_Scene.GetEntry(1).renderer, static_cast<BaseRenderer*>(r2));
    EXPECT_EQ(m_Scene.GetEntry(2).renderer, nullptr);
    EXPECT_EQ(m_Scene.GetEntry(3).renderer, static_cast<BaseRenderer*>(r0));
    // An empty slot keeps its baked index, because the occlusion data addresses entries by
    // position. Dynamic entries carry -1.
    EXPECT_EQ(m_Scene.GetEntry(2).staticOcclusionIndex, 2);
    EXPECT_EQ(m_Scene.GetEntry(3).staticOcclusionIndex, -1);
    EXPECT_EQ(m_Scene.GetDynamicRenderers().entries, m_Scene.GetEntries() + 3);
    EXPECT_EQ(m_Module.buffersMade, 1);
    EXPECT_TRUE(HandlesAgree());

    // A static renderer leaving empties its slot in place; a dynamic one after it is untouched.
    r1->SetEnabled(false);
    // The last entry must not fill this gap as it would in the dynamic part: that would shift r2
    // or r0 into a position the baked data assigns to r1.
    EXPECT_EQ(m_Scene.GetRendererCount(), 4u);
    EXPECT_EQ(m_Scene.GetEntry(0).renderer, nullptr);
    // The dynamic part is counted from the static count.
    std::vector<int32_t> staticSeen = {1, 5};
    std::vector<int32_t> dynamicSeen = {0};
    // Static index 1 is r2, and 5 is out of range and ignored. Dynamic index 0 becomes entry 3 +
    // 0, which is r0.
    m_Scene.MarkVisible(SceneIndexList(staticSeen), SceneIndexList(dynamicSeen));
    EXPECT_TRUE(r2->IsVisibleFlagSet());
    EXPECT_TRUE(r0->IsVisibleFlagSet());

    // Clearing drops the static part and its empty slots.
    m_Scene.ClearStaticData();
    EXPECT_EQ(m_Scene.GetStaticRendererCount(), 0u);
    // Of the four entries, the slot r1 left and the one that was never filled disappear. r2 and r0
    // remain, both dynamic now.
    EXPECT_EQ(m_Scene.GetRendererCount(), 2u);
    EXPECT_EQ(m_Module.buffersFreed, 1);
    EXPECT_GE(m_Module.resets, 1);
    EXPECT_EQ(m_Scene.GetOcclusionData(), nullptr);
    EXPECT_TRUE(HandlesAgree());
    EXPECT_TRUE(r0->IsInScene());
    EXPECT_TRUE(r2->IsInScene());
}

TEST_F(RendererSceneStaticTest, NoDataOrNoStaticRenderersLeaveTheSceneDynamic)
{
    TestRenderer* r0 = MakeRendererObject("r0");
    struct Case
    {
        bool hasData;
        std::vector<int> slots;
    };
    // The two ways to have nothing static: a module without data, even though it lists a slot, and
    // data with no static renderers. RebuildStaticData is called directly, so no dirty mark is
    // needed.
    for (const Case& c : {Case{false, {0}}, Case{true, {}}})
    {
        m_Module.hasData = c.hasData;
        m_Module.slots = c.slots;
        m_Module.table = {r0->GetInstanceID()};
        m_Scene.RebuildStaticData();
        EXPECT_EQ(m_Scene.GetStaticRendererCount(), 0u);
        EXPECT_EQ(m_Scene.GetRendererCount(), 1u);
        EXPECT_EQ(m_Scene.GetOcclusionVisibilityBuffer(), nullptr);
        EXPECT_EQ(r0->GetSceneHandle(), 0);
    }
    EXPECT_EQ(m_Module.buffersMade, 0);
}
} // namespace

namespace
{
TEST_F(RendererSceneTest, PlayerLoopRowsRunTheVisibilityBookkeepingAndClearTheFramesRenderers)
{
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    // The callback table is shared by the whole process, so a copy is kept and written back at the
    // end.
    const PlayerLoopCallbacks saved = table;
    RegisterPlayerLoopCallbacks();
    MakeRendererObject("a");
    m_Scene.GetVisibilityStates()[0] = kRendererSeenThisFrame | kRendererBecameVisibleSent;
    SetRenderingEnabled(false);
    table.phases[kPlayerLoopRendererBookkeepingSlot]();
    EXPECT_EQ(m_Scene.GetVisibilityStates()[0], kRendererSeenThisFrame | kRendererBecameVisibleSent) << "not while rendering is off";
    SetRenderingEnabled(true);
    table.phases[kPlayerLoopRendererBookkeepingSlot]();
    // An exact comparison: seen this frame has become seen last frame, and the bit for the sent
    // message is gone, ready for the next frame.
    EXPECT_EQ(m_Scene.GetVisibilityStates()[0], kRendererSeenLastFrame);

    m_Scene.GetIntermediateRenderers().Add(ONDREL_NEW(IntermediateProbe, kMemRenderer)(), 0, AABB::zero);
    table.phases[kPlayerLoopRendererSceneEndSlot]();
    EXPECT_EQ(m_Scene.GetIntermediateRenderers().size(), 0u);
    table = saved;
}

TEST(CameraModuleCallbacks, ThreeHooksThatDoNothingOneInEachModuleList)
{
    // A local set of lists, so registering here leaves the engine's own lists alone and the count
    // of one per list is exact.
    CoreCallbackLists lists;
    RegisterCameraModuleCallbacks(lists);
    for (int list = 0; list < CoreCallbackLists::kModuleListCount; ++list)
    {
        EXPECT_EQ(lists.moduleLists[list].GetNumRegistered(), 1u) << list;
        lists.moduleLists[list].Invoke();
    }
    EXPECT_NE(lists.moduleLists[0].GetEntry(0).function, lists.moduleLists[1].GetEntry(0).function);
}
} // namespace

namespace
{
// A fixed size gives the camera a width-to-height ratio of 2, whatever display the tests run on.
class RendererSceneCullScreen final : public ScreenManager
{
public:
    int GetWidth() override { return 200; }
    int GetHeight() override { return 100; }
};
} // namespace

TEST_F(RendererSceneTest, ACameraCullMarksItsVisibleRenderers)
{
    RendererSceneCullScreen screen;
    ScreenManager* previousScreen = SetScreenManager(&screen);
    MakeRendererObject("front");
    MakeRendererObject("behind");
    MakeRendererObject("broken");
    // The camera below stands at z = -10 and looks along +z. The first box is 15 units ahead of
    // it, the second 20 units behind, and the third would be in view but for its NaN centre, which
    // must count as not visible.
    m_Scene.GetBoundsArray()[0] = AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
    m_Scene.GetBoundsArray()[1] = AABB(Vector3f(0, 0, -30), Vector3f(1, 1, 1));
    m_Scene.GetBoundsArray()[2] = AABB(Vector3f(std::nanf(""), 0, 5), Vector3f(1, 1, 1));
    // "OnWillRenderObject" goes only to visible renderers whose entry asks for it.
    for (int handle : {0, 1})
        m_Scene.GetEntry(handle).cullingFlags |= RendererSceneEntry::kWillRenderObjectBit;
    GameObject* go = MakeGameObject("camera");
    go->QueryTransform()->SetPosition(Vector3f(0, 0, -10));
    Camera* camera = Make<Camera>(ClassType::Camera);
    go->AddComponentInternal(camera);

    ObjectModelTest::g_Events.clear();
    {
        CullResults results;
        camera->Cull(results, 0);
        ASSERT_TRUE(results.culled);
        const IndexList& visible = results.visible[kDynamicRendererList];
        EXPECT_EQ(std::vector<int32_t>(visible.indices, visible.indices + visible.size), std::vector<int32_t>{0});
        EXPECT_EQ(results.visible[kStaticRendererList].size, 0);
        // Both front and behind ask for the message, but behind was culled, so one renderer is
        // left.
        ASSERT_EQ(results.willRenderObject.size(), 1u);
        // The results are still alive here, yet the cull has already ended its busy period, so
        // scene changes take effect at once again.
        EXPECT_FALSE(m_Scene.IsBusy());
    }
    EXPECT_EQ(Events(), (std::vector<std::string>{"front.OnBecameVisible", "front.OnWillRenderObject"}));

    // A culling mask of 0 sees nothing.
    camera->SetCullingMask(0);
    CullResults none;
    camera->Cull(none, 0);
    // An empty result still counts as a finished cull; culled does not mean that something was
    // found.
    EXPECT_TRUE(none.culled);
    EXPECT_EQ(none.visible[kDynamicRendererList].size, 0);
    DeleteObjectInternal(camera);
    SetScreenManager(previousScreen);
}

TEST_F(RendererSceneTest, ACameraCullShowsOnlyTheRenderersOfItsLODLevel)
{
    RendererSceneCullScreen screen;
    ScreenManager* previousScreen = SetScreenManager(&screen);
    LODGroupManager lod;
    LODGroupManager* previousManager = SetLODGroupManager(&lod);
    // Size 4 and heights 0.6, 0.3, 0.1: levels up to 6.67, 13.3 and 40 scaled distance units.
    LODGroup group;
    group.size = 4.0f;
    // Each limit is size divided by height: 4 / 0.6 = 6.67, 4 / 0.3 = 13.3 and 4 / 0.1 = 40.
    // Levels must be added from the largest height down to match the bits used below.
    for (float height : {0.6f, 0.3f, 0.1f})
    {
        LODGroup::Level level;
        level.relativeHeight = height;
        group.levels.push_back(level);
    }
    const uint32_t index = lod.AddGroup(group);
    for (int handle : {0, 1, 2})
    {
        MakeRendererObject(("level" + std::to_string(handle)).c_str());
        m_Scene.GetBoundsArray()[handle] = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        // The mask has one bit per level: 1, 2 and 4 for handles 0, 1 and 2. The three boxes
        // coincide, so the choice between them can come only from the level.
        SetEntryLODGroup(m_Scene.GetEntry(handle), index, static_cast<uint8_t>(1u << handle));
    }
    GameObject* go = MakeGameObject("camera");
    Camera* camera = Make<Camera>(ClassType::Camera);
    go->AddComponentInternal(camera);
    const struct
    {
        float z;
        std::vector<int32_t> visible;
    } rows[] = {{-2.0f, {0}}, {-10.0f, {1}}, {-20.0f, {2}}, {-50.0f, {}}};
    // The camera stands 2, 10, 20 and 50 units from the boxes. The first three distances fall in
    // successive bands, and 50 lies past the last limit of 40, where no level is shown.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.z);
        go->QueryTransform()->SetPosition(Vector3f(0, 0, row.z));
        lod.RemoveCameraData(camera->GetInstanceID()); // a selection now, however soon after the last
        CullResults results;
        camera->Cull(results, 0);
        ASSERT_TRUE(results.culled);
        ASSERT_EQ(results.lodCount, 2u);
        const IndexList& visible = results.visible[kDynamicRendererList];
        EXPECT_EQ(std::vector<int32_t>(visible.indices, visible.indices + visible.size), row.visible);
    }
    // The camera and the group go while the manager and screen are still installed. Both of those
    // are locals, so the previous ones must be back in place before the test returns.
    DeleteObjectInternal(camera);
    lod.RemoveGroup(group);
    SetLODGroupManager(previousManager);
    SetScreenManager(previousScreen);
}
