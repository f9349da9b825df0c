/*
 * Exercises a transform whose position and size follow from anchors, pivot, anchored position and
 * size delta, measured against the parent's rectangle. Layout setters write the local position; in
 * the other direction, moves made through the ordinary transform setters become anchored positions
 * when a getter, the per-frame step or a reparent picks them up. The fixture installs fake
 * animation and scripting services before the tests and takes them out afterwards. Messages
 * collect in g_Events and scripting calls in FakeScripting, so tests can compare order and number
 * as well as values.
 */
#include "Runtime/Transform/RectTransform.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteRenderer.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/Checksum.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Transform/TransformTestSupport.h"

using namespace TransformTest;
using ObjectModelTest::g_Events;
using UI::RectTransform;

namespace
{
struct RectTransformTypeName
{
    static constexpr const char* kTypeName = "RectTransform";
};
using Via = ObjectTransferVia<RectTransformTypeName>;

// Keeps the arguments of the last binding registration, so tests can check them and call the
// binding directly. The id starts at -1 and the pointers at null, which makes a missing
// registration visible.
class FakeAnimation final : public IAnimation
{
public:
    bool MapBonesToAvatarSkeleton(IAnimatorSkeletonSource*, const uint32_t*, int, int16_t*) override { return false; }
    JobFence* GetAnimatorPoseFence(IAnimatorSkeletonSource*) override { return nullptr; }
    void RegisterAnimationBinding(const TypeRecord* t, int customType, IAnimationBinding* b) override
    {
        type = t;
        id = customType;
        binding = b;
    }
    const TypeRecord* type = nullptr;
    int id = -1;
    IAnimationBinding* binding = nullptr;
};

// A scripting side that is present and counts the static calls it receives per wrapper.
class FakeScripting final : public IScriptingObjectServices, public Scripting::IScriptingInvoker
{
public:
    int64_t AcquireStrongHandle(ScriptingObjectPtr) override { return 1; }
    void ReleaseHandle(int64_t) override {}
    ScriptingObjectPtr GetHandleTarget(int64_t) override { return nullptr; }
    void SetCachedNativePointer(ScriptingObjectPtr, Object*) override {}
    bool IsScriptingManagerPresent() override { return true; }
    // The wrapper is the object pointer itself, which is why InvokeStatic can cast its argument
    // back to Object.
    ScriptingObjectPtr GetOrCreateWrapper(Object* object) override { return object; }
    // Accepts the one method the fixture installs, with one argument, and stores the object it was
    // called for.
    ScriptingObjectPtr InvokeStatic(ScriptingMethodPtr method, const ScriptingObjectPtr* arguments, int count,
        ScriptingObjectPtr*) override
    {
        EXPECT_EQ(method, Method());
        EXPECT_EQ(count, 1);
        calls.push_back(static_cast<Object*>(arguments[0]));
        return nullptr;
    }
    ScriptingObjectPtr InvokeInstance(ScriptingMethodPtr, ScriptingObjectPtr, const ScriptingObjectPtr*, int, ScriptingObjectPtr*) override
    {
        ADD_FAILURE() << "no instance method is called here";
        return nullptr;
    }
    // The address of this constant serves as a unique, non-null method handle. It is compared,
    // never called.
    static inline const int kMethod = 0;
    static ScriptingMethodPtr Method() { return reinterpret_cast<ScriptingMethodPtr>(&kMethod); }
    std::vector<Object*> calls;
};

::testing::AssertionResult Near(const Vector3f& a, const Vector3f& b, float eps = 1e-4f)
{
    if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}
::testing::AssertionResult Near(const Vector2f& a, const Vector2f& b, float eps = 1e-4f)
{
    if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") vs (" << b.x << ", " << b.y << ")";
}
::testing::AssertionResult SameRect(const Rectf& a, const Rectf& b)
{
    // Compares exactly, without a tolerance: the rectangles passed in here consist of whole
    // numbers that floats represent without rounding.
    if (a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.width << ", " << a.height << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.width << ", " << b.height << ")";
}
// Steps through neighbouring floats by adding to the bit pattern. A positive count moves away from
// zero for either sign, so -3 with 10 becomes slightly more negative. It holds for finite values
// as long as the step doesn't cross zero.
float UlpsAway(float v, int ulps)
{
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    bits += ulps;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Gives every test newly registered classes and messages plus its own fakes. The m_Previous
// members and m_SavedOwn hold the global state found at the start, which TearDown puts back.
class RectTransformTest : public TransformFixture
{
public:
    void SetUp() override
    {
        TransformFixture::SetUp();
        // The identifiers are global objects, so their numbers are saved before the handler is
        // initialised again with the larger registry.
        for (int i = 0; i < kOwnCount; ++i)
            m_SavedOwn[i] = kOwn[i]->messageID;
        MessageHandler& handler = GetMessageHandler();
        handler.Cleanup();
        for (MessageIdentifier* m : kOwn)
            m_Registry.Add(m);
        handler.Initialize(&ClassType::Object, &m_Registry);
        for (MessageIdentifier* m : kOwn)
            handler.RegisterMessageCallback(&ClassType::MeshFilter, *m, &OnMessage, nullptr);
        m_PreviousAnimation = GetIAnimation();
        // Must be in place before RectTransform::InitializeClass, which registers its animation
        // binding with the current animation interface.
        SetIAnimation(&m_Animation);
        Transform::InitializeClass();
        RectTransform::InitializeClass();
        // Runs after the class initialisers and the callbacks above, so that everything registered
        // by then is resolved.
        handler.ResolveCallbacks();
        m_PreviousServices = SetScriptingObjectServices(&m_Scripting);
        m_PreviousInvoker = Scripting::SetScriptingInvoker(&m_Scripting);
        m_PreviousMethod = GetCoreScriptingClasses().sendReapplyDrivenProperties;
        // The reapply call goes through this global method pointer, so the fake handle has to be
        // stored here for InvokeStatic to be reached with it.
        GetCoreScriptingClasses().sendReapplyDrivenProperties = FakeScripting::Method();
        // Drops whatever the setup itself recorded, so a test starts with an empty event list.
        g_Events.clear();
    }
    // The globals point at fakes that are members of this fixture, so they must be reset before
    // the fixture is destroyed. CleanupClass runs while the fake animation is still installed, and
    // the message numbers come last, after the base fixture is done with them.
    void TearDown() override
    {
        GetCoreScriptingClasses().sendReapplyDrivenProperties = m_PreviousMethod;
        Scripting::SetScriptingInvoker(m_PreviousInvoker);
        SetScriptingObjectServices(m_PreviousServices);
        RectTransform::CleanupClass();
        SetIAnimation(m_PreviousAnimation);
        TransformFixture::TearDown();
        for (int i = 0; i < kOwnCount; ++i)
            kOwn[i]->messageID = m_SavedOwn[i];
    }

    // An active game object `name` with a rect transform and a recording component, under parent.
    RectTransform* Rect(const char* name, Transform* parent = nullptr)
    {
        GameObject* go = MakeGameObject(name, false, false);
        RectTransform* rect = Make<RectTransform>(ClassType::RectTransform);
        go->AddComponentInternal(rect);
        AddRecording(*go, name);
        // The parent link and the hierarchy are set up before activation, so the object becomes
        // active in its final place. Building the hierarchy is also what registers the rect
        // transform's interest in the change systems.
        if (parent != nullptr)
            parent->AttachChildInternal(*rect);
        BuildTransformHierarchy(*rect);
        go->Activate();
        return rect;
    }
    // Joins the recorded events with single spaces, so one string comparison covers their content,
    // order and number.
    static std::string Events()
    {
        std::string s;
        for (const std::string& e : g_Events)
            s += (s.empty() ? "" : " ") + e;
        return s;
    }
    // The anchored position as stored, without pulling outside moves first.
    static Vector2f StoredAnchoredPosition(RectTransform& rect)
    {
        Via out{&rect};
        const std::vector<uint8_t> bytes = WriteBytes(out, kTransferCloneSkipComponents);
        Vector2f v;
        // This form starts with the transform's ten floats, 40 bytes. The two anchors take another
        // 16, so the anchored position begins at byte 56.
        std::memcpy(&v, bytes.data() + 40 + 16, sizeof(v));
        return v;
    }

    static constexpr int kOwnCount = 3;
    MessageIdentifier* const kOwn[kOwnCount] = {&kRectTransformDimensionsChange, &kRectTransformRemoved, &kBeforeTransformParentChanged};
    int32_t m_SavedOwn[kOwnCount] = {};
    FakeAnimation m_Animation;
    IAnimation* m_PreviousAnimation = nullptr;
    FakeScripting m_Scripting;
    IScriptingObjectServices* m_PreviousServices = nullptr;
    Scripting::IScriptingInvoker* m_PreviousInvoker = nullptr;
    ScriptingMethodPtr m_PreviousMethod = nullptr;
};
} // namespace

TEST_F(RectTransformTest, DefaultsAndLayoutTable)
{
    RectTransform* lone = Rect("lone");
    // Size 100 with the pivot in the middle puts the lower-left corner at -0.5 * 100 = -50 on both
    // axes.
    EXPECT_TRUE(SameRect(lone->GetRect(), Rectf{-50, -50, 100, 100}));
    EXPECT_EQ(lone->GetAnchorMin(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(lone->GetAnchorMax(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(lone->GetPivot(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(lone->GetSizeDelta(), Vector2f(100, 100));
    lone->SetLocalPosition(Vector3f(0, 0, 4));
    lone->SetAnchoredPosition(Vector2f(3, -7));
    EXPECT_EQ(lone->GetLocalPosition(), Vector3f(3, -7, 4)); // no rect parent: the anchors sit at 0, z stays

    RectTransform* parent = Rect("parent");
    parent->SetSizeDelta(Vector2f(200, 100));
    ASSERT_TRUE(SameRect(parent->GetRect(), Rectf{-100, -50, 200, 100}));
    // The size is the parent's size times (anchorMax - anchorMin) plus sizeDelta, and the
    // rectangle starts at -pivot * size. In the last case the width is 200 * 1 - 20 = 180, so x is
    // -90, and the height is 0 + 30. The local position is the anchor point plus the anchored
    // position: in the second case (-100, -50) + (10, 20) = (-90, -30). With spread anchors the
    // pivot picks the point between them, so the last case has x = 0 + 5.
    const struct
    {
        Vector2f anchorMin, anchorMax, anchored, sizeDelta, pivot;
        Vector3f local;
        Rectf rect;
    } cases[] = {
        {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0, 0}, {-100, -50, 200, 100}},      // stretched
        {{0, 0}, {0, 0}, {10, 20}, {100, 100}, {0.5f, 0.5f}, {-90, -30, 0}, {-50, -50, 100, 100}}, // lower-left corner
        {{1, 1}, {1, 1}, {0, 0}, {100, 100}, {0, 1}, {100, 50, 0}, {0, -100, 100, 100}},        // pivot at top-left
        {{0, 0.5f}, {1, 0.5f}, {5, 0}, {-20, 30}, {0.5f, 0.5f}, {5, 0, 0}, {-90, -15, 180, 30}}, // horizontal stretch
    };
    for (const auto& c : cases)
    {
        RectTransform* child = Rect("child", parent);
        child->SetAnchorMin(c.anchorMin);
        child->SetAnchorMax(c.anchorMax);
        child->SetPivot(c.pivot);
        child->SetSizeDelta(c.sizeDelta);
        child->SetAnchoredPosition(c.anchored);
        EXPECT_TRUE(Near(child->GetLocalPosition(), c.local)) << c.local.x << "," << c.local.y;
        EXPECT_TRUE(SameRect(child->GetRect(), c.rect)) << c.local.x << "," << c.local.y;
    }
}

TEST_F(RectTransformTest, SettersSkipValuesWithinTenUnitsInTheLastPlace)
{
    // Ten steps still count as equal, eleven don't, in both directions. The two zeros are equal
    // although their bits differ. 1e-45f and its negative are the smallest floats on each side of
    // zero, yet with opposite signs they count as different.
    const struct
    {
        float a, b;
        bool same;
    } floats[] = {{100.0f, UlpsAway(100.0f, 1), true}, {100.0f, UlpsAway(100.0f, 10), true},
        {100.0f, UlpsAway(100.0f, -10), true}, {100.0f, UlpsAway(100.0f, 11), false}, {0.0f, -0.0f, true},
        {1e-45f, -1e-45f, false}, {-3.0f, UlpsAway(-3.0f, 10), true}, {1.0f, -1.0f, false}};
    for (const auto& f : floats)
        EXPECT_EQ(RectTransformApproximately(f.a, f.b), f.same) << f.a << " " << f.b;

    RectTransform* parent = Rect("parent");
    RectTransform* child = Rect("child", parent);
    // Stretched anchors make the child's size depend on the parent, so a real change of the parent
    // must reach it as well.
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    g_Events.clear();
    // One step away is within the limit, so the setter keeps the stored 100 and sends no message.
    parent->SetSizeDelta(Vector2f(UlpsAway(100.0f, 1), 100.0f));
    EXPECT_EQ(parent->GetSizeDelta(), Vector2f(100, 100));
    EXPECT_EQ(Events(), "");
    parent->SetSizeDelta(Vector2f(UlpsAway(100.0f, 11), 100.0f));
    EXPECT_EQ(parent->GetSizeDelta().x, UlpsAway(100.0f, 11));
    EXPECT_EQ(Events(), "child.OnRectTransformDimensionsChange parent.OnRectTransformDimensionsChange");
}

TEST_F(RectTransformTest, DimensionChangesReachChildrenBeforeTheParent)
{
    RectTransform* parent = Rect("parent");
    RectTransform* a = Rect("a", parent);
    RectTransform* fixed = Rect("fixed", parent);
    RectTransform* b = Rect("b", parent);
    RectTransform* grandchild = Rect("grandchild", a);
    // These three are stretched and follow their parent's size. The object named fixed keeps both
    // anchors at 0.5, so its size doesn't depend on the parent and it must not appear among the
    // events.
    for (RectTransform* stretched : {a, b, grandchild})
    {
        stretched->SetAnchorMin(Vector2f(0, 0));
        stretched->SetAnchorMax(Vector2f(1, 1));
    }
    fixed->GetRect();
    g_Events.clear();
    parent->SetSizeDelta(Vector2f(300, 40));
    // Each subtree reports before its own root: the grandchild, then a, then b, and the parent
    // last.
    EXPECT_EQ(Events(),
        "grandchild.OnRectTransformDimensionsChange a.OnRectTransformDimensionsChange b.OnRectTransformDimensionsChange "
        "parent.OnRectTransformDimensionsChange");
    // The size delta is still (100, 100), so a measures 300 + 100 by 40 + 100. The grandchild adds
    // the same again and gets 500 by 240.
    EXPECT_TRUE(SameRect(a->GetRect(), Rectf{-200, -70, 400, 140}));
    EXPECT_TRUE(SameRect(grandchild->GetRect(), Rectf{-250, -120, 500, 240}));
    EXPECT_TRUE(SameRect(fixed->GetRect(), Rectf{-50, -50, 100, 100}));
}

TEST_F(RectTransformTest, OutsideMovesBecomeAnchoredPositions)
{
    RectTransform* parent = Rect("parent");
    parent->SetSizeDelta(Vector2f(200, 100));
    RectTransform* child = Rect("child", parent);
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(0, 0)); // pivot reference (-100, -50)

    // A move through the ordinary setter is converted by subtracting the reference point: 5 -
    // (-100) = 105 and 6 - (-50) = 56.
    child->SetLocalPosition(Vector3f(5, 6, 7));
    EXPECT_TRUE(Near(child->GetAnchoredPosition(), Vector2f(105, 56)));
    EXPECT_TRUE(Near(child->GetLocalPosition(), Vector3f(5, 6, 7)));

    // A world move of the parent leaves the child's local values, so nothing changes there.
    parent->SetPosition(Vector3f(1000, 0, 0));
    EXPECT_TRUE(Near(child->GetAnchoredPosition(), Vector2f(105, 56)));

    // The per-frame step in its player-loop slot takes outside moves without any getter.
    child->SetPosition(child->GetPosition() + Vector3f(1, 2, 0));
    // Reads the stored value because GetAnchoredPosition would take the pending move itself and
    // hide whether the step does any work.
    EXPECT_TRUE(Near(StoredAnchoredPosition(*child), Vector2f(105, 56)));
    PlayerLoopPhaseFunction step = GetPlayerLoopCallbacks().phases[kPlayerLoopRectTransformSlot];
    ASSERT_EQ(step, &RectTransform::UpdateAllRectTransforms);
    step();
    EXPECT_TRUE(Near(StoredAnchoredPosition(*child), Vector2f(106, 58)));
    const TransformAccess access = child->GetTransformAccess();
    // The step has to clear this system's bit for the transform; a bit left set would report the
    // same move again.
    EXPECT_EQ(access.hierarchy->changedSystems[access.index] & (uint64_t(1) << RectTransform::GetGlobalTChangeSystem()), 0u);

    // Layout moves are not heard as outside moves.
    child->SetAnchoredPosition(Vector2f(0, 0));
    // The setter wrote the local position, yet the bit stays clear. Otherwise the class would
    // treat its own layout result as an outside move.
    EXPECT_EQ(access.hierarchy->changedSystems[access.index] & (uint64_t(1) << RectTransform::GetGlobalTChangeSystem()), 0u);
    EXPECT_TRUE(Near(child->GetLocalPosition(), Vector3f(-100, -50, 7)));
    // Work that raises the nesting count must lower it again, so it reads 0 between calls.
    EXPECT_EQ(RectTransform::GetNestingCount(), 0);
}

TEST_F(RectTransformTest, SystemsAndClassHooksAreRegistered)
{
    const int global = RectTransform::GetGlobalTChangeSystem();
    const int parentSystem = RectTransform::GetParentHierarchyChangeSystem();
    // An unregistered system has the number -1, as the check after CleanupClass shows, so 0 and
    // above mean registered.
    ASSERT_GE(global, 0);
    ASSERT_GE(parentSystem, 0);
    EXPECT_STREQ(m_Dispatch.GetSystemName(global), "gRectTransformGlobalTChangeSystem");
    // Each system owns one bit in the interest mask. The bit is set for translation changes and
    // clear for rotation changes.
    EXPECT_EQ(m_Dispatch.GetSystemsInterestedInChangeTypes(TransformChangeDispatch::kTranslationChange) & (uint64_t(1) << global),
        uint64_t(1) << global);
    EXPECT_EQ(m_Dispatch.GetSystemsInterestedInChangeTypes(TransformChangeDispatch::kRotationChange) & (uint64_t(1) << global), 0u);
    EXPECT_EQ(GetRectTransformParentChangeSystem(), parentSystem);

    // A rect transform is interested in both systems once its hierarchy is built; a plain one is not.
    RectTransform* rect = Rect("rect");
    Transform* plain = MakeTransform();
    // Both transforms end up in one hierarchy, so the interest masks can be compared per index:
    // the rect transform's bits are set, the plain child's are not.
    rect->AttachChildInternal(*plain);
    BuildTransformHierarchy(*rect);
    const TransformHierarchy& h = *rect->GetTransformAccess().hierarchy;
    EXPECT_TRUE(IsSystemInterested(h, rect->GetTransformAccess().index, global));
    EXPECT_TRUE(IsHierarchySystemInterested(h, rect->GetTransformAccess().index, parentSystem));
    EXPECT_FALSE(IsSystemInterested(h, plain->GetTransformAccess().index, global));
    EXPECT_FALSE(IsHierarchySystemInterested(h, plain->GetTransformAccess().index, parentSystem));

    EXPECT_EQ(m_Animation.type, &ClassType::RectTransform);
    EXPECT_EQ(m_Animation.id, 28);
    EXPECT_NE(m_Animation.binding, nullptr);

    RectTransform::CleanupClass();
    EXPECT_EQ(RectTransform::GetGlobalTChangeSystem(), -1);
    EXPECT_EQ(GetRectTransformParentChangeSystem(), -1);
    EXPECT_EQ(GetPlayerLoopCallbacks().phases[kPlayerLoopRectTransformSlot], nullptr);
    // TearDown calls CleanupClass again, so the class is registered once more to leave the state
    // it expects.
    RectTransform::InitializeClass();
}

TEST_F(RectTransformTest, SerializedFormAddsFiveVectorsAndReadsTheOldName)
{
    // Bare transforms: the stored game object reference would otherwise be read back.
    RectTransform* rect = Make<RectTransform>(ClassType::RectTransform);
    rect->SetAnchorMin(Vector2f(0.1f, 0.2f));
    rect->SetAnchorMax(Vector2f(0.3f, 0.4f));
    rect->SetAnchoredPosition(Vector2f(5, 6));
    rect->SetSizeDelta(Vector2f(7, 8));
    rect->SetPivot(Vector2f(0.9f, 1.0f));
    Via out{rect};
    const std::vector<uint8_t> bytes = WriteBytes(out);
    // The transform's form (m_GameObject, 10 floats, no children, m_Father), then ten floats.
    ASSERT_EQ(bytes.size(), 12u + 40u + 4u + 12u + 40u);
    // The ten layout floats start at byte 68, which is 12 + 40 + 4 + 12, after the plain
    // transform's data.
    float floats[10];
    std::memcpy(floats, bytes.data() + 68, sizeof(floats));
    const float expected[10] = {0.1f, 0.2f, 0.3f, 0.4f, 5, 6, 7, 8, 0.9f, 1.0f};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(floats[i], expected[i]) << i;
    // This mode leaves out the game object reference, the child list and the father: 108 - 12 - 4
    // - 12 = 80 bytes.
    EXPECT_EQ(WriteBytes(out, kTransferCloneSkipComponents).size(), 80u);

    StoredObject stored = Store(out);
    const char* names[] = {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"};
    // Starts at the field after m_Father and walks the siblings. The five names must follow in
    // this order, and the null check after the loop shows that nothing comes behind them.
    TypeTreeCursor field = stored.tree.Root().FindChild("m_Father").Next();
    for (const char* name : names)
    {
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_STREQ(field.Name(), name);
        EXPECT_STREQ(field.Type(), "Vector2f");
        EXPECT_EQ(field.GetNode().m_MetaFlag & 0x200000, 0x200000) << name;
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull());

    // Stored data that names the anchored position "m_Position" reads into it, and the read
    // leaves the rectangle to be recomputed.
    stored.tree.SetNodeName(stored.tree.Root().FindChild("m_AnchoredPosition").GetPosition(), "m_Position");
    RectTransform* back = Make<RectTransform>(ClassType::RectTransform);
    // Computes the rectangle from the default layout first, so a cached one that survived the read
    // would show up in the last check.
    back->GetRect();
    Via in{back};
    CheckedRead(stored.tree, stored.bytes, in);
    EXPECT_EQ(back->GetAnchoredPosition(), Vector2f(5, 6));
    EXPECT_EQ(back->GetSizeDelta(), Vector2f(7, 8));
    // Without a parent the width is the size delta, 7, and x is -0.9 * 7 = -6.3. Both go into one
    // vector so that Near can compare them with a tolerance.
    EXPECT_TRUE(Near(Vector2f(back->GetRect().width, back->GetRect().x), Vector2f(7, -6.3f)));
}

TEST_F(RectTransformTest, AfterLoadModesAndDeactivation)
{
    // Each row gives the mode and whether the dimension message and the reapply call are expected.
    // Mode 8 drops the message but keeps the call. Mode 9 is 8 combined with 1 and has neither, so
    // 1 takes precedence.
    const struct
    {
        int mode;
        bool message, reapply;
    } modes[] = {{0, true, true}, {2, true, true}, {1, false, false}, {4, false, false}, {8, false, true}, {9, false, false},
        {16, true, true}};
    for (const auto& m : modes)
    {
        RectTransform* rect = Rect("r");
        rect->Reset(); // as produced for loading: nothing computed yet
        rect->SetSerializedLocalValues(Vector3f(40, 50, 3), Quaternionf::Identity(), Vector3f(1, 1, 1));
        // As stored: a layout the loaded local position disagrees with.
        rect->SetAnchoredPositionWithoutUpdate(Vector2f(1, 2));
        g_Events.clear();
        m_Scripting.calls.clear();
        rect->AfterLoad(m.mode);
        EXPECT_EQ(Events() == "r.OnRectTransformDimensionsChange", m.message) << m.mode << ": " << Events();
        // Exactly one call is expected, for the loaded object; a second one would fail the test
        // too.
        EXPECT_EQ(m_Scripting.calls.size(), m.reapply ? 1u : 0u) << m.mode;
        if (m.mode == 0)
        {
            EXPECT_EQ(rect->GetLocalPosition(), Vector3f(1, 2, 3)); // the layout wins; z is kept
        }
    }

    RectTransform* parent = Rect("parent");
    Rect("child", parent);
    for (int mode : {1, 2})
    {
        g_Events.clear();
        m_Scripting.calls.clear();
        parent->Deactivate(mode);
        // Mode 1 tells the parent first and then the child, the opposite order to dimension
        // messages. Mode 2 sends no removal message, but the reapply call for the parent happens
        // in both.
        EXPECT_EQ(Events(), mode == 1 ? "parent.OnRectTransformRemoved child.OnRectTransformRemoved" : "") << mode;
        ASSERT_EQ(m_Scripting.calls.size(), 1u);
        EXPECT_EQ(m_Scripting.calls[0], parent);
    }
}

TEST_F(RectTransformTest, ReparentingKeepsWorldPositionAndSize)
{
    RectTransform* a = Rect("a");
    a->SetSizeDelta(Vector2f(400, 200));
    RectTransform* b = Rect("b");
    b->SetPosition(Vector3f(30, 10, 0));
    b->SetSizeDelta(Vector2f(100, 60));
    RectTransform* child = Rect("child", a);
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    // Stretched over 400 by 200, the deltas leave 400 - 100 = 300 and 200 - 20 = 180.
    child->SetSizeDelta(Vector2f(-100, -20)); // 300 x 180
    child->SetAnchoredPosition(Vector2f(15, -5));
    const Vector3f world = child->GetPosition();
    // Pending outside moves anywhere are taken before a rect transform changes parent.
    RectTransform* elsewhere = Rect("elsewhere");
    // This object isn't related to the child, a or b. Its move is still pending when the child
    // changes parent, and reading the stored value afterwards shows that it was taken.
    elsewhere->SetLocalPosition(Vector3f(8, 9, 0));

    ASSERT_TRUE(child->SetParent(b, Transform::kWorldPositionStays));
    EXPECT_TRUE(Near(StoredAnchoredPosition(*elsewhere), Vector2f(8, 9)));
    EXPECT_TRUE(Near(child->GetPosition(), world));
    EXPECT_TRUE(Near(Vector2f(child->GetRect().width, child->GetRect().height), Vector2f(300, 180)));
    // The new parent is 100 by 60, so keeping 300 by 180 takes deltas of 200 and 120. The world
    // position (15, -5) seen from b at (30, 10) is (-15, -15), and centred anchors make that the
    // anchored position.
    EXPECT_TRUE(Near(child->GetSizeDelta(), Vector2f(200, 120)));
    EXPECT_TRUE(Near(child->GetAnchoredPosition(), Vector2f(-15, -15)));
    EXPECT_EQ(CheckHierarchy(*b->GetTransformAccess().hierarchy), "");

    // Keeping the local values keeps the layout; the new parent's rectangle places it.
    ASSERT_TRUE(child->SetParent(a, Transform::kLocalPositionStays));
    EXPECT_TRUE(Near(child->GetSizeDelta(), Vector2f(200, 120)));
    EXPECT_TRUE(Near(child->GetAnchoredPosition(), Vector2f(-15, -15)));
    EXPECT_TRUE(Near(child->GetLocalPosition(), Vector3f(-15, -15, 0)));
    // The deltas now add to the larger parent: 400 + 200 = 600 and 200 + 120 = 320.
    EXPECT_TRUE(Near(Vector2f(child->GetRect().width, child->GetRect().height), Vector2f(600, 320)));
    EXPECT_EQ(RectTransform::GetNestingCount(), 0);
}

TEST_F(RectTransformTest, ReplacedOrMergedTransformAnchorsAtItsLocalPosition)
{
    GameObject* go = MakeGameObject("go");
    go->QueryTransform()->SetLocalPosition(Vector3f(4, 5, 6));
    RectTransform* rect = Make<RectTransform>(ClassType::RectTransform);
    // The new component takes over the old transform's local position. Without a rect parent the
    // anchors sit at 0, so x and y become the anchored position and z stays in the local position.
    go->ReplaceTransformComponentInternal(rect);
    ASSERT_EQ(go->QueryTransform(), rect);
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(4, 5));
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(4, 5, 6));

    GameObject* loaded = MakeGameObject("loaded", false);
    loaded->QueryTransform()->SetLocalPosition(Vector3f(-1, 2, 3));
    RectTransform* second = Make<RectTransform>(ClassType::RectTransform);
    // Now the object holds two transforms. EnsureUniqueTransform keeps the rect transform and
    // carries over the old position, as the replacement above does.
    loaded->AddComponentInternal(second);
    loaded->EnsureUniqueTransform();
    ASSERT_EQ(loaded->QueryTransform(), second);
    EXPECT_EQ(second->GetAnchoredPosition(), Vector2f(-1, 2));
}

TEST_F(RectTransformTest, AnimationBindingServesElevenPropertiesByNameHash)
{
    IAnimationBinding& binding = *m_Animation.binding;
    RectTransform* rect = Rect("rect");
    // The order must match the written values below, since both arrays share one index.
    const char* names[] = {"m_LocalPosition.z", "m_AnchoredPosition.x", "m_AnchoredPosition.y", "m_AnchorMin.x",
        "m_AnchorMin.y", "m_AnchorMax.x", "m_AnchorMax.y", "m_SizeDelta.x", "m_SizeDelta.y", "m_Pivot.x", "m_Pivot.y"};
    const float written[] = {9, 11, 12, 0.25f, 0.5f, 0.75f, 1, 30, 40, 0, 1};
    for (size_t i = 0; i < 11; ++i)
    {
        GenericBinding generic;
        ASSERT_TRUE(binding.ResolveAttribute(core::string(names[i]), false, generic)) << names[i];
        EXPECT_EQ(generic.attribute, ComputeCRC32(names[i], std::strlen(names[i])));
        BoundProperty bound;
        bound.targetObject = rect;
        EXPECT_EQ(binding.BindTarget(rect, generic, bound), &MessageParameterType::Float);
        m_Scripting.calls.clear();
        // The test sets this field itself, taking the part of the code that would normally connect
        // a bound property to its binding.
        bound.binding = &binding;
        binding.WriteFloat(bound, written[i]);
        EXPECT_EQ(binding.ReadFloat(bound), written[i]) << names[i];
        EXPECT_EQ(m_Scripting.calls.size(), 1u) << names[i]; // z reloads with mode 16, the rest reapply
    }
    EXPECT_EQ(rect->GetLocalPosition().z, 9.0f);
    // Each write changed a single component, so both values of a pair must still be there after
    // the loop.
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(30, 40));
    EXPECT_EQ(rect->GetPivot(), Vector2f(0, 1));

    GenericBinding generic;
    // The name must match exactly, including case. The same property requested with the flag set
    // to true is refused as well.
    EXPECT_FALSE(binding.ResolveAttribute(core::string("m_sizeDelta.x"), false, generic));
    EXPECT_FALSE(binding.ResolveAttribute(core::string("m_SizeDelta.x"), true, generic));
    ASSERT_TRUE(binding.ResolveAttribute(core::string("m_SizeDelta.x"), false, generic));
    BoundProperty bound;
    Transform* plain = MakeTransform();
    // A plain transform isn't a valid target: BindTarget returns null instead of a value type.
    EXPECT_EQ(binding.BindTarget(plain, generic, bound), nullptr);
    EXPECT_EQ(binding.ReadReference(bound), 0);
    EXPECT_TRUE(binding.AttributeFromPropertyPath(rect, core::string("m_SizeDelta.x")).empty());
}

TEST_F(RectTransformTest, ResetFromSiblingsSizesToTheSprite)
{
    RectTransform* plain = Rect("plain");
    plain->ResetFromSiblings();
    EXPECT_EQ(plain->GetSizeDelta(), Vector2f(100, 100)); // no sprite renderer: nothing changes

    RectTransform* rect = Rect("rect");
    SpriteRenderer* renderer = Make<SpriteRenderer>(ClassType::SpriteRenderer);
    rect->GetGameObject()->AddComponentInternal(renderer);
    rect->ResetFromSiblings();
    // A renderer without a sprite gives the size 1 by 1 instead of leaving the old size.
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(1, 1));

    Sprite* sprite = Make<Sprite>(ClassType::Sprite);
    // 64 by 32 pixels at 32 pixels per unit give a size of 2 by 1.
    sprite->SetRect(Rectf{8, 8, 64, 32});
    sprite->SetPixelsToUnits(32);
    // The offset counts from the sprite's centre: 0.5 - 16 / 64 and 0.5 - 8 / 32 both give 0.25.
    sprite->SetOffset(Vector2f(-16, -8)); // the pivot a quarter in from the lower left
    renderer->SetSprite(sprite);
    rect->ResetLayout();
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(2, 1));
    EXPECT_TRUE(Near(rect->GetPivot(), Vector2f(0.25f, 0.25f)));

    LogCapture log;
    // Zero would be a divisor here, so the size from the previous step is kept and a single
    // message is logged.
    sprite->SetPixelsToUnits(0);
    rect->ResetFromSiblings();
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(2, 1));
    EXPECT_EQ(log.CountContaining("pixels-per-unit"), 1u);
}
