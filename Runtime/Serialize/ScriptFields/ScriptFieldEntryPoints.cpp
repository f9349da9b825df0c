/*
 * Runs the serializable fields of one script instance through a transfer by executing a compiled
 * command list. Each transfer class gets a template instance that erases its type to void* and
 * passes a fixed key on to one common function. That function prefers the list held by the script
 * cache and otherwise compiles one that lives only for the call. The function pointers reach their
 * callers through a shared table, filled during static initialisation.
 */
#include "Runtime/Serialize/ScriptFields/ScriptFieldEntryPoints.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/ScriptFieldTransfers.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldCommands.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldHandlerTable.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

namespace ScriptFieldEntryPointsDetail
{
// One entry per transfer kind, with the kind's command key (7 is only ever run for references).
template <class TransferFunction, uint16_t kKey>
void TransferScriptFieldsOfKind(TransferFunction& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    TransferScriptFieldsWithKey(&transfer, ScriptFieldCommandKey::FromValue(kKey), instance, klass, cache);
}

// The comma expression exists for its side effect: initialising this constant runs the
// installation.
const bool s_ScriptFieldEntryPointsInstalled = (InstallScriptFieldEntryPoints(), true);
} // namespace ScriptFieldEntryPointsDetail

void TransferScriptFieldsWithKey(void* transfer, ScriptFieldCommandKey key, ScriptingObjectPtr instance, ScriptingClassPtr klass,
    MonoScriptCache* cache)
{
    // A null class (a script without a cache) has nothing to run. Without an instance the kinds
    // still walk the class (a type tree is the same with or without one).
    if (klass == nullptr)
        return;
    // Marked as an object, so a field's address is base plus field offset and the -1 is never
    // used.
    const ScriptFieldInstance top{true, instance, klass, -1};
    bool warningIssued = false;
    if (const ScriptFieldCommandList* list = GetCachedScriptFieldCommands(cache, key, warningIssued))
    {
        ExecuteScriptFieldCommands(list->commands.begin(), list->commands.end(), top, transfer);
        return;
    }
    // Reached without a cache, or when the cached set has no list for the key. For a kind without
    // a table the build below returns false and nothing runs.
    ScriptFieldCommandList temporary;
    if (BuildScriptFieldCommandList(klass, key, temporary, warningIssued))
        ExecuteScriptFieldCommands(temporary.commands.begin(), temporary.commands.end(), top, transfer);
}

void InstallScriptFieldEntryPoints()
{
    ScriptFieldTransferTable& table = GetScriptFieldTransferTable();
    using namespace ScriptFieldEntryPointsDetail;
    // The template arguments pair a transfer class with its key and must agree, because handlers
    // cast the void* back without a check.
    table.write = &TransferScriptFieldsOfKind<BinaryWriteTransfer, kScriptFieldBinaryWrite>;
    table.read = &TransferScriptFieldsOfKind<BinaryReadTransfer, kScriptFieldBinaryRead>;
    table.remap = &TransferScriptFieldsOfKind<ReferenceRemapTransfer, kReferenceRemapCommandKey>;
    table.typeTree = &TransferScriptFieldsOfKind<TypeTreeBuildTransfer, kScriptFieldTypeTreeBuild>;
    table.checkedRead = &TransferScriptFieldsOfKind<TypeTreeCheckedReadTransfer, kScriptFieldTypeTreeCheckedRead>;
    table.freeCommandSet = &FreeScriptFieldCommandSetNow;
    SetCreateScriptFieldHandlerTablesHook(&CreateScriptFieldHandlerTablesFromBridge);
}
