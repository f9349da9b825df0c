#include "Runtime/Mono/ScriptingRuntime.h"

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace
{
Scripting::RuntimeEntryPoints g_EntryPoints = Scripting::GetDefaultRuntimeEntryPoints();
bool g_ScriptingRuntimeStarted = false;
} // namespace

Scripting::RuntimeEntryPoints Scripting::GetDefaultRuntimeEntryPoints()
{
    return RuntimeEntryPoints{&RegisterAllInternalCalls, &mirrak_set_commandline_arguments, &mirrak_set_config_dir,
        &mirrak_set_data_dir, &mirrak_init, &mirrak_set_config, &mirrak_shutdown, &mirrak_gc_finish_finalizers,
        &mirrak_gc_resume_finalizers};
}

Scripting::RuntimeEntryPoints Scripting::SetRuntimeEntryPoints(const RuntimeEntryPoints& entryPoints)
{
    const RuntimeEntryPoints previous = g_EntryPoints;
    g_EntryPoints = entryPoints;
    return previous;
}

bool Scripting::InitializeRuntime(const char* configDir, const char* dataDir, int argc, const char* const* argv)
{
    g_EntryPoints.registerAllInternalCalls();
    g_EntryPoints.setCommandLineArguments(argc, argv, nullptr);
    g_EntryPoints.setConfigDir(configDir);
    g_EntryPoints.setDataDir(dataDir);
    const bool started = g_EntryPoints.init(kRootDomainName);
    g_EntryPoints.setConfig(kRuntimeConfiguration);
    // A runtime that did not start is reported as such: the launch code prints its message and exits.
    g_ScriptingRuntimeStarted = started;
    if (started)
    {
        g_EntryPoints.resumeFinalizers();
        InstallScriptingServices();
    }
    return started;
}

void Scripting::CleanupRuntime()
{
    // While the services and the engine's objects are still there (the memory they live in is
    // released soon after): a finalizer run later would reach freed memory.
    if (g_ScriptingRuntimeStarted)
    {
        g_EntryPoints.finishFinalizers();
        // The coroutine records whose last holder was a managed handle finalized just now are
        // queued for the main thread's next frame pass, which will not come: free them here.
        Coroutine::DrainManagedReleases();
    }
    SetStackTraceCaptureCallback(nullptr);
    RemoveScriptingServices();
    g_EntryPoints.shutdown();
    g_ScriptingRuntimeStarted = false;
}

bool Scripting::IsRuntimeInitialized()
{
    return g_ScriptingRuntimeStarted;
}
