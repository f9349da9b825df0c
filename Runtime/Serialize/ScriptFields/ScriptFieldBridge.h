// What script-field serialization asks of the scripting bridge: engine-object wrappers and their
// instance ids, the wrapper lookup of threaded loading, whether an image is one of the loaded
// script assemblies, and the script asset of a class (named in the depth warning). The default
// answers go through the bridge; a test may install its own and restore the previous one. The
// functions are called on the thread of the transfer or of the command-set build.
#pragma once

#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

struct ScriptFieldBridge
{
    // 0 for null or a wrapper without an engine object.
    int32_t (*getInstanceIDFromWrapper)(ScriptingObjectPtr wrapper);
    // The wrapper of the object with the id, loading it when needed; null for 0 or unknown ids.
    ScriptingObjectPtr (*getWrapperForInstanceID)(int32_t instanceID);
    // The same for threaded loading: the object map searched under its lock, then the persistent
    // manager's threaded lookup; never loads on the main thread's behalf.
    ScriptingObjectPtr (*getWrapperForInstanceIDThreaded)(int32_t instanceID);
    // The wrapper of the object with the id only when that object is live; never loads.
    ScriptingObjectPtr (*getLiveWrapperForInstanceID)(int32_t instanceID);
    bool (*isLoadedScriptImage)(ScriptingImagePtr image);
    // The instance id of the script asset registered for the class, 0 when none. Main thread.
    int32_t (*getScriptAssetInstanceID)(ScriptingClassPtr klass);
};

const ScriptFieldBridge& GetScriptFieldBridge();
// Installs a bridge; returns the previous one.
ScriptFieldBridge SetScriptFieldBridge(const ScriptFieldBridge& bridge);
// The answers through the scripting bridge, the object model and the script manager.
ScriptFieldBridge GetDefaultScriptFieldBridge();
