#include "Runtime/Serialize/ScriptFields/ScriptFieldEntryPoints.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ScriptFieldTransfers.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldCommands.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldHandlerTable.h"

namespace ScriptFieldEntryPointsDetail
{
template <class TransferFunction, uint8_t kKind>
void TransferBinaryScriptFields(TransferFunction& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    TransferScriptFieldsWithKey(&transfer, ScriptFieldCommandKey{kKind, 0}, instance, klass, cache);
}

const bool s_ScriptFieldEntryPointsInstalled = (InstallScriptFieldEntryPoints(), true);
} // namespace ScriptFieldEntryPointsDetail

void TransferScriptFieldsWithKey(void* transfer, ScriptFieldCommandKey key, ScriptingObjectPtr instance, ScriptingClassPtr klass,
    MonoScriptCache* cache)
{
    if (instance == nullptr || klass == nullptr)
        return;
    const ScriptFieldInstance top{true, instance, klass, -1};
    bool warningIssued = false;
    if (const ScriptFieldCommandList* list = GetCachedScriptFieldCommands(cache, key, warningIssued))
    {
        ExecuteScriptFieldCommands(list->commands.begin(), list->commands.end(), top, transfer);
        return;
    }
    ScriptFieldCommandList temporary;
    if (BuildScriptFieldCommandList(klass, key, temporary, warningIssued))
        ExecuteScriptFieldCommands(temporary.commands.begin(), temporary.commands.end(), top, transfer);
}

void InstallScriptFieldEntryPoints()
{
    ScriptFieldTransferTable& table = GetScriptFieldTransferTable();
    table.write = &ScriptFieldEntryPointsDetail::TransferBinaryScriptFields<BinaryWriteTransfer, kScriptFieldBinaryWrite>;
    table.read = &ScriptFieldEntryPointsDetail::TransferBinaryScriptFields<BinaryReadTransfer, kScriptFieldBinaryRead>;
    table.freeCommandSet = &FreeScriptFieldCommandSetNow;
    SetCreateScriptFieldHandlerTablesHook(&CreateScriptFieldHandlerTablesFromBridge);
}
