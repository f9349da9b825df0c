/*
 * Converts managed objects to JSON text and back by running a class's script-field commands
 * against a JSON transfer. Both directions meet in TransferScriptFieldsWithKey, where the kind in
 * the key picks reading or writing. The same two kinds name the handler tables and the per-class
 * command lists, which the module registration hooks up through the assemblies-loaded callback and
 * the command builder.
 */
#include "Runtime/Serialize/Json/JsonSerialization.h"

#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldAccessors.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldCommands.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldEntryPoints.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldHandlerTable.h"

void TransferScriptFields(JsonReadTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    // The kind has to match the transfer's type, since the handlers set up for this kind work on a
    // JsonReadTransfer.
    TransferScriptFieldsWithKey(&transfer, ScriptFieldCommandKey{kScriptFieldJsonRead, 0}, object, klass, cache);
}

void TransferScriptFields(JsonWriteTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    TransferScriptFieldsWithKey(&transfer, ScriptFieldCommandKey{kScriptFieldJsonWrite, 0}, object, klass, cache);
}

void ObjectToJson(ScriptingObjectPtr object, core::string& out, bool pretty, TransferInstructionFlags flags)
{
    JsonWriteTransfer transfer(flags | kJsonTransferFlag);
    // Without an object there is no class to ask for, so the fields are skipped, yet the text is
    // still written below.
    if (object != nullptr)
        TransferScriptFields(transfer, object, Scripting::GetObjectClass(object), nullptr);
    transfer.WriteToString(out, pretty);
}

ScriptingObjectPtr JsonToNewObject(char* text, ScriptingClassPtr klass, core::string& error, TransferInstructionFlags flags)
{
    JsonReadTransfer* transfer = ParseJsonForReading(text, error, flags);
    if (transfer == nullptr)
        return nullptr;
    ScriptingObjectPtr object = NewScriptFieldObject(klass);
    if (object != nullptr)
        TransferScriptFields(*transfer, object, klass, nullptr);
    // Also reached when no object could be made. The reader goes last because the fields are
    // filled from its parsed document.
    DeleteJsonReadTransfer(transfer);
    return object;
}

void CreateJsonScriptFieldHandlerTables()
{
    ScriptFieldHandlerTable* read = NewScriptFieldHandlerTable();
    SetupJsonReadHandlerTable(*read);
    // Registered only once its handlers are filled in.
    RegisterScriptFieldHandlerTable(kScriptFieldJsonRead, read);
    ScriptFieldHandlerTable* write = NewScriptFieldHandlerTable();
    SetupJsonWriteHandlerTable(*write);
    RegisterScriptFieldHandlerTable(kScriptFieldJsonWrite, write);
}

void AddJsonScriptFieldCommandLists(ScriptingClassPtr klass, ScriptFieldCommandSet& set, bool& warningIssued)
{
    // These keys must stay equal to the ones TransferScriptFields passes for reading and writing.
    AddCommandListForKey(ScriptFieldCommandKey{kScriptFieldJsonRead, 0}, klass, set, warningIssued);
    AddCommandListForKey(ScriptFieldCommandKey{kScriptFieldJsonWrite, 0}, klass, set, warningIssued);
}

void RegisterJsonSerializationModule()
{
    CallbackArray& loaded = EngineCallbackLists::Get().assembliesLoaded;
    // Keeps a second call from adding the callback twice.
    if (!loaded.IsRegistered(&CreateJsonScriptFieldHandlerTables))
        loaded.Register(&CreateJsonScriptFieldHandlerTables);
    RegisterScriptFieldCommandBuilder(&AddJsonScriptFieldCommandLists);
}

void CleanupJsonSerializationModule()
{
    EngineCallbackLists::Get().assembliesLoaded.Unregister(&CreateJsonScriptFieldHandlerTables);
    UnregisterScriptFieldCommandBuilder(&AddJsonScriptFieldCommandLists);
}
