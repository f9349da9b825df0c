// The binary entry points of script-field serialization: the fields of a script instance read or
// written with the class's cached command list (built on first use), or with a list built for
// the one transfer when the class has no script cache. Installed into the script components'
// hand-over table at start-up; they run on the thread of the transfer.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldTypes.h"

class MonoScriptCache;

// Runs the key's list (cached or temporary) against the instance; nothing for a null instance or
// a kind without a table.
void TransferScriptFieldsWithKey(void* transfer, ScriptFieldCommandKey key, ScriptingObjectPtr instance, ScriptingClassPtr klass,
    MonoScriptCache* cache);

// Puts the binary entry points and the set release into the hand-over table and the table
// creation into the script manager's after-load step (done at static initialisation).
void InstallScriptFieldEntryPoints();
