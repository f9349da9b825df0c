/*
 * Brings up the managed runtime over a temporary data folder and builds a fresh object model with
 * a script manager on top of it for each ScriptingWorld. The runtime and the folder are shared by
 * the whole program, while the object model is torn down and rebuilt per world, so two worlds must
 * not overlap. Log capture and fake internal calls hook into global registries and undo that in
 * their destructors.
 */
#include "Tests/Support/ScriptingTestHarness.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/MetadataFile.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingThreads.h"

namespace ScriptingTestHarness
{
namespace
{
// Empty until the folder has been made; WriteMetadata also uses that as its "already done" test.
std::string g_DataFolder;

// Runs at program exit. The error_code overload keeps a failed removal from throwing there.
void RemoveDataFolder()
{
    std::error_code ec;
    if (!g_DataFolder.empty())
        std::filesystem::remove_all(g_DataFolder, ec);
}

bool WriteMetadata()
{
    if (!g_DataFolder.empty())
        return true;
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/bridge-tests-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return false;
    g_DataFolder = pattern;
    std::atexit(&RemoveDataFolder);
    mr::GcHeap::Initialize();
    return mr::WriteMetadataFile(g_DataFolder + "/" + mr::kMetadataFolderName + "/" + mr::kMetadataFileName, CompiledAssemblyNames());
}
} // namespace

std::vector<std::string> CompiledAssemblyNames()
{
    // Runs before the registry is read, so the list below reflects what the descriptions leave
    // there.
    mr::RunPendingDescriptions();
    std::vector<std::string> names;
    for (mr::ManagedImage* image : mr::ClassRegistry::Get().Images())
        if (!image->m_Classes.empty() || image->m_Declared)
            names.push_back(image->m_Name);
    // Moves the core library to the front and keeps the others in registry order: {A, core, B}
    // becomes {core, A, B}.
    std::stable_partition(names.begin(), names.end(), [](const std::string& n) { return n == mr::kCorlibImageName; });
    return names;
}

bool EnsureRuntime()
{
    // Both must hold: a domain alone does not count as started. After a stop, the code below
    // starts the runtime again over the same folder.
    if (mirrak_domain_get() != nullptr && Scripting::IsRuntimeInitialized())
        return true;
    if (!WriteMetadata())
        return false;
    Scripting::SetMainThreadForScripting();
    const char* arguments[] = {""};
    return Scripting::InitializeRuntime(g_DataFolder.c_str(), g_DataFolder.c_str(), 1, arguments);
}

const std::string& DataFolder()
{
    return g_DataFolder;
}

std::vector<std::string> DefaultAssemblies()
{
    return {"OndrelEngine.dll", "OndrelEngine.CoreModule.dll", "BridgeFixture.dll", "OndrelEngine.FixtureModule.dll", "Managed/Foo.dll"};
}

// The steps depend on their order: the old object model goes before a new one is set up, the
// test's own types are registered before InitializeAllTypes, and the manager is produced only once
// the types exist. With `load` false the manager has its assembly names but AfterLoad is not run.
ScriptingWorld::ScriptingWorld(std::vector<std::string> assemblies, const std::function<void(TypeManager&)>& registerTypes, bool load)
{
    EnsureRuntime();
    CleanupObjectClass();
    InitializeObjectClass();
    RegisterAllClasses(*GetTypeManager());
    if (registerTypes)
        registerTypes(*GetTypeManager());
    GetTypeManager()->InitializeAllTypes();
    ClearGameManagerTable();
    m_Manager = static_cast<MonoManager*>(Object::Produce(&ClassType::MonoManager, &ClassType::MonoManager, 0, kMemManager, kCreateObjectDefault));
    std::vector<core::string> names;
    for (const std::string& name : assemblies)
        names.emplace_back(name.c_str());
    // Kept so the destructor can look the manager up by ID without touching a pointer that may be
    // stale.
    m_ManagerID = m_Manager->GetInstanceID();
    // Marked before the assemblies load, so that caches filled from here on are the ones forgotten
    // at the end.
    m_ClassCaches = Scripting::MarkClassCaches();
    m_Manager->SetAssemblyNames(std::move(names));
    if (load)
        m_Manager->AfterLoad(0);
}

ScriptingWorld::~ScriptingWorld()
{
    // Gone already when a test released every object.
    if (Object::IDToPointer(m_ManagerID) == m_Manager)
        DeleteObjectInternal(m_Manager);
    // Caches its scripts filled go with its assemblies; a later world fills its own on first use.
    Scripting::ForgetClassCachesSince(m_ClassCaches);
    ClearGameManagerTable();
    CleanupObjectClass();
}

LogEntryCapture::LogEntryCapture()
{
    EngineCallbackLists::Get().logMessage.Register(&LogEntryCapture::OnEntry, this);
}

LogEntryCapture::~LogEntryCapture()
{
    EngineCallbackLists::Get().logMessage.Unregister(&LogEntryCapture::OnEntry, this);
}

// The strings are copied before the lock is taken, so it is held only for the append, and a stored
// entry does not depend on the LogEntry outliving the callback.
void LogEntryCapture::OnEntry(const void* self, const LogEntry& entry, LogType type, bool)
{
    LogEntryCapture* capture = const_cast<LogEntryCapture*>(static_cast<const LogEntryCapture*>(self));
    Entry e;
    e.message = entry.message;
    e.stackTrace = entry.stackTrace.c_str();
    e.fullStackTrace = entry.fullStackTrace.c_str();
    e.file = entry.file.c_str();
    e.mode = entry.mode;
    e.instanceID = entry.instanceID;
    e.line = entry.line;
    e.type = type;
    std::lock_guard lock(capture->m_Mutex);
    capture->m_Entries.push_back(std::move(e));
}

// Returns a copy made under the lock, so the caller can walk it while other threads keep logging.
std::vector<LogEntryCapture::Entry> LogEntryCapture::Entries()
{
    std::lock_guard lock(m_Mutex);
    return m_Entries;
}

// Counts entries, not occurrences: a message holding the text twice counts once. An empty text
// matches every entry.
size_t LogEntryCapture::Count(const std::string& text)
{
    std::lock_guard lock(m_Mutex);
    return static_cast<size_t>(std::count_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.message.find(text) != std::string::npos; }));
}

void LogEntryCapture::Clear()
{
    std::lock_guard lock(m_Mutex);
    m_Entries.clear();
}

void* RegisteredInternalCall(const char* name)
{
    const mr::InternalCallRegistry& registry = mr::InternalCallRegistry::Global();
    const mr::InternalCallTarget* target = registry.ResolveTarget(name, registry.ResolveShape(name));
    return target != nullptr ? target->m_Function : nullptr;
}

// Must run before the fake is registered, or it would save the fake itself. A missing shape is
// stored as an empty string, which the destructor turns back into null.
void FakeInternalCall::Save()
{
    const mr::InternalCallRegistry& registry = mr::InternalCallRegistry::Global();
    m_HadName = registry.Contains(m_Name.c_str());
    const char* shape = registry.ResolveShape(m_Name.c_str());
    m_PreviousShape = shape != nullptr ? shape : "";
    if (const mr::InternalCallTarget* previous = registry.ResolveTarget(m_Name.c_str(), shape))
        m_Previous = *previous;
}

// Puts back what Save found, so fakes of one name must end in reverse order of their creation.
FakeInternalCall::~FakeInternalCall()
{
    if (!m_HadName)
        mr::InternalCallRegistry::Global().Remove(m_Name.c_str());
    else
        mr::InternalCallRegistry::Global().Add(m_Name.c_str(), m_Previous.m_Function, m_PreviousShape.empty() ? nullptr : m_PreviousShape.c_str(),
                                         m_Previous.m_Invoker);
    mr::testing::ResetBindingSlots();
}
} // namespace ScriptingTestHarness
