// Shared by the tests and benchmarks of the scripting bridge: the managed runtime started for
// the program, a fresh object model with a loaded script manager, captured log entries and fake
// internal calls. Main thread.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

class TypeManager;

namespace ScriptingTestHarness
{
// Starts the managed runtime (again, when a test stopped it) over a temporary data folder whose
// metadata file lists every compiled-in assembly. False when it does not start.
bool EnsureRuntime();
const std::string& DataFolder();
// The names of the compiled-in assemblies, the core library first.
std::vector<std::string> CompiledAssemblyNames();

// The facade, the core module, then the fixture assemblies ("Managed/Foo.dll" with a folder).
std::vector<std::string> DefaultAssemblies();

// A fresh object model (the engine's classes, then what `registerTypes` adds) and a script
// manager listing `assemblies`, loaded as at start-up. The destructor deletes the manager and
// the object model.
class ScriptingWorld
{
public:
    explicit ScriptingWorld(std::vector<std::string> assemblies = DefaultAssemblies(),
        const std::function<void(TypeManager&)>& registerTypes = {}, bool load = true);
    ~ScriptingWorld();
    ScriptingWorld(const ScriptingWorld&) = delete;
    ScriptingWorld& operator=(const ScriptingWorld&) = delete;

    MonoManager& Manager() { return *m_Manager; }

private:
    MonoManager* m_Manager = nullptr;
    int32_t m_ManagerID = 0;
    Scripting::ClassCacheMark m_ClassCaches;
};

// Every log entry made while alive, from any thread.
class LogEntryCapture
{
public:
    struct Entry
    {
        std::string message;
        std::string stackTrace;
        std::string fullStackTrace;
        std::string file;
        int mode = 0;
        int instanceID = 0;
        int line = 0;
        LogType type = LogType_Log;
    };

    LogEntryCapture();
    ~LogEntryCapture();
    LogEntryCapture(const LogEntryCapture&) = delete;
    LogEntryCapture& operator=(const LogEntryCapture&) = delete;

    std::vector<Entry> Entries();
    // Entries whose message contains the text.
    size_t Count(const std::string& text);
    void Clear();

private:
    static void OnEntry(const void* self, const LogEntry& entry, LogType type, bool mainThread);
    std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
};

// A native function under a managed name while alive (typed, so its shape is recorded); the
// name's previous function comes back at the end and bindings that cached either are reset.
// The function registered for an internal call's name now (a test's fake, or the engine's own),
// or null: for fakes that record a call and then hand it on to the engine.
void* RegisteredInternalCall(const char* name);

class FakeInternalCall
{
public:
    template <class F>
    FakeInternalCall(const char* name, F function) : m_Name(name)
    {
        Save();
        Scripting::RegisterInternalCall(name, function);
        // A binding that already ran holds the native it resolved then: forget it, so the
        // fake answers from the first call.
        mr::testing::ResetBindingSlots();
    }
    ~FakeInternalCall();
    FakeInternalCall(const FakeInternalCall&) = delete;
    FakeInternalCall& operator=(const FakeInternalCall&) = delete;

private:
    void Save();
    std::string m_Name;
    // Whether the exact name was registered before: a fake of "X()" over a native registered as
    // "X" adds a key of its own, which must go again, or it would shadow a later fake of "X".
    bool m_HadName = false;
    mr::InternalCallTarget m_Previous;
    std::string m_PreviousShape;
};
} // namespace ScriptingTestHarness
