// The script-field table of binary reading (kind 1).
#include "Runtime/Serialize/ScriptFields/BinaryReadScriptFields.h"

void SetupBinaryReadHandlerTable(ScriptFieldHandlerTable& table)
{
    FillBinaryScriptFieldTable<BinaryReadScriptFields::Ops<BinaryReadTransfer>>(table);
}
