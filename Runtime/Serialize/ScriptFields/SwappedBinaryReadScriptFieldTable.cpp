// The script-field table of byte-swapped binary reading (kind 2): the kind-1 reads with every
// number wider than a byte reversed; Color32 and strings keep their stored byte order.
#include "Runtime/Serialize/ScriptFields/BinaryReadScriptFields.h"

void SetupSwappedBinaryReadHandlerTable(ScriptFieldHandlerTable& table)
{
    FillBinaryScriptFieldTable<BinaryReadScriptFields::Ops<SwappedBinaryReadTransfer>>(table);
}
