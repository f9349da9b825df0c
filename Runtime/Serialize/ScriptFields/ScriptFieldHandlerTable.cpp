/*
 * Keeps two process-wide registries: handler tables indexed by transfer kind, and extra
 * command-list builders in registration order. Table creation first fills the script classes, then
 * sets up each native kind's table and hands it to the registry, which owns it from then on.
 * Set-up functions take their rows from here and append type records built from them. Both
 * registries are emptied by a registered runtime cleanup. Nothing here locks, so changes must not
 * overlap with reads.
 */
#include "Runtime/Serialize/ScriptFields/ScriptFieldHandlerTable.h"

#include "Runtime/Interfaces/IIMGUI.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldClasses.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace ScriptFieldHandlerTableDetail
{
using TableSetup = void (*)(ScriptFieldHandlerTable& table);
struct KindSetup
{
    int kind;
    TableSetup setup;
};
// The native kinds in the order their tables are made.
constexpr KindSetup kKindSetups[] = {
    {kScriptFieldBinaryRead, &SetupBinaryReadHandlerTable},
    {kScriptFieldSwappedBinaryRead, &SetupSwappedBinaryReadHandlerTable},
    {kScriptFieldBinaryWrite, &SetupBinaryWriteHandlerTable},
    {kScriptFieldTypeTreeBuild, &SetupTypeTreeBuildHandlerTable},
    {kScriptFieldReferenceRemap, &SetupReferenceRemapHandlerTable},
    {kScriptFieldTypeTreeCheckedRead, &SetupTypeTreeCheckedReadHandlerTable},
};

// A function-local static is constructed on first call, so static initialisers in other files can
// register before this file's own statics exist.
dynamic_array<ScriptFieldHandlerTable*>& Tables()
{
    static dynamic_array<ScriptFieldHandlerTable*> tables(kMemSerialization);
    return tables;
}

dynamic_array<ScriptFieldCommandBuilder>& Builders()
{
    static dynamic_array<ScriptFieldCommandBuilder> builders(kMemSerialization);
    return builders;
}

void CleanupScriptFieldRegistries(void*)
{
    DestroyScriptFieldHandlerTables();
    Builders().clear_and_free();
}

RegisterRuntimeInitializeAndCleanup s_ScriptFieldRegistriesRegistration(nullptr, &CleanupScriptFieldRegistries);
} // namespace ScriptFieldHandlerTableDetail

// Pairs with DeleteScriptFieldHandlerTable, which frees under the same memory label. The caller
// owns the result until it is registered.
ScriptFieldHandlerTable* NewScriptFieldHandlerTable()
{
    ScriptFieldHandlerTable* table = ONDREL_NEW_ALIGNED(ScriptFieldHandlerTable, kMemSerialization, 16)();
    table->typeHandlers.set_memory_label(kMemSerialization);
    return table;
}

void DeleteScriptFieldHandlerTable(ScriptFieldHandlerTable* table)
{
    if (table != nullptr)
        ONDREL_DELETE(table, kMemSerialization);
}

void RegisterScriptFieldHandlerTable(int kind, ScriptFieldHandlerTable* table)
{
    // A refused table is not taken over; it still belongs to the caller.
    if (kind < 0)
        return;
    dynamic_array<ScriptFieldHandlerTable*>& tables = ScriptFieldHandlerTableDetail::Tables();
    // Slots skipped by growth become null, which lookups report as no table. Registering kind 6
    // when the size is 4 grows it to 7 and leaves 4 and 5 null.
    if (static_cast<size_t>(kind) >= tables.size())
        tables.resize_initialized(static_cast<size_t>(kind) + 1, nullptr);
    // Registering the same pointer again must not free it, or the slot would dangle. With a
    // different one, pointers to the old table obtained earlier become invalid.
    if (tables[kind] != table)
        DeleteScriptFieldHandlerTable(tables[kind]);
    tables[kind] = table;
}

ScriptFieldHandlerTable* GetScriptFieldHandlerTable(ScriptFieldCommandKey key)
{
    const dynamic_array<ScriptFieldHandlerTable*>& tables = ScriptFieldHandlerTableDetail::Tables();
    // The kind is unsigned, so the upper bound is the only check needed; an empty registry yields
    // null for every key.
    return key.kind < tables.size() ? tables[key.kind] : nullptr;
}

void DestroyScriptFieldHandlerTables()
{
    dynamic_array<ScriptFieldHandlerTable*>& tables = ScriptFieldHandlerTableDetail::Tables();
    for (ScriptFieldHandlerTable* table : tables)
        DeleteScriptFieldHandlerTable(table);
    tables.clear_and_free();
}

void CreateScriptFieldHandlerTables()
{
    for (const ScriptFieldHandlerTableDetail::KindSetup& entry : ScriptFieldHandlerTableDetail::kKindSetups)
    {
        if (entry.setup == nullptr)
            continue;
        ScriptFieldHandlerTable* table = NewScriptFieldHandlerTable();
        ClearScriptFieldTypeHandlers(*table);
        entry.setup(*table);
        // Registered only after set-up, so a lookup never returns a half-filled table from this
        // loop.
        RegisterScriptFieldHandlerTable(entry.kind, table);
    }
}

void CreateScriptFieldHandlerTablesFromBridge()
{
    // Must come first: the set-ups read these classes, and a record whose class is still null is
    // dropped when added.
    FillScriptFieldClassesFromBridge();
    CreateScriptFieldHandlerTables();
}

// Empties only the type records; the kind-wide functions and the nested-class and reference
// handlers keep their values.
void ClearScriptFieldTypeHandlers(ScriptFieldHandlerTable& table)
{
    table.typeHandlers.clear_and_free();
    table.typeHandlers.set_memory_label(kMemSerialization);
}

void AddScriptFieldTypeHandler(ScriptFieldHandlerTable& table, const ScriptFieldTypeHandler& record)
{
    if (record.typeClass != nullptr)
        table.typeHandlers.push_back(record);
}

// Row positions are a contract: set-up code pairs each index with a native type, for example row 1
// with a raw byte and row 15 with a 16-bit number. A class that is null still occupies its row, so
// later rows do not shift. When 31 is returned, row 31 is left as the caller passed it.
int GetScriptFieldTypeRows(ScriptFieldTypeRow (&rows)[32])
{
    const ScriptFieldClasses& c = GetScriptFieldClasses();
    const ScriptingClassPtr classes[31] = {c.int32, c.boolean, c.single, c.string, c.vector3, c.vector3Int, c.vector2, c.vector2Int, c.quaternion,
        c.color, c.bounds, c.boundsInt, c.byteType, c.int16, c.int64, c.charType, c.vector4, c.rect, c.rectInt, c.matrix4x4, c.color32,
        c.layerMask, c.propertyName, c.animationCurve, c.gradient, c.rectOffset, c.sByte, c.uInt16, c.uInt32, c.uInt64, c.doubleType};
    for (int i = 0; i < 31; ++i)
        rows[i] = ScriptFieldTypeRow{classes[i], 0, false};
    rows[1].metaFlags = kScriptFieldBoolMetaFlag;
    rows[15].metaFlags = kScriptFieldCharMetaFlag;
    // Without the GUI module, or without its managed style class, no field is a style.
    IIMGUI* imgui = GetIIMGUI();
    ScriptingClassPtr styleClass = imgui != nullptr ? imgui->GetGUIStyleClass() : nullptr;
    if (styleClass == nullptr)
        return 31;
    rows[31] = ScriptFieldTypeRow{styleClass, 0, true};
    return 32;
}

bool RegisterScriptFieldCommandBuilder(ScriptFieldCommandBuilder builder)
{
    dynamic_array<ScriptFieldCommandBuilder>& builders = ScriptFieldHandlerTableDetail::Builders();
    if (builder == nullptr)
        return false;
    // Refusing duplicates keeps a builder from running twice per set, and lets removal stop at its
    // first match.
    for (ScriptFieldCommandBuilder existing : builders)
    {
        if (existing == builder)
            return false;
    }
    builders.push_back(builder);
    return true;
}

bool UnregisterScriptFieldCommandBuilder(ScriptFieldCommandBuilder builder)
{
    dynamic_array<ScriptFieldCommandBuilder>& builders = ScriptFieldHandlerTableDetail::Builders();
    for (ScriptFieldCommandBuilder* it = builders.begin(); it != builders.end(); ++it)
    {
        if (*it == builder)
        {
            builders.erase(it);
            // Return at once, since erasing invalidates the iterator and the end of the loop.
            return true;
        }
    }
    return false;
}

// The pointer leads into the registry's own storage and holds only until a builder is registered
// or removed. The count pointer must not be null.
const ScriptFieldCommandBuilder* GetScriptFieldCommandBuilders(int* count)
{
    const dynamic_array<ScriptFieldCommandBuilder>& builders = ScriptFieldHandlerTableDetail::Builders();
    *count = static_cast<int>(builders.size());
    return builders.data();
}
