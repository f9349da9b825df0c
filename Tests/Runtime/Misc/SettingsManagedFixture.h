#pragma once
// Managed fixture classes of the test assembly "SettingsFixture.dll" for the resource and
// initialise-on-load tests, the runtime started for them, and a scripting invoker that gives
// engine objects wrappers of fixture classes.
#include <map>
#include <string>
#include <vector>

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

class Object;
struct TypeRecord;

namespace SettingsFixtureNs
{
inline constexpr const char* kSettingsFixtureAssembly = "SettingsFixture.dll";

// What the initialise-on-load fixture methods did, in call order.
std::vector<std::string>& InitializeOnLoadCalls();

class InitProbe : public mr::Object
{
    MR_CLASS(InitProbe, mr::Object)
public:
    static void First();
    static void Second();
    static void Throws();
    static void TakesInt(int32_t value);
};

// Finds First through its parent.
class DerivedProbe : public InitProbe
{
    MR_CLASS(DerivedProbe, InitProbe)
public:
    static void Own();
};

// Wrapper classes of engine objects: a base, and one per engine class the tests load.
class FixtureEngineObject : public mr::Object
{
    MR_CLASS(FixtureEngineObject, mr::Object)
public:
    int32_t instanceID;
};
class FixtureTexture : public FixtureEngineObject
{
    MR_CLASS(FixtureTexture, FixtureEngineObject)
};
class FixtureMaterial : public FixtureEngineObject
{
    MR_CLASS(FixtureMaterial, FixtureEngineObject)
};
class FixtureGameObject : public FixtureEngineObject
{
    MR_CLASS(FixtureGameObject, FixtureEngineObject)
};
class FixtureComponent : public FixtureEngineObject
{
    MR_CLASS(FixtureComponent, FixtureEngineObject)
};
class FixtureFont : public FixtureEngineObject
{
    MR_CLASS(FixtureFont, FixtureEngineObject)
};
} // namespace SettingsFixtureNs

// Starts the managed runtime over a metadata file that lists every compiled-in assembly (so
// that other tests' fixture assemblies stay openable); false when it cannot start.
bool StartManagedRuntimeForSettingsTests();

// The System.Type object of a managed class.
mr::Object* SystemTypeOf(mr::ManagedClass* klass);

// Gives engine objects wrappers: the fixture class mapped to the object's engine class, one
// wrapper per object kept alive for the invoker's lifetime. Installs itself while it lives.
class FixtureScriptingInvoker : public Scripting::IScriptingInvoker
{
public:
    FixtureScriptingInvoker();
    ~FixtureScriptingInvoker() override;
    void Map(const TypeRecord* engineType, mr::ManagedClass* klass) { m_Classes[engineType] = klass; }
    // The engine type a fixture class stands for (the resource hooks' type lookup).
    const TypeRecord* NativeTypeOf(mr::ManagedClass* klass) const;

    ScriptingObjectPtr GetOrCreateWrapper(Object* object) override;
    ScriptingObjectPtr InvokeStatic(ScriptingMethodPtr, const ScriptingObjectPtr*, int, ScriptingObjectPtr*) override { return nullptr; }
    ScriptingObjectPtr InvokeInstance(ScriptingMethodPtr, ScriptingObjectPtr, const ScriptingObjectPtr*, int, ScriptingObjectPtr*) override
    {
        return nullptr;
    }

private:
    std::map<const TypeRecord*, mr::ManagedClass*> m_Classes;
    std::map<int32_t, uint32_t> m_Wrappers; // instance id -> strong handle
    Scripting::IScriptingInvoker* m_Previous;
};
