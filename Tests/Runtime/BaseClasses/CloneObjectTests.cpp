/*
 * Clones small scenes and assets and checks the copies down to references, transform storage and
 * logged messages. The fixture attaches factories for a few local classes, one of which records
 * each of its transfer passes in g_Transfers. CloneObject does the whole job, whereas
 * CloneObjectImpl and InstantiateObject fill a table of source and clone ids and leave the copies
 * asleep until AwakeAfterClone gets that table. Teardown deletes whatever is still in the id map
 * before the original factories come back. The last test, on the block memory writer, uses no
 * fixture.
 */
#include "Runtime/BaseClasses/CloneObject.h"

#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PersistentScripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Runtime/Transform/TransformTestSupport.h"

using namespace TransformTest;
using ObjectModelTest::g_Events;
using ObjectModelTest::RecordingComponent;

namespace
{
// What one transfer pass saw: class, kind, options and the transfer's memory label.
struct TransferSeen
{
    std::string kind;
    TransferInstructionFlags flags;
    int32_t label;
};
std::vector<TransferSeen> g_Transfers;

// A component (bound to BoxCollider) holding one reference and one value.
class LinkComponent : public Component
{
public:
    explicit LinkComponent(MemLabelId label) : Component(label) {}
    const TypeRecord* GetType() const override { return &ClassType::BoxCollider; }

    // One body serves all three passes, so writing, reading and remapping visit the fields in the
    // same order. The kind string only labels the log entry.
    template <class T>
    void TransferFields(T& transfer, const char* kind)
    {
        g_Transfers.push_back({kind, transfer.GetFlags(), transfer.GetMemoryLabel().identifier});
        transfer.Transfer(target, "m_Target");
        transfer.Transfer(value, "m_Value");
    }
    void TransferWrite(BinaryWriteTransfer& t) override
    {
        // The base class goes first in each pass, which keeps its data ahead of these fields on
        // both the writing and the reading side.
        Component::TransferWrite(t);
        TransferFields(t, "write");
    }
    void TransferRead(BinaryReadTransfer& t) override
    {
        Component::TransferRead(t);
        TransferFields(t, "read");
    }
    void TransferRemapPPtr(ReferenceRemapTransfer& t) override
    {
        Component::TransferRemapPPtr(t);
        TransferFields(t, "remap");
    }

    // The remap pass may rewrite this to a clone's id; value below must come through unchanged.
    PPtr<Object> target;
    SInt32 value = 0;
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(LinkComponent, label)(label); }
};

// An asset (bound to TextAsset) with a name, a reference and a value.
class LinkAsset : public NamedObject
{
public:
    explicit LinkAsset(MemLabelId label) : NamedObject(label) {}
    const TypeRecord* GetType() const override { return &ClassType::TextAsset; }
    void TransferWrite(BinaryWriteTransfer& t) override
    {
        NamedObject::TransferWrite(t);
        Fields(t);
    }
    void TransferRead(BinaryReadTransfer& t) override
    {
        NamedObject::TransferRead(t);
        Fields(t);
    }
    void TransferRemapPPtr(ReferenceRemapTransfer& t) override
    {
        NamedObject::TransferRemapPPtr(t);
        Fields(t);
    }
    template <class T>
    void Fields(T& transfer)
    {
        transfer.Transfer(link, "m_Link");
        transfer.Transfer(value, "m_Value");
    }

    PPtr<Object> link;
    SInt32 value = 0;
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(LinkAsset, label)(label); }
};

// A component (bound to CapsuleCollider) whose production can be made to fail.
bool g_RefuseProduction = false;
class RefusingComponent : public Component
{
public:
    explicit RefusingComponent(MemLabelId label) : Component(label) {}
    const TypeRecord* GetType() const override { return &ClassType::CapsuleCollider; }
    static Object* Produce(MemLabelId label, ObjectCreationMode)
    {
        // Refuses only while the flag is set, so a test can build its source component first and
        // have just the copy fail.
        return g_RefuseProduction ? nullptr : ONDREL_NEW(RefusingComponent, label)(label);
    }
};

// A script component stand-in (bound to MonoBehaviour).
class ScriptComponent : public Behaviour
{
public:
    explicit ScriptComponent(MemLabelId label) : Behaviour(label) {}
    const TypeRecord* GetType() const override { return &ClassType::MonoBehaviour; }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(ScriptComponent, label)(label); }
};

class RecordingScripting : public IPersistentScripting
{
public:
    // Logs the clone's id before the source's and copies no script.
    void SetupClonedBehaviourScript(Object& clone, Object& source) override { calls.push_back({clone.GetInstanceID(), source.GetInstanceID()}); }
    std::vector<std::pair<int32_t, int32_t>> calls;
};

int g_RectUpdates = 0;
void CountRectUpdate() { ++g_RectUpdates; }

class CloneObjectTest : public TransformFixture
{
public:
    void SetUp() override
    {
        // Factories are read when the classes register, so they are attached before.
        Attach(0, ClassType::BoxCollider, &LinkComponent::Produce);
        Attach(1, ClassType::TextAsset, &LinkAsset::Produce);
        Attach(2, ClassType::CapsuleCollider, &RefusingComponent::Produce);
        Attach(3, ClassType::MonoBehaviour, &ScriptComponent::Produce);
        TransformFixture::SetUp();
        g_Transfers.clear();
        g_RefuseProduction = false;
        g_RectUpdates = 0;
    }
    void TearDown() override
    {
        // Everything the clones produced goes with the fixture's own objects.
        std::vector<int32_t> ids;
        // Ids are collected first, since deleting inside ForEach would change the map being
        // walked.
        GetInstanceIDMap()->ForEach([&](int32_t id, Object*) { ids.push_back(id); });
        for (int32_t id : ids)
        {
            // Looked up again because an earlier deletion in this loop may have taken the object
            // along, for example a component with its game object.
            if (Object* o = GetInstanceIDMap()->Find(id))
                DeleteObjectInternal(o);
        }
        TransformFixture::TearDown();
        // Restored last: the base teardown still runs with the test factories attached.
        for (int i = 0; i < kAttached; ++i)
            AttachClassImplementation(*m_AttachedTypes[i], m_AttachedSaved[i]);
    }
    // Saves the class's implementation under the slot and swaps only the factory, leaving the rest
    // as it was. Two calls with the same slot would overwrite the first saved copy.
    void Attach(int slot, const TypeRecord& type, ObjectFactory factory)
    {
        m_AttachedTypes[slot] = &type;
        m_AttachedSaved[slot] = GetClassImplementation(type);
        ClassImplementation implementation = m_AttachedSaved[slot];
        implementation.factory = factory;
        AttachClassImplementation(type, implementation);
    }

    // The type record is passed apart from T, because the test classes borrow records such as
    // BoxCollider.
    template <class T>
    T* AddComponent(GameObject& go, const TypeRecord& type)
    {
        T* c = Make<T>(type);
        go.AddComponentInternal(c);
        return c;
    }
    GameObject* Child(GameObject& parent, const char* name)
    {
        GameObject* go = MakeGameObject(name);
        go->QueryTransform()->SetParent(parent.QueryTransform(), 0);
        return go;
    }
    // The cast is unchecked: nothing but a component or null may be passed in.
    static GameObject* OwnerOf(Object* o) { return o ? static_cast<Component*>(o)->GetGameObject() : nullptr; }
    static std::vector<std::string> ChildNames(Transform& t)
    {
        std::vector<std::string> names;
        for (int i = 0; i < t.GetChildrenCount(); ++i)
            names.push_back(t.GetChild(i)->GetGameObject()->GetName());
        return names;
    }

    // Must equal the number of Attach calls in SetUp, as TearDown dereferences every slot.
    static constexpr int kAttached = 4;
    const TypeRecord* m_AttachedTypes[kAttached] = {};
    ClassImplementation m_AttachedSaved[kAttached];
};
} // namespace

TEST_F(CloneObjectTest, ComponentClonesItsWholeGameObjectAndDescendantsIntoAHierarchyOfItsOwn)
{
    GameObject* cube = MakeGameObject("Cube");
    LinkComponent* link = AddComponent<LinkComponent>(*cube, ClassType::BoxCollider);
    link->value = 7;
    GameObject* a = Child(*cube, "a");
    GameObject* b = Child(*cube, "b");
    GameObject* c = Child(*b, "c");
    AddRecording(*c, "rec");
    a->QueryTransform()->SetLocalPosition(Vector3f(1, 2, 3));
    c->SetLayer(5);
    c->SetHideFlags(1);

    // Starts from a component, yet the result is the matching component on a copy of the entire
    // Cube tree.
    Object* clone = CloneObject(*link);
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, link);
    EXPECT_EQ(clone->GetType(), &ClassType::BoxCollider);
    EXPECT_EQ(static_cast<LinkComponent*>(clone)->value, 7);
    GameObject* cloneCube = OwnerOf(clone);
    ASSERT_NE(cloneCube, nullptr);
    ASSERT_NE(cloneCube, cube);
    // Only the top of the copy gets the suffix; a, b and c keep their names.
    EXPECT_STREQ(cloneCube->GetName(), "Cube(Clone)");
    EXPECT_STREQ(cube->GetName(), "Cube");
    // Index 0 is the transform and the link was added next, so the copy keeps the component order.
    EXPECT_EQ(cloneCube->GetComponentIndex(static_cast<Component*>(clone)), 1);

    Transform* root = cloneCube->QueryTransform();
    ASSERT_EQ(ChildNames(*root), (std::vector<std::string>{"a", "b"}));
    Transform* cloneB = root->GetChild(1);
    ASSERT_EQ(ChildNames(*cloneB), (std::vector<std::string>{"c"}));
    GameObject* cloneC = cloneB->GetChild(0)->GetGameObject();
    EXPECT_NE(cloneC, c);
    EXPECT_EQ(cloneC->GetLayer(), 5u);
    EXPECT_EQ(cloneC->GetHideFlags(), 0u) << "the awake step clears hide flags";
    EXPECT_EQ(c->GetHideFlags(), 1u);
    ASSERT_EQ(cloneC->GetComponentCount(), 2);
    EXPECT_EQ(cloneC->GetComponentPtrAtIndex(1)->GetType(), &ClassType::MeshFilter);
    EXPECT_EQ(cloneC->GetComponentPtrAtIndex(1)->GetGameObject(), cloneC);
    EXPECT_TRUE(cloneC->IsActive());
    EXPECT_EQ(root->GetChild(0)->GetLocalPosition(), Vector3f(1, 2, 3));

    const TransformHierarchy* h = root->GetTransformAccess().hierarchy;
    ASSERT_NE(h, nullptr);
    EXPECT_NE(h, cube->QueryTransform()->GetTransformAccess().hierarchy);
    // Sized to the copied set: Cube, a, b and c.
    EXPECT_EQ(h->capacity, 4u);
    EXPECT_EQ(h->memoryLabel, kMemTransform.identifier);
    EXPECT_EQ(CheckHierarchy(*h), "");
    EXPECT_EQ(CheckHierarchy(*cube->QueryTransform()->GetTransformAccess().hierarchy), "");
    // Each slot holds a 64-bit mask with one bit per system; this picks the has-changed bit.
    const uint64_t hasChanged = uint64_t(1) << Transform::GetHasChangedSystem();
    for (uint32_t slot = 0; slot < 4; ++slot)
        EXPECT_NE(h->changedSystems[slot] & hasChanged, 0u) << "copies start as changed, slot " << slot;
    EXPECT_NE(std::find(g_Events.begin(), g_Events.end(), "c.AfterLoad4"), g_Events.end()) << "the copy (unnamed) woke in mode 4";
}

TEST_F(CloneObjectTest, ReferencesInsideTheClonedSetPointAtClonesOutsideStay)
{
    GameObject* outsider = MakeGameObject("outsider");
    LinkAsset* asset = Make<LinkAsset>(ClassType::TextAsset);
    // The tree runs top, root, kid and the copy starts at root, so top counts as outside although
    // it is the parent.
    GameObject* top = MakeGameObject("top");
    GameObject* root = Child(*top, "root");
    GameObject* kid = Child(*root, "kid");
    LinkComponent* kidLink = AddComponent<LinkComponent>(*kid, ClassType::BoxCollider);

    struct Case
    {
        const char* what;
        Object* target;
        bool inside;
    };
    const Case cases[] = {
        {"own game object", root, true},
        {"descendant game object", kid, true},
        {"descendant component", kidLink, true},
        {"descendant transform", kid->QueryTransform(), true},
        {"ancestor", top, false},
        {"other scene object", outsider, false},
        {"asset", asset, false},
        {"nothing", nullptr, false},
    };
    for (const Case& c : cases)
    {
        // Links from earlier cases stay on root, so each round clones a larger set; only the new
        // link's copy is examined.
        LinkComponent* link = AddComponent<LinkComponent>(*root, ClassType::BoxCollider);
        link->target = PPtr<Object>(c.target);
        TempRemapTable pairs(kMemTempAlloc);
        // The Impl form is used for its pair table, which gives the clone id to expect.
        Object* clone = CloneObjectImpl(*link, nullptr, pairs);
        ASSERT_NE(clone, nullptr) << c.what;
        const int32_t got = static_cast<LinkComponent*>(clone)->target.GetInstanceID();
        const int32_t sourceID = c.target ? c.target->GetInstanceID() : 0;
        if (c.inside)
            EXPECT_EQ(got, FindCloneID(pairs, sourceID)) << c.what;
        else
            EXPECT_EQ(got, sourceID) << c.what;
        // Holds for all rows at once: an inside reference must have changed and an outside one
        // must not. For the null target both ids are 0, so they count as equal.
        EXPECT_NE(got == sourceID, c.inside) << c.what;
        EXPECT_EQ(link->target.GetInstanceID(), sourceID) << c.what << ": the source is untouched";
        // CloneObjectImpl stops short of waking the copy, so that is done here before the next
        // round.
        AwakeAfterClone(clone, pairs);
    }
}

TEST_F(CloneObjectTest, PairsAreSortedAndAnAssetClonesAloneWithOnePair)
{
    LinkAsset* other = Make<LinkAsset>(ClassType::TextAsset);
    LinkAsset* asset = Make<LinkAsset>(ClassType::TextAsset);
    asset->SetName("Data");
    asset->value = 42;
    asset->link = PPtr<Object>(asset);
    const uint32_t before = GetInstanceIDMap()->Size();

    TempRemapTable pairs(kMemTempAlloc);
    Object* clone = CloneObjectImpl(*asset, nullptr, pairs);
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(RemapPairSource(pairs[0]), asset->GetInstanceID());
    EXPECT_EQ(RemapPairClone(pairs[0]), clone->GetInstanceID());
    EXPECT_EQ(GetInstanceIDMap()->Size(), before + 1);
    LinkAsset* copy = static_cast<LinkAsset*>(clone);
    EXPECT_EQ(copy->value, 42);
    EXPECT_EQ(copy->link.GetInstanceID(), clone->GetInstanceID()) << "a self reference follows the copy";

    // A clone of a clone gets the suffix again; a reference to another asset stays.
    asset->link = PPtr<Object>(other);
    Object* first = CloneObject(*asset);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "Data(Clone)");
    Object* second = CloneObject(*first);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName(), "Data(Clone)(Clone)");
    EXPECT_EQ(static_cast<LinkAsset*>(second)->link.GetInstanceID(), other->GetInstanceID());

    // The pairs of a hierarchy come sorted by source id.
    GameObject* go = MakeGameObject("go");
    for (int i = 0; i < 3; ++i)
        Child(*go, "child");
    TempRemapTable hierarchyPairs(kMemTempAlloc);
    Object* goClone = CloneObjectImpl(*go, nullptr, hierarchyPairs);
    ASSERT_NE(goClone, nullptr);
    // Four game objects with a transform each make eight pairs.
    EXPECT_EQ(hierarchyPairs.size(), 8u);
    // Strictly less: the pairs are sorted and no source appears twice.
    for (size_t i = 1; i < hierarchyPairs.size(); ++i)
        EXPECT_LT(RemapPairSource(hierarchyPairs[i - 1]), RemapPairSource(hierarchyPairs[i]));
    EXPECT_EQ(FindCloneID(hierarchyPairs, go->GetInstanceID()), goClone->GetInstanceID());
    // An id outside the cloned set yields 0.
    EXPECT_EQ(FindCloneID(hierarchyPairs, asset->GetInstanceID()), 0);
    AwakeAfterClone(goClone, hierarchyPairs);
}

TEST_F(CloneObjectTest, TransferPassesUseTheCloneOptionsAndTheClonesLabel)
{
    // Inactive, and its storage released: the clone builds storage before copying it.
    GameObject* go = MakeGameObject("go", false);
    AddComponent<LinkComponent>(*go, ClassType::BoxCollider);
    go->QueryTransform()->SetLocalPosition(Vector3f(0, 4, 0));
    ReleaseTransformHierarchy(*go->QueryTransform());
    ASSERT_EQ(go->QueryTransform()->GetTransformAccess().hierarchy, nullptr);
    Object* clone = CloneObject(*go);
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(g_Transfers.size(), 3u) << "only the component is serialized; game object and transform are built";
    EXPECT_EQ(g_Transfers[0].kind, "write");
    EXPECT_EQ(g_Transfers[0].flags, 0x4000u);
    EXPECT_EQ(g_Transfers[1].kind, "read");
    // The read pass carries the write pass's 0x4000 plus 0x80 and 0x10000000; the remap pass below
    // carries the same without 0x10000000.
    EXPECT_EQ(g_Transfers[1].flags, 0x10004080u);
    // Reading fills the copy, so the label seen here is the one the copy was made with.
    EXPECT_EQ(g_Transfers[1].label, kMemBaseObject.identifier);
    EXPECT_EQ(g_Transfers[2].kind, "remap");
    EXPECT_EQ(g_Transfers[2].flags, 0x4080u);
    EXPECT_EQ(clone->GetType(), &ClassType::GameObject);
    EXPECT_STREQ(clone->GetName(), "go(Clone)");
    EXPECT_FALSE(static_cast<GameObject*>(clone)->IsActive());
    // The source had no storage at the time of the call, yet the copy has its own, and the
    // position set earlier survived.
    EXPECT_NE(static_cast<GameObject*>(clone)->QueryTransform()->GetTransformAccess().hierarchy, nullptr);
    EXPECT_EQ(static_cast<GameObject*>(clone)->QueryTransform()->GetLocalPosition(), Vector3f(0, 4, 0));
}

TEST_F(CloneObjectTest, TransformResultIsTheClonedGameObjectsTransformAndWideTreesKeepOrder)
{
    // More transforms than the scratch arrays keep on the stack.
    GameObject* root = MakeGameObject("root");
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i)
    {
        names.push_back("n" + std::to_string(i));
        Child(*root, names.back().c_str());
    }
    // Passing a transform clones its game object's whole tree and returns the transform of the
    // copy, not the game object.
    Object* clone = CloneObject(*root->QueryTransform());
    ASSERT_NE(clone, nullptr);
    ASSERT_TRUE(clone->IsDerivedFrom(&ClassType::Transform));
    Transform* t = static_cast<Transform*>(clone);
    ASSERT_NE(t->GetGameObject(), root);
    EXPECT_EQ(t->GetGameObject()->QueryTransform(), t);
    EXPECT_STREQ(t->GetGameObject()->GetName(), "root(Clone)");
    // Compares all 300 names in order, so one swapped sibling fails the test.
    EXPECT_EQ(ChildNames(*t), names);
    EXPECT_EQ(t->CountTransformsInTree(), 301u);
    EXPECT_EQ(CheckHierarchy(*t->GetTransformAccess().hierarchy), "");
}

TEST_F(CloneObjectTest, InstantiatePlacesWithoutAwakeningAndLinksBelowAParent)
{
    GameObject* source = MakeGameObject("thing");
    GameObject* inner = Child(*source, "inner");
    AddRecording(*inner, "rec");
    // Differs from the position requested below, so a copy that kept its source's place would be
    // noticed.
    source->QueryTransform()->SetLocalPosition(Vector3f(5, 5, 5));
    GameObject* holder = MakeGameObject("holder");
    Child(*holder, "first");
    // The scale makes local and world positions differ. With the holder at the origin, world (1,
    // 2, 3) corresponds to local (0.5, 1, 1.5).
    holder->QueryTransform()->SetLocalScale(Vector3f(2, 2, 2));
    // Gives the holder's tree its storage beforehand, so the copy has to be inserted into an
    // existing hierarchy.
    BuildTransformHierarchy(*holder->QueryTransform());
    g_Events.clear();

    struct Case
    {
        const char* what;
        Transform* parent;
    };
    // At the root, below another tree and below a transform of the source's own tree.
    const Case cases[] = {{"no parent", nullptr}, {"other tree", holder->QueryTransform()}, {"own tree", inner->QueryTransform()}};
    // The own-tree case comes last, since it leaves a clone hanging below inner and so makes the
    // source itself larger.
    for (const Case& c : cases)
    {
        // 2 x 0.7071 x 0.7071 is 0.99998, so the literal is just short of unit length and is
        // normalised before use.
        const Quaternionf rotation = NormalizeTransformRotation(Quaternionf(0.0f, 0.7071f, 0.0f, 0.7071f));
        TempRemapTable pairs(kMemTempAlloc);
        Object* clone = InstantiateObject(*source, c.parent, Vector3f(1, 2, 3), rotation, pairs);
        ASSERT_NE(clone, nullptr) << c.what;
        Transform* t = static_cast<GameObject*>(clone)->QueryTransform();
        EXPECT_STREQ(clone->GetName(), "thing(Clone)") << c.what;
        EXPECT_EQ(t->GetParent(), c.parent) << c.what;
        if (c.parent != nullptr)
        {
            EXPECT_EQ(c.parent->GetChild(c.parent->GetChildrenCount() - 1), t) << c.what << ": appended last";
            // Below a parent the copy lives in the parent's storage and has no hierarchy of its
            // own.
            EXPECT_EQ(t->GetTransformAccess().hierarchy, c.parent->GetTransformAccess().hierarchy) << c.what;
        }
        EXPECT_EQ(CheckHierarchy(*t->GetRoot().GetTransformAccess().hierarchy), "") << c.what;
        // The source's tree is checked as well, because in the last case it is the one being
        // extended.
        EXPECT_EQ(CheckHierarchy(*source->QueryTransform()->GetRoot().GetTransformAccess().hierarchy), "") << c.what;
        const Vector3f p = t->GetPosition();
        EXPECT_NEAR(p.x, 1.0f, 1e-4f) << c.what;
        EXPECT_NEAR(p.y, 2.0f, 1e-4f) << c.what;
        EXPECT_NEAR(p.z, 3.0f, 1e-4f) << c.what;
        // A quaternion and its negative are the same rotation, so the absolute dot product is
        // compared with 1.
        EXPECT_NEAR(std::fabs(Dot(t->GetRotation(), rotation)), 1.0f, 1e-4f) << c.what;
        EXPECT_TRUE(g_Events.empty()) << c.what << ": instantiation leaves waking to the caller";
        AwakeAfterClone(clone, pairs);
        // The source has one recording component, so waking must reach exactly one copy of it.
        EXPECT_EQ(std::count(g_Events.begin(), g_Events.end(), "c.AfterLoad4"), 1) << c.what;
        g_Events.clear();
    }
    EXPECT_EQ(g_RectUpdates, 0);
}

TEST_F(CloneObjectTest, InstantiatedRectTransformRunsThePendingLayoutUpdate)
{
    GameObject* go = Make<GameObject>(ClassType::GameObject);
    go->SetName("panel");
    // Created from the RectTransform record but held as a Transform, which is why it is cast
    // before SetSizeDelta below.
    go->AddComponentInternal(Make<Transform>(ClassType::RectTransform));
    go->Activate();
    go->QueryTransform()->SetLocalPosition(Vector3f(9, 9, 9));
    // A class derived from Transform is copied through serialization, so its own fields follow.
    static_cast<UI::RectTransform*>(go->QueryTransform())->SetSizeDelta(Vector2f(30, 40));
    const PendingRectTransformUpdateFunction previous = SetPendingRectTransformUpdateFunction(&CountRectUpdate);
    TempRemapTable pairs(kMemTempAlloc);
    Object* clone = InstantiateObject(*go, nullptr, Vector3f(4, 0, 0), Quaternionf::Identity(), pairs);
    // Put back right after the call, so the count of 1 belongs to instantiation and not to the
    // waking at the end.
    SetPendingRectTransformUpdateFunction(previous);
    ASSERT_NE(clone, nullptr);
    Transform* t = static_cast<GameObject*>(clone)->QueryTransform();
    EXPECT_EQ(t->GetType(), &ClassType::RectTransform);
    EXPECT_EQ(g_RectUpdates, 1);
    EXPECT_NEAR(t->GetPosition().x, 4.0f, 1e-5f);
    EXPECT_EQ(static_cast<UI::RectTransform*>(t)->GetSizeDelta(), Vector2f(30, 40));
    AwakeAfterClone(clone, pairs);
}

TEST_F(CloneObjectTest, ACloneThatCannotBeProducedLeavesNothingBehind)
{
    GameObject* go = MakeGameObject("go");
    GameObject* kid = Child(*go, "kid");
    AddComponent<LinkComponent>(*go, ClassType::BoxCollider);
    // The refusal sits on the child, so the copy fails for a tree of two objects and must be
    // withdrawn as a whole.
    AddComponent<RefusingComponent>(*kid, ClassType::CapsuleCollider);
    LinkAsset* asset = Make<LinkAsset>(ClassType::TextAsset);
    BuildTransformHierarchy(*go->QueryTransform());
    // Counts sources only. An object left over from a failed clone would raise this number.
    const uint32_t before = GetInstanceIDMap()->Size();
    // Set after the sources exist, so only copies are refused.
    g_RefuseProduction = true;

    LogCapture log;
    EXPECT_EQ(CloneObject(*go), nullptr);
    EXPECT_EQ(log.CountContaining("an object of class CapsuleCollider could not be produced"), 1u);
    EXPECT_EQ(GetInstanceIDMap()->Size(), before);
    EXPECT_EQ(go->QueryTransform()->GetChildrenCount(), 1);
    EXPECT_EQ(CheckHierarchy(*go->QueryTransform()->GetTransformAccess().hierarchy), "");

    // Below a parent the slots taken for the copy go back to the free list.
    GameObject* holder = MakeGameObject("holder");
    BuildTransformHierarchy(*holder->QueryTransform());
    TempRemapTable pairs(kMemTempAlloc);
    EXPECT_EQ(InstantiateObject(*kid, holder->QueryTransform(), Vector3f(0, 0, 0), Quaternionf::Identity(), pairs), nullptr);
    EXPECT_TRUE(pairs.empty());
    EXPECT_EQ(holder->QueryTransform()->GetChildrenCount(), 0);
    EXPECT_EQ(CheckHierarchy(*holder->QueryTransform()->GetTransformAccess().hierarchy), "");
    // The holder and its transform account for the 2.
    EXPECT_EQ(GetInstanceIDMap()->Size(), before + 2);

    // An asset whose class has no factory.
    ClassType::TextAsset.factory = nullptr;
    EXPECT_EQ(CloneObject(*asset), nullptr);
    // Restored at once, because the class record is shared and the fixture puts its own saved
    // state back only at teardown.
    ClassType::TextAsset.factory = &LinkAsset::Produce;
    EXPECT_EQ(log.CountContaining("an object of class TextAsset could not be produced"), 1u);
    EXPECT_EQ(GetInstanceIDMap()->Size(), before + 2);

    // A game object without a transform, and a component on one, have no subtree to copy.
    GameObject* bare = MakeGameObject("bare", false, false);
    // The game object was made without a transform; this component is a second way to ask for the
    // same impossible copy.
    LinkComponent* onBare = AddComponent<LinkComponent>(*bare, ClassType::BoxCollider);
    const uint32_t withBare = GetInstanceIDMap()->Size();
    EXPECT_EQ(CloneObject(*bare), nullptr);
    EXPECT_EQ(CloneObject(*onBare), nullptr);
    // One message for each call; both name the game object, even though the second call was given
    // the component.
    EXPECT_EQ(log.CountContaining("Could not clone 'bare': its game object has no Transform"), 2u);
    EXPECT_EQ(GetInstanceIDMap()->Size(), withBare);
}

TEST_F(CloneObjectTest, ScriptComponentClonesGetTheSourcesScript)
{
    RecordingScripting scripting;
    IPersistentScripting* previous = SetPersistentScripting(&scripting);
    GameObject* go = MakeGameObject("go");
    ScriptComponent* script = AddComponent<ScriptComponent>(*go, ClassType::MonoBehaviour);
    Object* clone = CloneObject(*script);
    // scripting is a local, so its registration is withdrawn before an assertion can leave the
    // test.
    SetPersistentScripting(previous);
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(scripting.calls.size(), 1u);
    EXPECT_EQ(scripting.calls[0], std::make_pair(clone->GetInstanceID(), script->GetInstanceID()));
}

TEST(BlockMemoryCacheWriterClone, CompletionKeepsExactlySizeOver256PlusOneBlocks)
{
    LogCapture log;
    // One writer goes through all sizes, so its block count both shrinks and grows: size / 256
    // rounded down, plus one. 700 gives 2 + 1 = 3, 256 gives 1 + 1 = 2 and 255 gives 0 + 1 = 1.
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    // Missing blocks are allocated, extra ones freed; a size on a block boundary keeps a spare.
    for (auto [size, blocks] : {std::pair<size_t, size_t>{700, 3}, {256, 2}, {0, 1}, {1024, 5}, {255, 1}})
    {
        EXPECT_TRUE(memory.CompleteWriting(size));
        EXPECT_EQ(memory.GetBlockCount(), blocks) << size;
        EXPECT_EQ(memory.GetFileLength(), size);
    }
    // The content is spread over blocks, so there is no single address to return; the call logs a
    // message and yields null.
    CacheWriterBase& base = memory;
    EXPECT_EQ(base.GetAddressOfMemory(), nullptr);
    EXPECT_EQ(log.Count("GetAddressOfMemory called on CacheWriterBase which does not support it"), 1u);
}
