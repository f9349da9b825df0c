// The entry points of script-field serialization, one per transfer kind (binary write and read,
// reference remapping, type-tree building, type-tree-checked reading): the fields of a script
// instance run with the class's cached command list for the kind's key (built on first use), or
// with a list built for the one transfer when the class has no script cache. Installed into the
// script components' hand-over table at start-up; they run on the thread of the transfer.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldTypes.h"

class MonoScriptCache;

// The key remapping always runs with: kind 7, references only.
inline constexpr uint16_t kReferenceRemapCommandKey = 263;

// Runs the key's list (cached or temporary) against the instance (which may be null: the fields
// are then walked without one); nothing for a null class or a kind without a table.
void TransferScriptFieldsWithKey(void* transfer, ScriptFieldCommandKey key, ScriptingObjectPtr instance, ScriptingClassPtr klass,
    MonoScriptCache* cache);

// Puts the entry points and the set release into the hand-over table and the table
// creation into the script manager's after-load step (done at static initialisation).
void InstallScriptFieldEntryPoints();
