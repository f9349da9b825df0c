// Managed objects to and from JSON text through the script-field kinds 8 (write) and 9 (read),
// and the JSON module's start-up registration: the two kinds' handler tables made once the
// script assemblies are loaded, and their command lists added to every class's cached set. The
// conversions run on the calling (attached) thread; registration on the main thread.
#pragma once

#include "Runtime/Core/String.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Serialize/TransferFlags.h"

class JsonReadTransfer;
class JsonWriteTransfer;
class MonoScriptCache;
struct ScriptFieldCommandSet;

// The fields of the object as JSON text (compact, or pretty with four spaces per level); the
// transfer carries flags | 0x4000. A null object gives "{}".
void ObjectToJson(ScriptingObjectPtr object, core::string& out, bool pretty, TransferInstructionFlags flags);
// A new object of the class (its default constructor run; a throwing constructor is logged and
// the object used) filled from the text, which is parsed in place. On a parse error or a root
// that is not an object: null, the error text set, nothing created.
ScriptingObjectPtr JsonToNewObject(char* text, ScriptingClassPtr klass, core::string& error, TransferInstructionFlags flags);

// The fields of the object with the class's command list of kind 9 or 8 (the cache's, or one
// built for the call without a cache).
void TransferScriptFields(JsonReadTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, MonoScriptCache* cache);
void TransferScriptFields(JsonWriteTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, MonoScriptCache* cache);

// Makes and registers the tables of kinds 9 then 8 (label Serialization, 16-byte alignment).
void CreateJsonScriptFieldHandlerTables();
// Adds the class's lists of keys (9, 0) then (8, 0) to the set.
void AddJsonScriptFieldCommandLists(ScriptingClassPtr klass, ScriptFieldCommandSet& set, bool& warningIssued);
// The module's initialise step (the table creation after assembly loading and the command-list
// builder) and its clean-up step (both removed).
void RegisterJsonSerializationModule();
void CleanupJsonSerializationModule();
