/*
 * Keeps a category and an execution order for each runtime type, and answers the serialization
 * layer's questions about script behaviours. The table is a global that initialization creates and
 * cleanup frees; the persistence bridge reads it on each call and uses defaults while there is
 * none. Script behaviours take their order from their script's cache, other objects from the
 * table. Installing the bridge remembers the service it replaces so that uninstalling can put it
 * back.
 */
#include "Runtime/Mono/ScriptOrderTable.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingThreads.h"

namespace ScriptOrderTableDetail
{
ScriptOrderTable* g_ScriptOrderTable = nullptr;
IPersistentScripting* g_PreviousPersistentScripting = nullptr;

MonoBehaviour* AsBehaviour(Object* object)
{
    // Accepts null, so looked-up objects can be passed in unchecked.
    return object != nullptr && object->IsDerivedFrom(&ClassType::MonoBehaviour) ? static_cast<MonoBehaviour*>(object) : nullptr;
}

class BridgePersistentScripting final : public IPersistentScripting
{
public:
    void SetupBehaviourScript(Object& behaviour, int32_t scriptInstanceID, Object* script) override
    {
        MonoBehaviour* target = AsBehaviour(&behaviour);
        // A script not bound yet leaves the binding to the behaviour's own read.
        if (target != nullptr && script != nullptr && script->IsDerivedFrom(&ClassType::MonoScript) &&
            static_cast<MonoScript*>(script)->GetScriptCache() != nullptr)
            target->SetScriptWhileReading(scriptInstanceID);
    }
    void SetupClonedBehaviourScript(Object& clone, Object& source) override
    {
        MonoBehaviour* target = AsBehaviour(&clone);
        MonoBehaviour* from = AsBehaviour(&source);
        // Both sides must be script behaviours; otherwise the clone is left as it is.
        if (target != nullptr && from != nullptr)
            target->TakeScriptFrom(*from);
    }
    void GetScriptInstanceRegion(Object& behaviour, const void*& base, int& size) override
    {
        // Cleared before any check, so each early exit reports an empty region.
        base = nullptr;
        size = 0;
        MonoBehaviour* target = AsBehaviour(&behaviour);
        ScriptingObjectPtr instance = target != nullptr ? target->GetInstance() : nullptr;
        if (instance == nullptr)
            return;
        base = instance;
        size = Scripting::GetClassInstanceSize(target->GetClass());
    }
    bool GetScriptClassName(Object& behaviour, core::string& name) override
    {
        MonoBehaviour* target = AsBehaviour(&behaviour);
        // Asked while a read reports a fault (perhaps on the loading thread): never loads.
        Object* script = target != nullptr ? Object::IDToPointerThreadSafe(target->GetScriptReference(), true) : nullptr;
        // A script that is not in memory gives false and leaves name unchanged.
        if (script == nullptr || !script->IsDerivedFrom(&ClassType::MonoScript))
            return false;
        name = static_cast<MonoScript*>(script)->GetScriptClassName();
        return true;
    }
    int GetExecutionOrder(Object& object) override
    {
        ScriptOrderTable* table = g_ScriptOrderTable;
        return table != nullptr ? table->GetExecutionOrder(object.GetInstanceID()) : 0;
    }
    int GetIntegrationQueueOverride(const TypeRecord* type) override
    {
        ScriptOrderTable* table = g_ScriptOrderTable;
        return table != nullptr ? table->GetCategory(type) : kNoQueueOverride;
    }
    // The bridge's own per-thread serialization context, so that one pointer is cleared around
    // engine callbacks whichever of the bridge's answers is installed.
    void* GetThreadLocalPointer() override { return Scripting::GetThreadSerializationContext(); }
    void SetThreadLocalPointer(void* pointer) override { Scripting::SetThreadSerializationContext(pointer); }
};

BridgePersistentScripting g_BridgePersistentScripting;
} // namespace ScriptOrderTableDetail

// Sizes the table from the runtime types known at this moment. A type with an index beyond that
// count has no entry, and lookups for it return the defaults.
ScriptOrderTable* ScriptOrderTable::Create()
{
    ScriptOrderTable* table = ONDREL_NEW(ScriptOrderTable, kMemScriptManager)();
    const RuntimeTypeTable& types = GetTypeManager()->GetRuntimeTypeTable();
    table->m_Count = types.count;
    // Room for at least one entry is allocated, so a count of 0 does not ask for zero bytes.
    table->m_Entries = static_cast<Entry*>(ONDREL_MALLOC_ALIGNED(kMemScriptManager, sizeof(Entry) * (types.count > 0 ? types.count : 1), 8));
    // The allocation is raw memory, so each entry has to be given its default values before
    // anything reads it.
    for (uint32_t i = 0; i < types.count; ++i)
        table->m_Entries[i] = Entry();
    return table;
}

void ScriptOrderTable::Destroy(ScriptOrderTable* table)
{
    if (table == nullptr)
        return;
    // The entries go first, because they are reached through the table. Both are freed under the
    // label they were allocated with.
    ONDREL_FREE(kMemScriptManager, table->m_Entries);
    ONDREL_DELETE(table, kMemScriptManager);
}

// The pointer leads into the table's own array: writing through it changes the table, and it is
// valid only until Destroy.
ScriptOrderTable::Entry* ScriptOrderTable::GetEntry(const TypeRecord* type)
{
    if (type == nullptr || type->runtimeTypeIndex >= m_Count)
        return nullptr;
    return &m_Entries[type->runtimeTypeIndex];
}

int32_t ScriptOrderTable::GetCategory(const TypeRecord* type) const
{
    // Indexes run from 0 to m_Count - 1: with 10 entries, index 9 is found and index 10 gives
    // kNoCategory.
    if (type == nullptr || type->runtimeTypeIndex >= m_Count)
        return kNoCategory;
    return m_Entries[type->runtimeTypeIndex].category;
}

int32_t ScriptOrderTable::GetExecutionOrder(int32_t instanceID) const
{
    return GetExecutionOrder(instanceID, nullptr);
}

// The type parameter is only a fallback for an ID that finds no object; an object that is found
// uses its own type.
int32_t ScriptOrderTable::GetExecutionOrder(int32_t instanceID, const TypeRecord* type) const
{
    Object* object = Object::IDToPointer(instanceID);
    // A behaviour never falls through to the table: without a script cache its order is 0.
    if (MonoBehaviour* behaviour = ScriptOrderTableDetail::AsBehaviour(object))
        return behaviour->GetScriptCache() != nullptr ? behaviour->GetScriptCache()->GetExecutionOrder() : 0;
    const TypeRecord* entryType = object != nullptr ? object->GetType() : type;
    if (entryType == nullptr || entryType->runtimeTypeIndex >= m_Count)
        return 0;
    return m_Entries[entryType->runtimeTypeIndex].executionOrder;
}

ScriptOrderTable* GetScriptOrderTable()
{
    return ScriptOrderTableDetail::g_ScriptOrderTable;
}

void InitializeScriptOrderTable()
{
    // A second call keeps the existing table with the values already set in it.
    if (ScriptOrderTableDetail::g_ScriptOrderTable == nullptr)
        ScriptOrderTableDetail::g_ScriptOrderTable = ScriptOrderTable::Create();
}

void CleanupScriptOrderTable()
{
    ScriptOrderTable::Destroy(ScriptOrderTableDetail::g_ScriptOrderTable);
    // Lets a later initialization build a new table, and makes the bridge answer with defaults
    // until then.
    ScriptOrderTableDetail::g_ScriptOrderTable = nullptr;
}

void InstallScriptingPersistence()
{
    using namespace ScriptOrderTableDetail;
    // Installing twice would record the bridge as its own predecessor, and uninstalling would then
    // put the bridge back.
    if (&GetPersistentScripting() == &g_BridgePersistentScripting)
        return;
    g_PreviousPersistentScripting = SetPersistentScripting(&g_BridgePersistentScripting);
}

void UninstallScriptingPersistence()
{
    using namespace ScriptOrderTableDetail;
    // If another service is in use by now, it is left in place.
    if (&GetPersistentScripting() != &g_BridgePersistentScripting)
        return;
    // Whatever was installed before (the runtime's services) answers again.
    SetPersistentScripting(g_PreviousPersistentScripting);
    g_PreviousPersistentScripting = nullptr;
}

bool IsScriptingPersistenceInstalled()
{
    return &GetPersistentScripting() == &ScriptOrderTableDetail::g_BridgePersistentScripting;
}
