#pragma once
// Fixtures of the object-lifecycle tests (adding and destroying components, batched deletion, the
// unused-asset collection): a component that stands for any native component class, a script
// component and script asset, an asset that references other objects, a scripting layer with
// hand-made classes, and an object model with the deletion thread running.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectLifecycleScripting.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"

namespace LifecycleTest
{
// A component of whatever class it was made for, with hooks that stand in for managed code and a
// list of references its remap transfer reports.
class FixtureComponent : public Behaviour
{
public:
    explicit FixtureComponent(MemLabelId label) : Behaviour(label) {}
    const TypeRecord* GetType() const override { return type; }
    // Both manager callbacks are empty, so enabling or disabling a fixture registers it nowhere.
    void AddToManager() override {}
    void RemoveFromManager() override {}
    void Deactivate(int mode) override
    {
        // The base runs first, so the hook sees a component whose deactivation is already done.
        Behaviour::Deactivate(mode);
        if (onDeactivate)
            onDeactivate(*this);
    }
    void WillDestroyComponent() override
    {
        if (onWillDestroy)
            onWillDestroy(*this);
    }
    void TransferRemapPPtr(ReferenceRemapTransfer& transfer) override
    {
        Behaviour::TransferRemapPPtr(transfer);
        // Iterates by non-const reference, which lets the transfer write a changed id back into
        // the list.
        for (int32_t& reference : references)
            transfer.TransferPPtr(reference);
    }
    // Changes the flag alone and runs no callback.
    void SetEnabledRaw(bool enabled) { m_Enabled = enabled ? 1 : 0; }

    // Null until the factory fills it in after construction, so the constructor cannot rely on
    // GetType.
    const TypeRecord* type = nullptr;
    std::vector<int32_t> references;
    std::function<void(FixtureComponent&)> onDeactivate;
    std::function<void(FixtureComponent&)> onWillDestroy;
};

// An ObjectFactory receives no type, so the record is a template argument: each class gets its own
// plain function. The record must therefore be a variable with static storage.
template <const TypeRecord& Type>
Object* ProduceFixtureComponent(MemLabelId label, ObjectCreationMode)
{
    FixtureComponent* component = ONDREL_NEW(FixtureComponent, label)(label);
    component->type = &Type;
    return component;
}

struct FakeClass;

// A script component: its class and script come from the fake scripting layer.
class FakeScriptBehaviour : public FixtureComponent
{
public:
    // The class is fixed, so it is set here and the plain Produce below is enough.
    explicit FakeScriptBehaviour(MemLabelId label) : FixtureComponent(label) { type = &ClassType::MonoBehaviour; }
    FakeClass* klass = nullptr;
    // 0 stands for no script.
    int32_t scriptID = 0;
    // Nothing in this header sets it. A test does so to make the scripting layer report the
    // behaviour as being destroyed.
    bool destroying = false;
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(FakeScriptBehaviour, label)(label); }
};

// An asset of whatever class it was made for, referencing other objects by id.
class FixtureAsset : public NamedObject
{
public:
    explicit FixtureAsset(MemLabelId label) : NamedObject(label) {}
    const TypeRecord* GetType() const override { return type; }
    void TransferRemapPPtr(ReferenceRemapTransfer& transfer) override
    {
        for (int32_t& reference : references)
            transfer.TransferPPtr(reference);
    }
    const TypeRecord* type = nullptr;
    std::vector<int32_t> references;
};

template <const TypeRecord& Type>
Object* ProduceFixtureAsset(MemLabelId label, ObjectCreationMode)
{
    FixtureAsset* asset = ONDREL_NEW(FixtureAsset, label)(label);
    asset->type = &Type;
    return asset;
}

// A managed class of the fake scripting layer.
struct FakeClass
{
    std::string name;
    std::string nameSpace;
    // Null ends the chain that the parent walks follow. AddClass puts the MonoBehaviour class here
    // if no parent is given.
    FakeClass* parent = nullptr;
    bool singleInstance = false;
    // Holds this class's own needs. Those of a parent are not added when the list is read.
    std::vector<FakeClass*> required;
    int check = kScriptClassValid;
    bool editor = false;
    // While false, lookups give no script. GetOrCreateScriptForClass turns it on.
    bool hasScript = true;
};

// A plain cast. The result is a token for the engine to carry around, and only FromPtr makes it
// usable again.
inline ScriptingClassPtr ClassPtr(FakeClass* klass)
{
    return reinterpret_cast<ScriptingClassPtr>(klass);
}
inline FakeClass* FromPtr(ScriptingClassPtr klass)
{
    return reinterpret_cast<FakeClass*>(klass);
}

// Scripting with hand-made classes. Scripts are engine objects (MonoScript) made on first lookup;
// a managed type object is the class pointer itself.
class FakeScripting : public IObjectLifecycleScripting
{
public:
    FakeScripting() { monoBehaviour.name = "MonoBehaviour"; monoBehaviour.nameSpace = "OndrelEngine"; }

    FakeClass& AddClass(const char* name, FakeClass* parent = nullptr, const char* nameSpace = "")
    {
        // Each class is allocated on its own, so references returned earlier stay valid when the
        // vector grows.
        classes.push_back(std::make_unique<FakeClass>());
        FakeClass& klass = *classes.back();
        klass.name = name;
        klass.nameSpace = nameSpace;
        klass.parent = parent != nullptr ? parent : &monoBehaviour;
        return klass;
    }
    // Returns the live script of a class, making one if there is none yet. Producing it needs the
    // MonoScript factory that the fixture binds in SetUp.
    Object* ScriptFor(FakeClass* klass)
    {
        if (klass == nullptr || !klass->hasScript)
            return nullptr;
        auto found = scripts.find(klass);
        if (found != scripts.end())
        {
            // The cache keeps ids, not pointers, because a test may destroy the script. A dead id
            // finds nothing, and a new script then replaces the entry.
            if (Object* live = GetInstanceIDMap()->Find(found->second))
                return live;
        }
        Object* script = Object::Produce(&ClassType::MonoScript, &ClassType::MonoScript, 0, kMemBaseObject, kCreateObjectDefault);
        script->SetName(klass->name.c_str());
        scripts[klass] = script->GetInstanceID();
        // The reverse entry is what lets GetScriptClass get from a script back to its class.
        scriptClasses[script->GetInstanceID()] = klass;
        return script;
    }

    Object* FindScriptByClassName(const char* className) override
    {
        // Compares the bare name and ignores the namespace, so of two classes with the same name
        // the one added first wins. The built-in MonoBehaviour class is not in this list and is
        // not found.
        for (auto& klass : classes)
            if (klass->name == className && klass->hasScript)
                return ScriptFor(klass.get());
        return nullptr;
    }
    Object* FindScriptForClass(ScriptingClassPtr klass) override { return ScriptFor(FromPtr(klass)); }
    Object* GetOrCreateScriptForClass(ScriptingClassPtr klass) override
    {
        // Counts only real creations. For a class without a script the first call raises
        // scriptsCreated to 1, and a second call leaves it there.
        if (klass != nullptr && !FromPtr(klass)->hasScript)
        {
            FromPtr(klass)->hasScript = true;
            ++scriptsCreated;
        }
        return ScriptFor(FromPtr(klass));
    }
    ScriptingClassPtr GetScriptClass(Object& script) override
    {
        auto found = scriptClasses.find(script.GetInstanceID());
        return found != scriptClasses.end() ? ClassPtr(found->second) : nullptr;
    }
    int GetScriptClassCheck(Object& script) override
    {
        FakeClass* klass = FromPtr(GetScriptClass(script));
        // A script that was not made by ScriptFor has no class and is reported as not derived.
        return klass != nullptr ? klass->check : kScriptClassNotDerived;
    }
    bool IsEditorScript(Object& script) override
    {
        FakeClass* klass = FromPtr(GetScriptClass(script));
        return klass != nullptr && klass->editor;
    }
    // Null gives an empty string, not null. Otherwise the text belongs to the FakeClass and lasts
    // as long as its name is unchanged.
    const char* GetClassName(ScriptingClassPtr klass) override { return klass != nullptr ? FromPtr(klass)->name.c_str() : ""; }
    const char* GetClassNamespace(ScriptingClassPtr klass) override { return klass != nullptr ? FromPtr(klass)->nameSpace.c_str() : ""; }
    bool ClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr parent) override
    {
        // The walk starts at the class itself, so a class counts as its own parent. A null on
        // either side gives false.
        for (FakeClass* k = FromPtr(klass); k != nullptr; k = k->parent)
            if (k == FromPtr(parent))
                return true;
        return false;
    }
    ScriptingClassPtr GetSingleInstanceClass(ScriptingClassPtr klass) override
    {
        // The nearest marked class wins: for a class derived from a single-instance base the
        // result is that base, so both share one limit.
        for (FakeClass* k = FromPtr(klass); k != nullptr; k = k->parent)
            if (k->singleInstance)
                return ClassPtr(k);
        return nullptr;
    }
    void GetRequiredComponentClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& result) override
    {
        // Appends to the result without clearing it. The class must not be null.
        for (FakeClass* required : FromPtr(klass)->required)
            result.push_back(ClassPtr(required));
    }
    ScriptingClassPtr ClassFromSystemType(ScriptingObjectPtr type) override { return static_cast<ScriptingClassPtr>(type); }
    ScriptingClassPtr GetMonoBehaviourClass() override { return ClassPtr(&monoBehaviour); }
    ScriptingClassPtr GetBehaviourClass(const Component& behaviour) override
    {
        // The cast is unchecked, here and in the calls below, so the component has to be a
        // FakeScriptBehaviour.
        return ClassPtr(static_cast<const FakeScriptBehaviour&>(behaviour).klass);
    }
    int32_t GetBehaviourScriptInstanceID(const Component& behaviour) override
    {
        return static_cast<const FakeScriptBehaviour&>(behaviour).scriptID;
    }
    bool IsBehaviourBeingDestroyed(const Component& behaviour) override
    {
        return static_cast<const FakeScriptBehaviour&>(behaviour).destroying;
    }
    void SetBehaviourClass(Component& behaviour, Object* script, ScriptingClassPtr klass) override
    {
        FakeScriptBehaviour& b = static_cast<FakeScriptBehaviour&>(behaviour);
        b.klass = FromPtr(klass);
        b.scriptID = script != nullptr ? script->GetInstanceID() : 0;
        // Called after class and script id are both set, so the hook sees the finished binding.
        if (onSetClass)
            onSetClass(b);
    }
    // Nothing is freed. The id is noted in call order, so a second release would show up as a
    // second entry.
    void ReleaseBehaviourManagedObject(Component& behaviour) override { released.push_back(behaviour.GetInstanceID()); }
    ScriptingObjectPtr GetManagedObject(Object& object) override { return &object; }

    bool IsScriptingManagerPresent() override { return managerPresent; }
    bool BeginLivenessCalculation(const ScriptingLivenessCallbacks& c) override
    {
        // Kept for the two marking calls below, which report through it, so this call has to come
        // first.
        callbacks = c;
        log.push_back("begin");
        return true;
    }
    void LivenessFromRoot(Component& behaviour) override
    {
        log.push_back("root");
        // Reports each id listed for this behaviour: with {7, 9} stored under its id, markNative
        // is called for 7 and then for 9. A behaviour without an entry gets an empty list and
        // marks nothing.
        for (int32_t id : managedReferences[behaviour.GetInstanceID()])
            callbacks.markNative(callbacks.userData, id);
    }
    void LivenessFromStatics() override
    {
        log.push_back("statics");
        for (int32_t id : staticReferences)
            callbacks.markNative(callbacks.userData, id);
    }
    void EndLivenessCalculation() override { log.push_back("end"); }

    FakeClass monoBehaviour;
    std::vector<std::unique_ptr<FakeClass>> classes;
    std::map<FakeClass*, int32_t> scripts;
    std::map<int32_t, FakeClass*> scriptClasses;
    int scriptsCreated = 0;
    std::vector<int32_t> released;
    std::function<void(FakeScriptBehaviour&)> onSetClass;
    bool managerPresent = false;
    ScriptingLivenessCallbacks callbacks;
    std::map<int32_t, std::vector<int32_t>> managedReferences;
    std::vector<int32_t> staticReferences;
    // The order of the liveness calls, for instance begin, root, statics, end.
    std::vector<std::string> log;
};

// Component types of the requirement tables: A needs B, B needs C (and a type that is never
// registered), DerivedA inherits A's need; NeedsAbstract needs the abstract type whose concrete
// types are ConcreteA and ConcreteB; Multi may repeat.
namespace FixtureTypes
{
// Being inline, each record has one address in the whole program. The factories' template
// arguments and the links between types depend on that.
inline TypeRecord A, B, C, DerivedA, AbstractBase, ConcreteA, ConcreteB, NeedsAbstract, Multi, NeverRegistered;
// The asset-bundle class, which the engine looks up by name.
inline TypeRecord AssetBundle;
} // namespace FixtureTypes

inline void RegisterFixtureComponentType(TypeManager& manager, TypeRecord& record, const char* name, int32_t persistentID,
    const TypeRecord& base, ObjectFactory factory, bool isAbstract = false)
{
    TypeRegistration registration;
    registration.image.base = &base;
    registration.image.factory = factory;
    registration.image.className = name;
    registration.image.persistentTypeID = persistentID;
    // One size fits, since each type registered through here with a factory is built as a
    // FixtureComponent.
    registration.image.size = static_cast<int32_t>(sizeof(FixtureComponent));
    registration.image.isAbstract = isAbstract;
    registration.liveRecord = &record;
    manager.RegisterType(registration);
}

inline void RegisterRequirementFixtures(TypeManager& manager)
{
    using namespace FixtureTypes;
    RegisterFixtureComponentType(manager, A, "FixtureA", 910001, ClassType::Component, &ProduceFixtureComponent<A>);
    RegisterFixtureComponentType(manager, B, "FixtureB", 910002, ClassType::Component, &ProduceFixtureComponent<B>);
    RegisterFixtureComponentType(manager, C, "FixtureC", 910003, ClassType::Component, &ProduceFixtureComponent<C>);
    RegisterFixtureComponentType(manager, DerivedA, "FixtureDerivedA", 910004, A, &ProduceFixtureComponent<DerivedA>);
    // Has no factory because it is abstract, so an instance can only come from one of the two
    // concrete types.
    RegisterFixtureComponentType(manager, AbstractBase, "FixtureAbstractBase", 910005, ClassType::Component, nullptr, true);
    RegisterFixtureComponentType(manager, ConcreteA, "FixtureConcreteA", 910006, AbstractBase, &ProduceFixtureComponent<ConcreteA>);
    RegisterFixtureComponentType(manager, ConcreteB, "FixtureConcreteB", 910007, AbstractBase, &ProduceFixtureComponent<ConcreteB>);
    RegisterFixtureComponentType(manager, NeedsAbstract, "FixtureNeedsAbstract", 910008, ClassType::Component,
        &ProduceFixtureComponent<NeedsAbstract>);
    RegisterFixtureComponentType(manager, Multi, "FixtureMulti", 910009, ClassType::Component, &ProduceFixtureComponent<Multi>);
    TypeRegistration bundle;
    bundle.image.base = &ClassType::NamedObject;
    bundle.image.factory = &ProduceFixtureAsset<AssetBundle>;
    bundle.image.className = "AssetBundle";
    bundle.image.persistentTypeID = 142;
    bundle.liveRecord = &AssetBundle;
    manager.RegisterType(bundle);
    // Requirements are declared one step at a time. Adding A leads to B only directly, and to C
    // through B's own entry.
    manager.RegisterRequiredComponent(&A, &B);
    manager.RegisterRequiredComponent(&B, &C);
    manager.RegisterRequiredComponent(&C, &NeverRegistered);
    manager.RegisterRequiredComponent(&NeedsAbstract, &AbstractBase);
    manager.RegisterMultipleInstanceComponent(&Multi);
}

// The object model of the game-object fixture plus the classes these tests use, the fake
// scripting layer and the deletion thread. Everything still alive is deleted at the end.
class LifecycleFixture : public ObjectModelTest::ObjectModelFixture
{
public:
    // The helpers above, for the test bodies.
    using FixtureComponent = LifecycleTest::FixtureComponent;
    using FakeScriptBehaviour = LifecycleTest::FakeScriptBehaviour;
    using FixtureAsset = LifecycleTest::FixtureAsset;
    using FakeClass = LifecycleTest::FakeClass;
    // Forwards by hand, since a using declaration in a class cannot bring in a free function.
    static ScriptingClassPtr ClassPtr(FakeClass* klass) { return LifecycleTest::ClassPtr(klass); }

    void SetUp() override
    {
// Expands to one factory binding for each class named, and is undefined again right after the
// list.
#define LIFECYCLE_BIND_COMPONENT(Class) Bind(ClassType::Class, &ProduceFixtureComponent<ClassType::Class>);
        LIFECYCLE_BIND_COMPONENT(MeshRenderer)
        LIFECYCLE_BIND_COMPONENT(SpriteRenderer)
        LIFECYCLE_BIND_COMPONENT(TextMesh)
        LIFECYCLE_BIND_COMPONENT(Rigidbody)
        LIFECYCLE_BIND_COMPONENT(Rigidbody2D)
        LIFECYCLE_BIND_COMPONENT(BoxCollider)
        LIFECYCLE_BIND_COMPONENT(CapsuleCollider)
        LIFECYCLE_BIND_COMPONENT(Camera)
        LIFECYCLE_BIND_COMPONENT(AudioSource)
#undef LIFECYCLE_BIND_COMPONENT
        Bind(ClassType::MonoBehaviour, &FakeScriptBehaviour::Produce);
        Bind(ClassType::MonoScript, &ProduceFixtureAsset<ClassType::MonoScript>);
        Bind(ClassType::Material, &ProduceFixtureAsset<ClassType::Material>);
        Bind(ClassType::Texture2D, &ProduceFixtureAsset<ClassType::Texture2D>);
        Bind(ClassType::Mesh, &ProduceFixtureAsset<ClassType::Mesh>);
        // Runs after the bindings, so the factories are in place before the base sets up the
        // object model.
        ObjectModelFixture::SetUp();
        // Installs a pointer to a member of this fixture, which is why TearDown must reset it
        // before the fixture goes away.
        SetObjectLifecycleScripting(&scripting);
        BatchDelete::Initialize();
    }
    void TearDown() override
    {
        // Batched deletion is shut down first. What is left is then deleted while the fake
        // scripting is still installed, as destroying scripts may call into it.
        BatchDelete::Cleanup();
        DeleteEverythingLeft();
        SetObjectLifecycleScripting(nullptr);
        ObjectModelFixture::TearDown();
    }
    void RegisterFixtureTypes(TypeManager& manager) override { RegisterRequirementFixtures(manager); }

    static void DeleteEverythingLeft()
    {
        // Collects the objects before deleting them, because deletion removes entries from the map
        // that ForEach walks.
        std::vector<Object*> left;
        GetInstanceIDMap()->ForEach([&left](int32_t, Object* object) { left.push_back(object); });
        for (Object* object : left)
            DeleteObjectInternal(object);
    }
    // Asks by id, so it can be used after the object is gone, when a pointer to it would dangle.
    static bool IsAlive(int32_t instanceID) { return GetInstanceIDMap()->Find(instanceID) != nullptr; }

    // T must be the C++ class that the factory bound to this type really builds:
    // FakeScriptBehaviour for MonoBehaviour, the default for the other component types.
    template <class T = FixtureComponent>
    T* AddFixture(GameObject& go, const TypeRecord& type)
    {
        T* component = Make<T>(type);
        go.AddComponentInternal(component);
        return component;
    }
    FakeScriptBehaviour* AddScript(GameObject& go, FakeClass* klass)
    {
        FakeScriptBehaviour* script = AddFixture<FakeScriptBehaviour>(go, ClassType::MonoBehaviour);
        // Writes the class directly, so onSetClass does not run and scriptID stays 0.
        script->klass = klass;
        return script;
    }
    // Assets are persistent unless the caller passes false. As with AddFixture, T has to match the
    // factory of the type.
    template <class T = FixtureAsset>
    T* MakeAsset(const TypeRecord& type, const char* name, bool persistent = true)
    {
        T* asset = Make<T>(type);
        asset->SetName(name);
        asset->SetIsPersistent(persistent);
        return asset;
    }

    FakeScripting scripting;
};
} // namespace LifecycleTest
