/*
 * Covers the tree operations on transforms themselves: reparenting, sibling order, unlinking
 * before destruction, walks up the parents and lookup by path. The fixture installs its own scene
 * root list and message callbacks, so an operation leaves two logs: component messages in g_Events
 * and dispatcher reports in g_Reports. A typical test builds a tree with Node, clears the logs,
 * performs one operation and compares the logs, the links and the invariant check of the blocks
 * involved. The logs, the message handler and the root list are shared by the whole process, so
 * SetUp resets them and TearDown puts back the root list and the message ids.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Tests/Runtime/Transform/TransformTestSupport.h"

using namespace TransformTest;
using ObjectModelTest::g_Events;

namespace
{
// Records the scene root list operations; every root of "scene A" is listed there.
class FakeSceneRoots final : public ISceneRoots
{
public:
    // Finds t by address and gives null for a transform that is not listed, so an attached root
    // counts as part of the scene until it is removed here.
    Scene* GetRootScene(const Transform& t) override
    {
        for (const Transform* r : roots)
            if (r == &t)
                return scene;
        return nullptr;
    }
    void AddRootTransform(Scene* s, Transform& t) override
    {
        EXPECT_EQ(s, scene);
        roots.push_back(&t);
    }
    // Does nothing for a transform that is not listed, so tests can call it on every node, root or
    // not.
    void RemoveRootTransform(Transform& t) override { roots.erase(std::remove(roots.begin(), roots.end(), &t), roots.end()); }
    Scene* GetActiveScene() override { return nullptr; }
    uint64_t GetCullingMask(const Scene&) override { return ~0ull; }

    // Serves only as an identity to compare. No Scene lies behind this address, so it must not be
    // dereferenced.
    Scene* scene = reinterpret_cast<Scene*>(0x1000);
    std::vector<Transform*> roots;
};

// Name and kind of each reported transform, in order of arrival.
std::vector<std::pair<std::string, uint32_t>> g_Reports;
void RecordReport(const TransformAccess* transforms, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        // The name is looked up during the callback, while the slot still belongs to this
        // transform; later the slot may be freed or reused.
        Transform* t = transforms[i].hierarchy->transformObjects[transforms[i].index];
        g_Reports.push_back({t->GetGameObject() ? t->GetGameObject()->GetName() : "?", 0});
    }
}
// The callback is not told which system it runs for, so the kind is a template argument and each
// registration gets a function of its own. Only entries added by this call are tagged: with 2
// already in the log and 3 new ones, those at 2 to 4.
template <uint32_t Kind>
void RecordKind(const TransformAccess* transforms, uint32_t count)
{
    const size_t before = g_Reports.size();
    RecordReport(transforms, count);
    for (size_t i = before; i < g_Reports.size(); ++i)
        g_Reports[i].second = Kind;
}

class TransformParentingTest : public TransformFixture
{
public:
    void SetUp() override
    {
        TransformFixture::SetUp();
        // The identifiers are globals that get ids from this fixture's registry, so their previous
        // ids are kept for TearDown.
        for (int i = 0; i < 3; ++i)
            m_SavedOwn[i] = kOwn[i]->messageID;
        MessageHandler& handler = GetMessageHandler();
        // The handler is set up from empty in a fixed order: the identifiers join the registry,
        // Initialize reads it, callbacks are added for them, and ResolveCallbacks comes last.
        handler.Cleanup();
        for (MessageIdentifier* m : kOwn)
            m_Registry.Add(m);
        handler.Initialize(&ClassType::Object, &m_Registry);
        for (MessageIdentifier* m : kOwn)
            handler.RegisterMessageCallback(&ClassType::MeshFilter, *m, &OnMessage, nullptr);
        handler.ResolveCallbacks();
        m_PreviousRoots = SetSceneRoots(&m_Roots);
        g_Reports.clear();
        g_Events.clear();
    }
    void TearDown() override
    {
        // m_Roots is a member of the fixture, so the global pointer must stop naming it before the
        // fixture goes away.
        SetSceneRoots(m_PreviousRoots);
        TransformFixture::TearDown();
        for (int i = 0; i < 3; ++i)
            kOwn[i]->messageID = m_SavedOwn[i];
    }

    // A game object named `name` with a recording component of the same name, under `parent`.
    Transform* Node(const char* name, Transform* parent = nullptr)
    {
        GameObject* go = MakeGameObject(name);
        AddRecording(*go, name);
        Transform* t = go->QueryTransform();
        if (parent != nullptr)
            parent->AttachChildInternal(*t);
        else
            m_Roots.roots.push_back(t);
        // Rebuilding after each attach leaves the tree in a block without spare slots. The growth
        // tests count on this: a with one child b has capacity 2.
        BuildTransformHierarchy(*t);
        return t;
    }
    static std::string Names(const Transform& t)
    {
        std::string s;
        for (int i = 0; i < t.GetChildrenCount(); ++i)
            s += std::string(i ? "," : "") + t.GetChild(i)->GetGameObject()->GetName();
        return s;
    }
    static std::string Events()
    {
        std::string s;
        for (const std::string& e : g_Events)
            s += (s.empty() ? "" : " ") + e;
        return s;
    }
    // Each system's template argument equals the change mask it registers for, so kinds can be
    // combined with or: 5 means relocated (1) and given a new parent (4).
    void RegisterAllKinds()
    {
        m_HierarchyDispatch.RegisterSystem("relocated", 1, &RecordKind<1>);
        m_HierarchyDispatch.RegisterSystem("children", 2, &RecordKind<2>);
        m_HierarchyDispatch.RegisterSystem("parent", 4, &RecordKind<4>);
        m_HierarchyDispatch.RegisterSystem("destroyed", 8, &RecordKind<8>);
    }
    // Every slot of the hierarchy listens to every hierarchy system.
    static void InterestAll(Transform& t)
    {
        // 0xF has one bit for each of the four systems that RegisterAllKinds adds. Following the
        // order from slot 0, the root, reaches the used slots and leaves free ones alone. A block
        // created later does not get these bits unless a move carries them over.
        TransformHierarchy& h = *t.GetTransformAccess().hierarchy;
        for (int32_t s = 0; s != -1; s = h.nextInOrder[s])
            h.hierarchyInterests[s] = 0xF;
    }

    MessageIdentifier* const kOwn[3] = {&kBeforeTransformParentChanged, &kTransformParentChanged, &kTransformChildrenChanged};
    int32_t m_SavedOwn[3] = {};
    FakeSceneRoots m_Roots;
    ISceneRoots* m_PreviousRoots = nullptr;
};

::testing::AssertionResult NearParented(const Vector3f& a, const Vector3f& b, float eps = 1e-4f)
{
    // A NaN in either vector makes its comparison false, so it is reported as a failure.
    if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}
} // namespace

TEST_F(TransformParentingTest, RefusalsSendNothingAndKeepTheTree)
{
    Transform* a = Node("a");
    Transform* b = Node("b", a);
    Transform* c = Node("c", b);
    g_Events.clear();
    // Asking for the parent it already has succeeds without doing anything, so no message is
    // expected here either.
    EXPECT_TRUE(b->SetParent(a));
    EXPECT_FALSE(a->SetParent(a));
    // c lies below b, which lies below a, so accepting this would close a circle.
    EXPECT_FALSE(a->SetParent(c));
    EXPECT_EQ(Events(), "");

    Transform* d = Node("d");
    // Once its game object is being destroyed, d is refused both as a new parent and as the
    // transform to move. The log is cleared afterwards so that only the two SetParent calls count.
    d->GetGameObject()->WillDestroyGameObject();
    g_Events.clear();
    EXPECT_FALSE(c->SetParent(d));
    EXPECT_FALSE(d->SetParent(c));
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(CheckHierarchy(*a->GetTransformAccess().hierarchy), "");
    EXPECT_EQ(c->GetParent(), b);
}

TEST_F(TransformParentingTest, RefusesWhileTheParentDeactivates)
{
    Transform* p = Node("p");
    Transform* child = Node("child", p);
    Transform* other = Node("other");
    static Transform* s_Child;
    static Transform* s_Other;
    static bool s_Result;
    s_Child = child;
    s_Other = other;
    // Starts as true, so the test also fails if the hook never runs.
    s_Result = true;
    ObjectModelTest::RecordingComponent* c = AddRecording(*child->GetGameObject(), "hook");
    // The hook runs in the middle of p's deactivation and tries to move the child out of the tree
    // being walked. It captures nothing, hence the statics.
    c->onDeactivate = [](ObjectModelTest::RecordingComponent&) { s_Result = s_Child->SetParent(s_Other); };
    LogCapture log;
    p->GetGameObject()->SetActive(false);
    EXPECT_FALSE(s_Result);
    EXPECT_EQ(log.Count("Cannot change GameObject hierarchy while activating or deactivating the parent."), 1u);
    EXPECT_EQ(child->GetParent(), p);
}

TEST_F(TransformParentingTest, MessagesAndReportsComeInOrder)
{
    Transform* a = Node("a");
    Transform* b = Node("b", a);
    Node("c", b);
    Transform* d = Node("d");
    RegisterAllKinds();
    InterestAll(*a);
    InterestAll(*d);
    g_Events.clear();
    ASSERT_TRUE(b->SetParent(d, Transform::kLocalPositionStays));
    // The before and after messages each go through the moved subtree, parent first. The children
    // messages follow, with the old parent ahead of the new one.
    EXPECT_EQ(Events(),
        "b.OnBeforeTransformParentChanged c.OnBeforeTransformParentChanged b.OnTransformParentChanged "
        "c.OnTransformParentChanged a.OnTransformChildrenChanged d.OnTransformChildrenChanged");
    // d's block first grows to twice the need, which relocates it.
    const std::vector<std::pair<std::string, uint32_t>> expected = {{"d", 1},
        {"b", 1}, {"c", 1}, {"b", 4}, {"c", 4}, {"a", 2}, {"d", 2}};
    // d alone has one slot and needs 3, so its block grows first. Then b and c are reported as
    // relocated into it, then for their new parent, and the two parents report changed children at
    // the end.
    EXPECT_EQ(g_Reports, expected);
}

TEST_F(TransformParentingTest, UnhandledParentMessagesAreSkippedOthersStillArrive)
{
    Transform* a = Node("a");
    Transform* b = Node("b", a);
    Node("c", b);
    Transform* d = Node("d");
    // Only the children message has a handler: the two subtree broadcasts find nobody.
    MessageHandler& handler = GetMessageHandler();
    handler.Cleanup();
    handler.Initialize(&ClassType::Object, &m_Registry);
    handler.RegisterMessageCallback(&ClassType::MeshFilter, kTransformChildrenChanged, &OnMessage, nullptr);
    handler.ResolveCallbacks();
    // Confirms the premise: if some class still handled the message, the test would not cover a
    // broadcast without receivers.
    ASSERT_FALSE(handler.AnyClassHandles(kBeforeTransformParentChanged.messageID));
    RegisterAllKinds();
    InterestAll(*a);
    InterestAll(*d);
    g_Events.clear();
    ASSERT_TRUE(b->SetParent(d, Transform::kLocalPositionStays));
    EXPECT_EQ(Events(), "a.OnTransformChildrenChanged d.OnTransformChildrenChanged");
    const std::vector<std::pair<std::string, uint32_t>> expected = {{"d", 1},
        {"b", 1}, {"c", 1}, {"b", 4}, {"c", 4}, {"a", 2}, {"d", 2}};
    // The dispatcher reports equal those of the test above, so leaving out the broadcasts must not
    // leave out any other part of the move.
    EXPECT_EQ(g_Reports, expected);
    EXPECT_EQ(CheckHierarchy(*d->GetTransformAccess().hierarchy), "");
    EXPECT_EQ(b->GetParent(), d);
}

// The four storage cases: each row moves node `moving` under node `target` (-1: detach), from a
// forest of two trees: 0 {1 {2, 3}, 4}, 5 {6}.
struct MoveCase
{
    const char* name;
    int moving;
    int target;
    // Kinds expected for the moving node, combined with or. A move within one block gives 4 alone,
    // because its slots stay where they are; changing blocks adds 1 for the relocation.
    uint32_t kinds;
};

TEST_F(TransformParentingTest, StorageCasesKeepTheInvariants)
{
    const MoveCase cases[] = {
        {"root attached", 5, 3, 5},
        {"within one hierarchy", 1, 4, 4},
        {"to its grandparent", 2, 0, 4},
        {"across hierarchies", 1, 6, 5},
        {"detached", 1, -1, 5},
    };
    RegisterAllKinds();
    // Flag 1 is checked against the world position and flag 2 against the local one.
    for (int flags : {1, 2})
    {
        for (const MoveCase& row : cases)
        {
            SCOPED_TRACE(std::string(row.name) + " flags " + std::to_string(flags));
            const char* names[] = {"n0", "n1", "n2", "n3", "n4", "n5", "n6"};
            const int parents[] = {-1, 0, 1, 1, 0, -1, 5};
            std::vector<Transform*> n;
            for (int i = 0; i < 7; ++i)
                n.push_back(Node(names[i], parents[i] >= 0 ? n[parents[i]] : nullptr));
            // This offset and the scale below make world and local results differ. Moving node 1
            // below 6, whose parent has scale 2, keeps the world position (1, 2, 3) only with a
            // local position of (0.5, 1, 1.5).
            n[1]->SetLocalPosition(Vector3f(1, 2, 3));
            n[5]->SetLocalScale(Vector3f(2, 2, 2));
            const Vector3f local = n[row.moving]->GetLocalPosition();
            const Vector3f world = n[row.moving]->GetPosition();
            const uint32_t movingCount = n[row.moving]->CountTransformsInTree();
            Transform* target = row.target >= 0 ? n[row.target] : nullptr;
            g_Reports.clear();
            // Interest is set on both trees before the move, so reports are collected whichever
            // block the nodes leave or enter.
            for (int root : {0, 5})
                InterestAll(*n[root]);

            ASSERT_TRUE(n[row.moving]->SetParent(target, flags));
            EXPECT_EQ(n[row.moving]->GetParent(), target);
            // After the move, 0 or 5 may sit inside another tree, so the present root is looked
            // up. A detached node has a third block, which is checked separately.
            for (int root : {0, 5})
            {
                Transform& r = n[root]->GetRoot();
                EXPECT_EQ(CheckHierarchy(*r.GetTransformAccess().hierarchy), "");
            }
            EXPECT_EQ(CheckHierarchy(*n[row.moving]->GetRoot().GetTransformAccess().hierarchy), "");
            if (target == nullptr)
            {
                // Detaching builds a block of exactly the subtree's size, 3 for node 1 with its
                // two children, and lists the node as a scene root.
                EXPECT_EQ(n[row.moving]->GetTransformAccess().index, 0u);
                EXPECT_EQ(n[row.moving]->GetTransformAccess().hierarchy->capacity, movingCount);
                EXPECT_EQ(m_Roots.GetRootScene(*n[row.moving]), m_Roots.scene);
            }
            if (row.moving == 5)
            {
                // Node 5 was a scene root; once attached it has to leave the list.
                EXPECT_EQ(m_Roots.GetRootScene(*n[5]), nullptr);
            }
            if (flags == 1)
                EXPECT_TRUE(NearParented(n[row.moving]->GetPosition(), world));
            else
                EXPECT_TRUE(NearParented(n[row.moving]->GetLocalPosition(), local));
            // The log also holds reports for the parents and the descendants, so only the moving
            // node's kinds are gathered.
            uint32_t reported = 0;
            for (const auto& report : g_Reports)
                if (report.first == names[row.moving])
                    reported |= report.second;
            EXPECT_EQ(reported, row.kinds);
            // The root list is shared by all rows and a detached node 1 has joined it, so every
            // node is removed, not only 0 and 5.
            for (Transform* t : n)
                m_Roots.RemoveRootTransform(*t);
        }
    }
}

TEST_F(TransformParentingTest, RootAttachGrowsToTwiceTheNeed)
{
    Transform* a = Node("a");
    Node("b", a);
    Transform* c = Node("c");
    Node("d", c);
    Node("e", c);
    ASSERT_EQ(a->GetTransformAccess().hierarchy->capacity, 2u);
    TransformHierarchy* old = c->GetTransformAccess().hierarchy;
    ASSERT_TRUE(c->SetParent(a));
    // c's own block is given up; its three nodes take slots in a's block.
    EXPECT_NE(c->GetTransformAccess().hierarchy, old);
    // Two nodes in a's tree plus three in c's need 5 slots, which doubles to 10.
    EXPECT_EQ(a->GetTransformAccess().hierarchy->capacity, 10u);
    EXPECT_EQ(CheckHierarchy(*a->GetTransformAccess().hierarchy), "");
    EXPECT_EQ(Names(*a), "b,c");
}

// After every storage change each transform's world position has the bits of the composition
// over its slot arrays as the hierarchy's own pointers reach them, and a root's is its local
// position bit for bit (signed zero, NaN and a subnormal kept): roots are read at their block's
// fixed place, the others up their parent links.
TEST_F(TransformParentingTest, WorldPositionsAgreeWithTheSlotArraysThroughStorageChanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Transform* a = Node("a");
    Transform* b = Node("b", a);
    Transform* c = Node("c");
    Transform* bare = MakeTransform(); // no storage until its first read
    // A quarter turn about y with an uneven scale makes b's world position depend on how rotation,
    // scale and offset are combined, so a different order of operations would show.
    a->SetLocalPositionRotationScale(Vector3f(1, -0.0f, 3), Quaternionf(0, 0.7071068f, 0, 0.7071068f), Vector3f(2, 1, 1));
    b->SetLocalPosition(Vector3f(0.5f, 2, -4));
    bare->SetSerializedLocalValues(Vector3f(-7, 8, 9), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    // Compares bytes because == cannot tell -0.0f from 0.0f and never holds for NaN.
    auto sameBits = [](const Vector3f& x, const Vector3f& y) { return std::memcmp(&x, &y, sizeof(Vector3f)) == 0; };
    const struct
    {
        const char* step;
        std::function<void()> change;
    } steps[] = {
        {"as built; the bare transform's first read builds its storage", [] {}},
        {"a root's own values: signed zero, NaN, a subnormal", [&] { c->SetLocalPosition(Vector3f(-0.0f, nan, 1e-40f)); }},
        {"the root attached below another (the block grows)", [&] { ASSERT_TRUE(c->SetParent(b, Transform::kLocalPositionStays)); }},
        {"a child detached into a block of its own", [&] { ASSERT_TRUE(b->SetParent(nullptr, Transform::kWorldPositionStays)); }},
        {"a root moved through the world setter", [&] { a->SetPosition(Vector3f(5, 6, -0.0f)); }},
        {"storage released, the next read builds it again", [&] { ReleaseTransformHierarchy(*b); }},
    };
    // Setting serialized values must not build storage, or the first step would test nothing.
    EXPECT_EQ(bare->GetTransformAccess().hierarchy, nullptr);
    for (const auto& row : steps)
    {
        SCOPED_TRACE(row.step);
        row.change();
        for (Transform* t : {a, b, c, bare})
        {
            // The position is read before the access: for the bare transform, and after the
            // release step, this read is what builds the storage.
            const Vector3f world = t->GetPosition();
            const TransformAccess access = t->GetTransformAccess();
            ASSERT_NE(access.hierarchy, nullptr);
            Vector3f composed;
            Quaternionf rotation;
            CalculateGlobalPositionAndRotation(*access.hierarchy, access.index, composed, rotation);
            EXPECT_TRUE(sameBits(world, composed)) << "slot " << access.index;
            // Slot 0 and having no parent must go together, in grown, detached and rebuilt blocks
            // alike.
            EXPECT_EQ(access.index == 0, t->GetParent() == nullptr);
            if (t->GetParent() == nullptr)
                EXPECT_TRUE(sameBits(world, t->GetLocalPosition())) << "slot " << access.index;
        }
    }
    // c's values were set in the second step and have since been through an attach, a detach along
    // with b, a release and a rebuild, without losing a bit.
    EXPECT_TRUE(sameBits(c->GetLocalPosition(), Vector3f(-0.0f, nan, 1e-40f)));
    EXPECT_TRUE(sameBits(bare->GetPosition(), Vector3f(-7, 8, 9)));
    for (Transform* t : {a, b, c})
        m_Roots.RemoveRootTransform(*t);
}

TEST_F(TransformParentingTest, KeepingTheWorldPose)
{
    struct Row
    {
        Vector3f parentScale;
        Quaternionf parentRotation;
        Vector3f childScale;
        Vector3f expectedLocalScale;
    };
    const float h = std::sqrt(0.5f);
    // Without rotation the local scale is child over parent: 3 / 2 gives 1.5. In the last row a
    // quarter turn about z puts the child's x along the parent's y, so x is 1 / 2 = 0.5, y is 1 /
    // 1 = 1 and z is 1 / 4 = 0.25.
    const Row rows[] = {
        {{2, 2, 2}, {0, 0, 0, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}},
        {{2, 2, 2}, {0, 0, 0, 1}, {3, 4, 5}, {1.5f, 2, 2.5f}},
        {{1, 2, 4}, {0, 0, h, h}, {1, 1, 1}, {0.5f, 1, 0.25f}},
    };
    for (const Row& row : rows)
    {
        Transform* parent = Node("parent");
        parent->SetLocalPosition(Vector3f(10, 0, 0));
        parent->SetLocalRotation(row.parentRotation);
        parent->SetLocalScale(row.parentScale);
        Transform* child = Node("child");
        child->SetLocalPosition(Vector3f(1, 2, 3));
        child->SetLocalScale(row.childScale);
        ASSERT_TRUE(child->SetParent(parent, Transform::kWorldPositionStays));
        EXPECT_TRUE(NearParented(child->GetPosition(), Vector3f(1, 2, 3)));
        EXPECT_TRUE(NearParented(child->GetLocalScale(), row.expectedLocalScale));
        // Parent and local scale together must give back the scale the child had as a root.
        EXPECT_TRUE(NearParented(child->GetLossyScale(), row.childScale));
    }
}

TEST_F(TransformParentingTest, HandlerThatMovesTheTransformCancelsTheMove)
{
    Transform* a = Node("a");
    Transform* b = Node("b", a);
    Transform* other = Node("other");
    Transform* thief = Node("thief");
    static Transform* s_B;
    static Transform* s_Thief;
    static bool s_Busy;
    // The handler acts once only. Its own SetParent sends the same message, which would otherwise
    // call it again without end.
    s_Busy = false;
    s_B = b;
    s_Thief = thief;
    GetMessageHandler().Cleanup();
    MessageHandler& handler = GetMessageHandler();
    handler.Initialize(&ClassType::Object, &m_Registry);
    handler.RegisterMessageCallback(&ClassType::MeshFilter, kBeforeTransformParentChanged,
        [](Object*, int, MessageData&) {
            if (!s_Busy)
            {
                s_Busy = true;
                s_B->SetParent(s_Thief);
            }
        },
        nullptr);
    handler.ResolveCallbacks();
    // The nested call moves b below thief while the outer one is still broadcasting. The outer
    // call then has to notice that b has moved and return false, leaving the nested result in
    // place.
    EXPECT_FALSE(b->SetParent(other));
    EXPECT_EQ(b->GetParent(), thief);
    EXPECT_EQ(CheckHierarchy(*thief->GetTransformAccess().hierarchy), "");
    EXPECT_EQ(CheckHierarchy(*a->GetTransformAccess().hierarchy), "");
    EXPECT_EQ(other->GetChildrenCount(), 0);
}

TEST_F(TransformParentingTest, HandlerThatInvalidatesTheMoveCancelsIt)
{
    // Each row's handler runs once, during the broadcast before b moves from a to other.
    static Transform* s_B;
    static Transform* s_Other;
    static void (*s_Action)();
    static bool s_Busy;
    struct Row
    {
        const char* what;
        void (*action)();
        // Number of children that other must have after the refused move.
        int otherChildren;
    };
    // In the last row the handler puts other below b, so completing the outer move would make each
    // the parent of the other.
    const Row rows[] = {
        {"new parent starts being destroyed", [] { s_Other->GetGameObject()->WillDestroyGameObject(); }, 0},
        {"it starts being destroyed", [] { s_B->GetGameObject()->WillDestroyGameObject(); }, 0},
        {"new parent moved below it", [] { s_Other->SetParent(s_B); }, 0},
    };
    MessageHandler& handler = GetMessageHandler();
    handler.Cleanup();
    handler.Initialize(&ClassType::Object, &m_Registry);
    handler.RegisterMessageCallback(&ClassType::MeshFilter, kBeforeTransformParentChanged,
        [](Object*, int, MessageData&) {
            if (!s_Busy)
            {
                s_Busy = true;
                s_Action();
            }
        },
        nullptr);
    handler.ResolveCallbacks();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Transform* a = Node("a");
        s_B = Node("b", a);
        s_Other = Node("other");
        s_Action = row.action;
        // Cleared for each row, after the nodes exist. In the last row the handler's own SetParent
        // broadcasts again, and the flag stops it there.
        s_Busy = false;
        EXPECT_FALSE(s_B->SetParent(s_Other));
        // None of the actions moves b itself, so a refused move has to leave it below a.
        EXPECT_EQ(s_B->GetParent(), a);
        EXPECT_EQ(s_Other->GetChildrenCount(), row.otherChildren);
        EXPECT_EQ(CheckHierarchy(*a->GetTransformAccess().hierarchy), "");
        // Looked up through the root because in the last row other has become part of a's tree.
        EXPECT_EQ(CheckHierarchy(*s_Other->GetRoot().GetTransformAccess().hierarchy), "");
    }
}

TEST_F(TransformParentingTest, SiblingIndexClampsAndRelinks)
{
    struct Row
    {
        char mover;
        int index;
        const char* order;
        bool notified;
    };
    // Any negative index means the end, just like one past the end; it does not clamp to 0. y
    // starts at 1, so asking for 1 changes nothing and sends no message.
    const Row rows[] = {
        {'y', -5, "x,z,y", true},
        {'y', 1000, "x,z,y", true},
        {'y', 0, "y,x,z", true},
        {'y', 1, "x,y,z", false},
        {'y', 0x7FFFFFFF, "x,z,y", true},
        {'y', -0x7FFFFFFF - 1, "x,z,y", true},
        // The last child: an index past the end is not its own index, so it still notifies.
        {'z', 0x7FFFFFFF, "x,y,z", true},
        {'z', 2, "x,y,z", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.index);
        Transform* p = Node("p");
        Node("x", p);
        Transform* y = Node("y", p);
        // Gives y a subtree of two slots, so moving it relinks a run of the order and not a single
        // slot.
        Node("w", y);
        Transform* z = Node("z", p);
        Transform* mover = row.mover == 'y' ? y : z;
        g_Events.clear();
        mover->SetSiblingIndex(row.index, true);
        EXPECT_EQ(Names(*p), row.order);
        EXPECT_EQ(CheckHierarchy(*p->GetTransformAccess().hierarchy), "");
        EXPECT_EQ(Events(), row.notified ? "p.OnTransformChildrenChanged" : "");
        // Names are one character with a comma between them, so half the offset is the index: in
        // "x,z,y", y is at offset 4 and has index 2.
        EXPECT_EQ(mover->GetSiblingIndex(), std::string(row.order).find(row.mover) / 2);
        m_Roots.RemoveRootTransform(*p);
    }
}

TEST_F(TransformParentingTest, RemoveFromParentForDestroyReportsThenUnlinks)
{
    Transform* a = Node("a");
    Transform* b = Node("b", a);
    Node("c", b);
    Node("d", a);
    RegisterAllKinds();
    InterestAll(*a);
    g_Events.clear();
    b->RemoveFromParentForDestroy();
    // The subtree is reported as destroyed before the parent's change of children. RecordReport
    // reads names through the slots, so the slots must still hold b and c when the report is sent.
    const std::vector<std::pair<std::string, uint32_t>> expected = {{"b", 8}, {"c", 8}, {"a", 2}};
    EXPECT_EQ(g_Reports, expected);
    EXPECT_EQ(Names(*a), "d");
    EXPECT_EQ(Events(), "a.OnTransformChildrenChanged");
    EXPECT_EQ(CheckHierarchy(*a->GetTransformAccess().hierarchy), "");
    // The caller destroys the subtree next; until then it only must not be reachable.
    b->SetParentInternal(nullptr);
}

// A teardown that unlinks a transform before destroying it asks twice. The second call must
// leave the hierarchy alone: subtracting the subtree again took the root's size below zero
// (the change collection then sized its answer from it) and pushed the freed slots twice, which
// looped the free list.
TEST_F(TransformParentingTest, RemoveFromParentForDestroyTwiceChangesNothingMore)
{
    Transform* a = Node("a");
    Transform* b = Node("b", a);
    Node("c", b);
    Node("c2", b);
    Node("d", a);
    RegisterAllKinds();
    InterestAll(*a);
    const int system = m_Dispatch.RegisterSystem("moves", TransformChangeDispatch::kTranslationChange);
    TransformHierarchy& h = *a->GetTransformAccess().hierarchy;
    // Interest is set on all five slots, so the count at the end depends on what is still linked.
    for (int32_t s = 0; s != -1; s = h.nextInOrder[s])
        m_Dispatch.SetSystemInterested(h, static_cast<uint32_t>(s), system, true);
    // Marks the tree as changed before the unlink, so the collection at the end has something to
    // gather.
    a->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    b->RemoveFromParentForDestroy();
    // Everything logged from here on comes from the repeated call.
    g_Reports.clear();
    g_Events.clear();
    b->RemoveFromParentForDestroy();
    b->SetParentInternal(nullptr);
    EXPECT_EQ(CheckHierarchy(h), "");
    // a started with 5 nodes, and b's subtree of 3 was taken off once. Taking it off again would
    // give -1, which wraps round in an unsigned count.
    ASSERT_EQ(h.subtreeSize[0], 2u);
    EXPECT_TRUE(g_Reports.empty());
    EXPECT_EQ(Events(), "");
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<uint64_t> bits(kMemTempAlloc);
    // Moving a also changes the world position of d, which gives 2. The three unlinked nodes must
    // not be counted.
    EXPECT_EQ(m_Dispatch.GetChangedTransformsForSystems(uint64_t(1) << system, changed, bits), 2u);
}

TEST_F(TransformParentingTest, TreeQueries)
{
    Transform* a = Node("a");
    Transform* b = Node("b", a);
    Transform* c = Node("c", b);
    Node("d", a);
    // A transform counts as a child of itself, while null is never an ancestor.
    EXPECT_TRUE(c->IsChildOf(c));
    EXPECT_TRUE(c->IsChildOf(a));
    EXPECT_FALSE(a->IsChildOf(c));
    EXPECT_FALSE(c->IsChildOf(nullptr));
    EXPECT_EQ(c->GetDepth(), 2);
    EXPECT_EQ(a->GetDepth(), 0);
    EXPECT_EQ(&c->GetRoot(), a);
    EXPECT_EQ(a->CountTransformsInTree(), 4u);
    EXPECT_EQ(c->GetScene(), m_Roots.scene);
    EXPECT_EQ(std::string(c->GetPathTo(nullptr).c_str()), "a/b/c");
    // The transform given as the base is left out of the path; with null the path starts at the
    // root's name.
    EXPECT_EQ(std::string(c->GetPathTo(a).c_str()), "b/c");
    EXPECT_EQ(std::string(c->GetPathTo(c).c_str()), "");
    // c is not above b, so the walk never meets it and runs to the root, as with null.
    EXPECT_EQ(std::string(b->GetPathTo(c).c_str()), "a/b");
    // The path "b/c" needs three characters, so this checks that a large buffer is reserved in
    // advance.
    EXPECT_GE(c->GetPathTo(a).capacity(), 512u);
}

TEST_F(TransformParentingTest, FindRelativeAndFindByPath)
{
    Transform* root = Node("root");
    Transform* a1 = Node("a", root);
    // The second child with the same name makes the search backtrack: "a/b" has to give up on the
    // first a, which has only x, and try this one.
    Transform* a2 = Node("a", root);
    Transform* b = Node("b", a2);
    Transform* x = Node("x", a1);
    Transform* ab = Node("ab");
    Transform* hidden = Node("hidden", root);
    hidden->GetGameObject()->SetActive(false);
    struct Row
    {
        Transform* from;
        const char* path;
        bool activeOnly;
        Transform* expected;
    };
    // An empty path gives the starting transform, ".." above the root gives null, and a trailing
    // slash is ignored. When several children share a name, the first in child order wins.
    const Row rows[] = {
        {root, "", false, root},
        {root, "..", false, nullptr},
        {b, "..", false, a2},
        {b, "../..", false, root},
        {b, "../../a", false, a1},
        {root, "a/b", false, b},
        {root, "a", false, a1},
        {root, "a/", false, a1},
        {root, "hidden", false, hidden},
        {root, "hidden", true, nullptr},
        {b, "/root/a/x", false, x},
        {root, "/x", false, nullptr},
        {root, "nothing", false, nullptr},
        // An empty component inside a path starts an absolute search, where x is not a root.
        {root, "a//x", false, nullptr},
        {root, "//root", false, nullptr},
        {b, "../../../..", false, nullptr},
        {root, "...", false, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(row.from->FindRelative(row.path, row.activeOnly), row.expected);
    }
    EXPECT_EQ(Transform::FindByPath("/x"), nullptr);
    EXPECT_EQ(Transform::FindByPath("x"), x); // only an absolute path asks for a root
    EXPECT_EQ(Transform::FindByPath("root/a/b"), b);
    EXPECT_EQ(Transform::FindByPath("ab"), ab);
    // Names are compared whole: "abc" must not match the root "ab", just as "a" must not match it.
    EXPECT_EQ(Transform::FindByPath("abc"), nullptr);
    EXPECT_EQ(Transform::FindByPath("/"), nullptr);
}

TEST_F(TransformParentingTest, FindRelativeGivesUpOnDeepNesting)
{
    // A chain deeper than the recursion limit: the path to its end is refused, a shorter one found.
    std::vector<Transform*> chain{Node("n")};
    std::string deep, shallow;
    for (int i = 0; i < Transform::kMaxFindRecursion + 5; ++i)
    {
        // The objects are attached directly and storage is built once after the loop; Node would
        // rebuild the whole chain for every link.
        GameObject* go = MakeGameObject("n");
        chain.back()->AttachChildInternal(*go->QueryTransform());
        chain.push_back(go->QueryTransform());
        deep += i ? "/n" : "n";
        // The starting transform is not part of the path, so 100 components lead from chain[0] to
        // chain[100].
        if (i < 100)
            shallow += i ? "/n" : "n";
    }
    BuildTransformHierarchy(*chain[0]);
    EXPECT_EQ(chain[0]->FindRelative(deep.c_str(), false), nullptr);
    EXPECT_EQ(chain[0]->FindRelative(shallow.c_str(), false), chain[100]);
}

TEST_F(TransformParentingTest, FindGivesUpOnPathsThatRevisitTheTree)
{
    // With two children named a, every "a/.." or "a//" doubles the work of a search that fails at
    // the end; 40 of them would take hours.
    Transform* root = Node("root");
    Transform* a = Node("a", root);
    Node("a", root);
    Node("x", a);
    // Each of the 40 rounds can go through either child named a, so a failing search without a
    // limit would try 2 to the power of 40 routes, about a million million.
    std::string up, absolute = "/root";
    for (int i = 0; i < 40; ++i)
    {
        up += "a/../";
        absolute += "/a//root";
    }
    LogCapture log;
    EXPECT_EQ(root->FindRelative((up + "none").c_str(), false), nullptr);
    EXPECT_EQ(Transform::FindByPath((absolute + "/none").c_str()), nullptr);
    // Two searches, two lines: giving up is logged once per search, not once for each abandoned
    // route.
    EXPECT_EQ(log.CountContaining("it revisits the same transforms too often"), 2u);
    // Each search has its own budget, and the same shapes that find something early still do.
    EXPECT_EQ(root->FindRelative((up + "a/x").c_str(), false), a->GetChild(0));
    EXPECT_EQ(Transform::FindByPath("/root/a//root/a/x"), a->GetChild(0));
    // The count has not changed, so the two successful searches stayed within their budget.
    EXPECT_EQ(log.CountContaining("it revisits the same transforms too often"), 2u);
}

TEST_F(TransformParentingTest, WalksUpACircleMadeBehindTheTreesBackStopWithOneLineEach)
{
    Transform* a = Node("a");
    Transform* b = Node("b", a);
    // Stands apart from the circle, so a walk that looks for it can end neither by finding it nor
    // by reaching a root.
    Transform* outside = Node("outside");
    a->SetParentInternal(b); // no operation of the tree makes this; loading refuses it
    LogCapture log;
    const struct
    {
        const char* walk;
        void (*run)(Transform& start, const Transform& other);
    } walks[] = {
        {"GetRoot", [](Transform& t, const Transform&) { t.GetRoot(); }},
        {"GetDepth", [](Transform& t, const Transform&) { EXPECT_EQ(t.GetDepth(), Transform::kMaxHierarchyDepth); }},
        {"IsChildOf", [](Transform& t, const Transform& other) { EXPECT_FALSE(t.IsChildOf(&other)); }},
        {"GetScene", [](Transform& t, const Transform&) { EXPECT_EQ(t.GetScene(), nullptr); }},
        {"GetPathTo", [](Transform& t, const Transform& other) { t.GetPathTo(&other); }},
    };
    for (const auto& walk : walks)
    {
        SCOPED_TRACE(walk.walk);
        // Cleared for each walk, so that each one has to log exactly one line of its own.
        log.Clear();
        walk.run(*b, *outside);
        EXPECT_EQ(log.CountContaining("the parents run in a circle?"), 1u);
    }
    // Opens the circle again so that the fixture tears down an ordinary tree.
    a->SetParentInternal(nullptr);
}
