// The script side of loading and cloning: the table of per-type integration categories and
// execution orders, and the bridge's answers to the persistent manager's scripting questions
// (script set-up of loaded and cloned behaviours, instance regions, class names, orders, the
// per-thread pointer). The table is made at engine start and freed at shutdown (main thread);
// lookups come from the loading thread too, while nothing writes the table.
#pragma once

#include <cstdint>

#include "Runtime/Serialize/PersistentScripting.h"

class ScriptOrderTable
{
public:
    // A category no type has set.
    static constexpr int32_t kNoCategory = IPersistentScripting::kNoQueueOverride;

    struct Entry
    {
        int32_t category = kNoCategory;
        int32_t executionOrder = 0;
    };

    // One entry per registered engine type.
    static ScriptOrderTable* Create();
    static void Destroy(ScriptOrderTable* table);

    // Null for a type outside the table.
    Entry* GetEntry(const TypeRecord* type);
    // A live script component answers its cache's order (0 without one); other objects their type's.
    int32_t GetExecutionOrder(int32_t instanceID) const;
    // The same, with `type`'s entry for objects that are not live.
    int32_t GetExecutionOrder(int32_t instanceID, const TypeRecord* type) const;
    bool CompareExecutionOrder(int32_t a, int32_t b) const { return GetExecutionOrder(a) < GetExecutionOrder(b); }
    int32_t GetCategory(const TypeRecord* type) const;

private:
    ScriptOrderTable() = default;
    uint32_t m_Count = 0;
    Entry* m_Entries = nullptr;
};

// The table made at start-up, or null.
ScriptOrderTable* GetScriptOrderTable();
void InitializeScriptOrderTable();
void CleanupScriptOrderTable();

// Installs (and removes) the bridge's answers to the persistent manager. Removing them restores
// what answered before (the runtime's services, or the default).
void InstallScriptingPersistence();
void UninstallScriptingPersistence();
bool IsScriptingPersistenceInstalled();
