/*
 * Routes the script fields of an instance to the function installed for the transfer's kind. One
 * global table holds the function pointers; a compile-time lookup picks the entry from the
 * transfer type, and an empty entry turns the call into a no-op. The table has no locking, so it
 * must be filled before transfers run on other threads.
 */
#include "Runtime/Serialize/ScriptFieldTransfers.h"

namespace
{
ScriptFieldTransferTable g_ScriptFieldTransferTable;

// Declared without a general body, so a transfer kind that has no specialisation below fails to
// build instead of silently transferring nothing.
template <class TransferFunction>
ScriptFieldTransferFunction<TransferFunction> EntryFor(ScriptFieldTransferTable& table);
template <>
ScriptFieldTransferFunction<BinaryWriteTransfer> EntryFor<BinaryWriteTransfer>(ScriptFieldTransferTable& table)
{
    return table.write;
}
template <>
ScriptFieldTransferFunction<BinaryReadTransfer> EntryFor<BinaryReadTransfer>(ScriptFieldTransferTable& table)
{
    return table.read;
}
template <>
ScriptFieldTransferFunction<ReferenceRemapTransfer> EntryFor<ReferenceRemapTransfer>(ScriptFieldTransferTable& table)
{
    return table.remap;
}
template <>
ScriptFieldTransferFunction<TypeTreeBuildTransfer> EntryFor<TypeTreeBuildTransfer>(ScriptFieldTransferTable& table)
{
    return table.typeTree;
}
template <>
ScriptFieldTransferFunction<TypeTreeCheckedReadTransfer> EntryFor<TypeTreeCheckedReadTransfer>(ScriptFieldTransferTable& table)
{
    return table.checkedRead;
}
} // namespace

ScriptFieldTransferTable& GetScriptFieldTransferTable()
{
    return g_ScriptFieldTransferTable;
}

template <class TransferFunction>
void TransferScriptFields(TransferFunction& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    if (ScriptFieldTransferFunction<TransferFunction> entry = EntryFor<TransferFunction>(g_ScriptFieldTransferTable))
        entry(transfer, instance, klass, cache);
}

// The template body is visible only in this source file, so other callers link against these
// instantiations. A new kind needs a table entry, an EntryFor specialisation and a line here.
template void TransferScriptFields<BinaryWriteTransfer>(BinaryWriteTransfer&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
template void TransferScriptFields<BinaryReadTransfer>(BinaryReadTransfer&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
template void TransferScriptFields<ReferenceRemapTransfer>(ReferenceRemapTransfer&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
template void TransferScriptFields<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
template void TransferScriptFields<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&, ScriptingObjectPtr, ScriptingClassPtr,
    MonoScriptCache*);

void FreeScriptFieldCommandSet(ScriptFieldCommandSet* set)
{
    if (set != nullptr && g_ScriptFieldTransferTable.freeCommandSet != nullptr)
        g_ScriptFieldTransferTable.freeCommandSet(set);
}
