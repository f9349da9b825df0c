// Start and stop of the managed runtime: internal-call registration, the command line and
// folders, the root domain. InitializeRuntime runs once at launch, before the engine core starts;
// CleanupRuntime at shutdown, after the managers are gone. Main thread.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

namespace Scripting
{
inline constexpr const char* kRootDomainName = "MIRRAK Root Domain";
inline constexpr const char* kRuntimeConfiguration = "unused_application_configuration";

// Registers every internal call, hands the command line, the configuration folder and the data
// folder (its "Metadata" holds the metadata file) to the runtime, starts the root domain, sets the
// configuration, and installs the bridge's services. False when the runtime did not start.
bool InitializeRuntime(const char* configDir, const char* dataDir, int argc, const char* const* argv);
// Removes the stack-trace callback from the log and the bridge's services, then stops the runtime.
void CleanupRuntime();
bool IsRuntimeInitialized();

// The runtime entry points start and stop use, in their order; tests replace them to watch.
struct RuntimeEntryPoints
{
    size_t (*registerAllInternalCalls)();
    void (*setCommandLineArguments)(int argc, const char* const* argv, const char* baseDir);
    void (*setConfigDir)(const char* dir);
    void (*setDataDir)(const char* dir);
    bool (*init)(const char* domainName);
    void (*setConfig)(const char* configuration);
    void (*shutdown)();
    // The engine's halves of managed objects go with the engine: their finalizers run at the
    // runtime's stop and not after it, until the runtime starts again.
    void (*finishFinalizers)();
    void (*resumeFinalizers)();
};
RuntimeEntryPoints GetDefaultRuntimeEntryPoints();
// Returns the previous set.
RuntimeEntryPoints SetRuntimeEntryPoints(const RuntimeEntryPoints& entryPoints);
} // namespace Scripting
