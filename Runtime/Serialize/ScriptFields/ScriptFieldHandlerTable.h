// The per-kind handler tables of script-field serialization and their registry, and the registry
// of extra command-list builders. Tables are made once the script assemblies are loaded (main
// thread) and only read afterwards, from any thread.
#pragma once

#include "Runtime/Serialize/ScriptFields/ScriptFieldTypes.h"

struct ScriptFieldCommandSet;

// Builds and registers the tables of kinds 1, 2, 3, 6, 7, 5, in that order, from the classes of
// GetScriptFieldClasses(); tables already registered under those ids are freed first.
void CreateScriptFieldHandlerTables();
// Fills the classes from the bridge, then CreateScriptFieldHandlerTables: what the script
// manager runs once its assemblies are loaded.
void CreateScriptFieldHandlerTablesFromBridge();
// Frees every registered table and empties the registry.
void DestroyScriptFieldHandlerTables();

// A new cleared table (label Serialization, 16-byte alignment), and its release.
ScriptFieldHandlerTable* NewScriptFieldHandlerTable();
void DeleteScriptFieldHandlerTable(ScriptFieldHandlerTable* table);

// Stores the table under the kind id, growing the registry; the registry then owns it (a table
// it held under the id before is freed).
void RegisterScriptFieldHandlerTable(int kind, ScriptFieldHandlerTable* table);
// The table of the key's kind, or null.
ScriptFieldHandlerTable* GetScriptFieldHandlerTable(ScriptFieldCommandKey key);

void ClearScriptFieldTypeHandlers(ScriptFieldHandlerTable& table);
// Appends a copy; a record without a class is left out (it could match nothing).
void AddScriptFieldTypeHandler(ScriptFieldHandlerTable& table, const ScriptFieldTypeHandler& record);

// The 31 supported types and, with the GUI module present, the style class, in table order, for
// the kind's set-up to attach its callbacks to: for each, its class and meta flags. Whether a
// record holds references is true only for the style.
struct ScriptFieldTypeRow
{
    ScriptingClassPtr typeClass;
    uint32_t metaFlags;
    bool holdsReferences;
};
// Number of rows written (31 or 32).
int GetScriptFieldTypeRows(ScriptFieldTypeRow (&rows)[32]);

// Extra builders run after the built-in keys when a set is built: (class, set, warning flag).
using ScriptFieldCommandBuilder = void (*)(ScriptingClassPtr klass, ScriptFieldCommandSet& set, bool& warningIssued);
// True when the registry changed.
bool RegisterScriptFieldCommandBuilder(ScriptFieldCommandBuilder builder);
bool UnregisterScriptFieldCommandBuilder(ScriptFieldCommandBuilder builder);
// The builders in registration order; count written to *count.
const ScriptFieldCommandBuilder* GetScriptFieldCommandBuilders(int* count);

// The kinds' set-up functions (one file each).
void SetupBinaryReadHandlerTable(ScriptFieldHandlerTable& table);
void SetupSwappedBinaryReadHandlerTable(ScriptFieldHandlerTable& table);
void SetupBinaryWriteHandlerTable(ScriptFieldHandlerTable& table);
void SetupTypeTreeBuildHandlerTable(ScriptFieldHandlerTable& table);
void SetupReferenceRemapHandlerTable(ScriptFieldHandlerTable& table);
void SetupTypeTreeCheckedReadHandlerTable(ScriptFieldHandlerTable& table);
// The JSON kinds 9 and 8, made by the JSON module once the assemblies are loaded.
void SetupJsonReadHandlerTable(ScriptFieldHandlerTable& table);
void SetupJsonWriteHandlerTable(ScriptFieldHandlerTable& table);
