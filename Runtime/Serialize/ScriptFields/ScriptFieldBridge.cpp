/*
 * Keeps one process-wide table of function pointers through which script-field serialization
 * reaches engine objects, their managed wrappers and the script manager. The table starts out with
 * the default functions; the setter replaces it whole and hands back the former one. Readers get a
 * reference to that single table, so a replacement also shows through references they already
 * hold. No lock is taken on either side, so a replacement must not overlap with a transfer or a
 * build.
 */
#include "Runtime/Serialize/ScriptFields/ScriptFieldBridge.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/ScriptFieldTransfers.h"

namespace
{
ScriptingObjectPtr ScriptFieldBridgeThreadedWrapper(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointerThreadSafe(instanceID, true);
    if (object == nullptr)
    {
        // Reached only when the live lookup found nothing. Without a manager the object stays null
        // and is passed on as null.
        if (PersistentManager* manager = GetPersistentManagerPtr())
            object = manager->GetOrCreateObjectThreaded(instanceID);
    }
    return Scripting::GetOrCreateWrapperForObject(object);
}

ScriptingObjectPtr ScriptFieldBridgeLiveWrapper(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return Scripting::GetOrCreateWrapperForObject(Object::IDToPointerThreadSafe(instanceID, true));
}

bool ScriptFieldBridgeIsLoadedScriptImage(ScriptingImagePtr image)
{
    MonoManager* manager = GetMonoManagerPtr();
    // The order of the tests matters: the manager is asked for an index only once image and
    // manager are known to be non-null. An index of -1 counts as not loaded.
    return image != nullptr && manager != nullptr && manager->GetAssemblyIndexFromImage(image) != -1;
}

int32_t ScriptFieldBridgeScriptAsset(ScriptingClassPtr klass)
{
    Object* script = FindScriptAssetForClass(klass);
    return script != nullptr ? script->GetInstanceID() : 0;
}

ScriptFieldBridge g_ScriptFieldBridge = GetDefaultScriptFieldBridge();
} // namespace

ScriptFieldBridge GetDefaultScriptFieldBridge()
{
    ScriptFieldBridge bridge;
    bridge.getInstanceIDFromWrapper = &Scripting::GetInstanceIDFromWrapper;
    bridge.getWrapperForInstanceID = &Scripting::GetWrapperForInstanceID;
    bridge.getWrapperForInstanceIDThreaded = &ScriptFieldBridgeThreadedWrapper;
    bridge.getLiveWrapperForInstanceID = &ScriptFieldBridgeLiveWrapper;
    bridge.isLoadedScriptImage = &ScriptFieldBridgeIsLoadedScriptImage;
    bridge.getScriptAssetInstanceID = &ScriptFieldBridgeScriptAsset;
    return bridge;
}

const ScriptFieldBridge& GetScriptFieldBridge()
{
    return g_ScriptFieldBridge;
}

ScriptFieldBridge SetScriptFieldBridge(const ScriptFieldBridge& bridge)
{
    // Copied before the assignment, which overwrites the shared table in place.
    const ScriptFieldBridge previous = g_ScriptFieldBridge;
    g_ScriptFieldBridge = bridge;
    return previous;
}
