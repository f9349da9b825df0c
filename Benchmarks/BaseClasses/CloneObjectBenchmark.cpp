// Cloning a tree of 100 active game objects, each with its transform and two serialized
// components (one holding a reference into the tree), against creating the same tree from
// scratch: Produce, add-component, setters, one storage build and activation. Deleting the
// result is left out of both timings.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
constexpr int kGameObjects = 100;

// A component whose three transfers are the component's own, then the derived class's Fields.
template <class Derived>
class FieldsComponent : public Component
{
public:
    explicit FieldsComponent(MemLabelId label) : Component(label) {}
    void TransferWrite(BinaryWriteTransfer& t) override
    {
        Component::TransferWrite(t);
        // Fields is a template and so cannot be virtual; the cast to Derived selects it at compile
        // time. Base data always goes first, in writing as in reading, so the two streams line up.
        static_cast<Derived*>(this)->Fields(t);
    }
    void TransferRead(BinaryReadTransfer& t) override
    {
        Component::TransferRead(t);
        static_cast<Derived*>(this)->Fields(t);
    }
    void TransferRemapPPtr(ReferenceRemapTransfer& t) override
    {
        Component::TransferRemapPPtr(t);
        // The same Fields also serves the remapping, so a reference listed there for serialization
        // is automatically offered for remapping when the tree is cloned.
        static_cast<Derived*>(this)->Fields(t);
    }
};

// A component with a reference and a few values (bound to BoxCollider).
class LinkComponent : public FieldsComponent<LinkComponent>
{
public:
    explicit LinkComponent(MemLabelId label) : FieldsComponent(label) {}
    // Must name the type whose factory Setup binds to this class, so that an object created
    // through that record also reports it.
    const TypeRecord* GetType() const override { return &ClassType::BoxCollider; }
    template <class T>
    void Fields(T& transfer)
    {
        // One list for all transfers: a field added here is written, read and remapped in the same
        // order. A field left out would not reach the clone.
        transfer.Transfer(target, "m_Target");
        transfer.Transfer(offset, "m_Offset");
        transfer.Transfer(weight, "m_Weight");
    }
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(LinkComponent, label)(label); }

    PPtr<GameObject> target;
    Vector3f offset{0, 0, 0};
    float weight = 0;
};

// A component with plain values only (bound to MeshFilter).
class DataComponent : public FieldsComponent<DataComponent>
{
public:
    explicit DataComponent(MemLabelId label) : FieldsComponent(label) {}
    const TypeRecord* GetType() const override { return &ClassType::MeshFilter; }
    template <class T>
    void Fields(T& transfer)
    {
        transfer.Transfer(a, "m_A");
        transfer.Transfer(b, "m_B");
        transfer.Transfer(c, "m_C");
        transfer.Transfer(d, "m_D");
    }
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(DataComponent, label)(label); }

    SInt32 a = 0, b = 0, c = 0, d = 0;
};

template <class T>
T* Make(const TypeRecord& type)
{
    // The cast is unchecked, so T has to be the class that the type's factory creates. For
    // BoxCollider and MeshFilter that holds only once Setup has bound the component classes above.
    return static_cast<T*>(Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault));
}

void Bind(const TypeRecord& type, ObjectFactory factory)
{
    // Works on a copy of the current implementation and replaces just the factory, so the type's
    // other entries are attached again unchanged.
    ClassImplementation implementation = GetClassImplementation(type);
    implementation.factory = factory;
    AttachClassImplementation(type, implementation);
}

// The from-scratch path: a root with ten children of nine (minus one) children each.
GameObject* BuildTree()
{
    std::vector<GameObject*> objects;
    for (int i = 0; i < kGameObjects; ++i)
    {
        GameObject* go = Make<GameObject>(ClassType::GameObject);
        go->SetName("node");
        go->SetSelfActiveInternal(true);
        go->AddComponentInternal(Make<Transform>(ClassType::Transform));
        LinkComponent* link = Make<LinkComponent>(ClassType::BoxCollider);
        go->AddComponentInternal(link);
        DataComponent* data = Make<DataComponent>(ClassType::MeshFilter);
        go->AddComponentInternal(data);
        // The first object refers to itself and all later ones to the root, so every reference
        // points into the tree.
        link->target = PPtr<GameObject>(objects.empty() ? go : objects[0]);
        link->offset = Vector3f(1, 2, 3);
        link->weight = 0.5f;
        data->a = i;
        data->b = data->c = data->d = 7;
        // Objects 1 to 10 hang under the root, the rest in groups of nine: 11 to 19 go under
        // object 1, 20 under object 2, and 99 under 1 + 88 / 9 = 10, which ends up with eight
        // children. The parent's index is always below i, so it already exists.
        if (i > 0)
            objects[i <= 10 ? 0 : 1 + (i - 11) / 9]->QueryTransform()->AttachChildInternal(*go->QueryTransform());
        objects.push_back(go);
    }
    // Runs once, after all parents are linked, so the storage is built for the finished tree and
    // not for each attachment. The positions are set afterwards, on the built hierarchy.
    BuildTransformHierarchy(*objects[0]->QueryTransform());
    for (GameObject* go : objects)
        go->QueryTransform()->SetLocalPosition(Vector3f(1, 0, 0));
    // The objects were only marked self-active so far; activation starts from the root once the
    // whole tree is in place.
    objects[0]->Activate();
    return objects[0];
}

void DeleteTree(Transform& t)
{
    while (t.GetChildrenCount() > 0)
    {
        Transform* child = t.GetChild(t.GetChildrenCount() - 1);
        DeleteTree(*child);
        t.GetChildrenInternal().pop_back();
        child->SetParentInternal(nullptr);
    }
    GameObject* go = t.GetGameObject();
    // The pointers are copied out first, so the deletions below do not depend on the game object's
    // own list. BuildTree adds the transform first, which is why walking backwards reaches it
    // last.
    std::vector<Object*> components;
    for (int i = 0; i < go->GetComponentCount(); ++i)
        components.push_back(go->GetComponentPtrAtIndex(i));
    // The transform last: as a root it frees the storage the others point into.
    for (size_t i = components.size(); i-- > 0;)
        DeleteObjectInternal(components[i]);
    DeleteObjectInternal(go);
}

struct Setup
{
    TransformChangeDispatch dispatch;
    GameObject* source = nullptr;
    Setup()
    {
        // The factories are bound before the classes are registered and well before BuildTree,
        // whose unchecked casts rely on them.
        Bind(ClassType::BoxCollider, &LinkComponent::Produce);
        Bind(ClassType::MeshFilter, &DataComponent::Produce);
        // The process-wide registries (the message identifiers among them) exist from here on.
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        GameObject::InitializeClass();
        GetMessageHandler().Initialize(&ClassType::Object);
        // Hands out the address of a member, so this Setup has to outlive every later transform
        // change; GetSetup never deletes it.
        SetTransformChangeDispatch(&dispatch);
        Transform::InitializeClass();
        // Comes after the InitializeClass calls of GameObject and Transform, so that callbacks
        // registered there are included, and before the tree is built and activated.
        GetMessageHandler().ResolveCallbacks();
        source = BuildTree();
    }
};

Setup& GetSetup()
{
    static Setup* setup = new Setup;
    return *setup;
}

void BM_Clone100GameObjects_Engine(benchmark::State& state)
{
    Setup& s = GetSetup();
    for (auto _ : state)
    {
        Object* clone = CloneObject(*s.source);
        benchmark::DoNotOptimize(clone);
        state.PauseTiming();
        // Checked with the timer stopped. Without the count, a clone that lost part of its
        // children would pass as a fast one.
        if (clone == nullptr || static_cast<GameObject*>(clone)->QueryTransform()->CountTransformsInTree() != kGameObjects)
        {
            state.SkipWithError("the clone does not hold 100 game objects");
            break;
        }
        DeleteTree(*static_cast<GameObject*>(clone)->QueryTransform());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Clone100GameObjects_Engine);

void BM_Clone100GameObjects_Baseline(benchmark::State& state)
{
    // Called for its side effects: BuildTree needs the registered types and bound factories, even
    // though the source tree is not used here.
    GetSetup();
    for (auto _ : state)
    {
        GameObject* tree = BuildTree();
        benchmark::DoNotOptimize(tree);
        state.PauseTiming();
        // Deleting each tree untimed keeps the number of live objects the same from one iteration
        // to the next.
        DeleteTree(*tree->QueryTransform());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Clone100GameObjects_Baseline);
} // namespace
