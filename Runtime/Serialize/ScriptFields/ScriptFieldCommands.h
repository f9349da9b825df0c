// Compiling a script class's serializable fields into a flat list of commands (which fields
// serialize, in which order, with which callbacks of a kind's table), the per-class set of such
// lists kept in the script cache, and the loop that runs a list against an instance. Building
// reads the runtime's reflection and may run on any attached thread; a set is installed once with
// a compare-and-swap and only read afterwards.
#pragma once

#include <atomic>

#include "Runtime/Core/String.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldTypes.h"

class MonoScriptCache;

// One class being built.
struct ScriptFieldBuildContext
{
    ScriptingClassPtr klass = nullptr;
    ScriptingClassPtr startClass = nullptr;
    int32_t depth = 0;
    ScriptFieldCommandKey key;
    const ScriptFieldHandlerTable* table = nullptr;
};

// One field under consideration.
struct ScriptFieldCandidate
{
    ScriptingFieldPtr field = nullptr;
    ScriptingClassPtr typeClass = nullptr;
    ScriptingTypePtr type = nullptr;
    int32_t typeKind = 0;
    uint32_t fieldFlags = 0;
    const char* name = nullptr;
    ScriptFieldCommandKey key;
    uint32_t metaFlags = 0;
    int32_t depth = 0;
    const ScriptFieldCandidate* parent = nullptr;
};

// Appends the commands of one class (its base classes first, then its fields; the serialization
// callbacks around them unless it is being built as a base class).
void BuildScriptFieldCommands(const ScriptFieldBuildContext& context, ScriptFieldCommandList& list, bool isBaseClass,
    const ScriptFieldCandidate* parent);
bool ShouldSerializeScriptField(ScriptFieldCommandList& list, ScriptingClassPtr klass, int32_t depth, ScriptFieldCandidate& candidate);
void AddScriptFieldCommand(const ScriptFieldHandlerTable& table, ScriptFieldCandidate& candidate, ScriptFieldCommandList& list);
// The record serving the field's class (enums by their underlying type, engine objects by the
// reference record), or null.
const ScriptFieldTypeHandler* FindScriptFieldTypeHandler(const ScriptFieldHandlerTable& table, ScriptingClassPtr klass,
    ScriptingFieldPtr field);
bool IsSerializableScriptClass(ScriptingClassPtr klass);
// "Namespace::Class.field", or "Class.field" without a namespace.
core::string GetScriptFieldDisplayName(const ScriptFieldCandidate& candidate);

// Builds one list for the key with its registered table into a fresh list (false when the kind
// has no table).
bool BuildScriptFieldCommandList(ScriptingClassPtr klass, ScriptFieldCommandKey key, ScriptFieldCommandList& list, bool& warningIssued);
// A new set with the lists of keys (1,0), (3,0), (6,0), (7,1), (5,0) (those whose kind has a
// table), then what the registered builders add.
ScriptFieldCommandSet* BuildScriptFieldCommandSet(ScriptingClassPtr klass, bool& warningIssued);
void AddCommandListToSet(const ScriptFieldHandlerTable* table, ScriptFieldCommandKey key, ScriptingClassPtr klass,
    ScriptFieldCommandSet& set, bool& warningIssued);
// The same with the key's registered table (for extra builders).
void AddCommandListForKey(ScriptFieldCommandKey key, ScriptingClassPtr klass, ScriptFieldCommandSet& set, bool& warningIssued);
void FreeScriptFieldCommandSetNow(ScriptFieldCommandSet* set);

// The list of the key from the slot's set, building and installing the set first when the slot
// is empty; null when the set has no list for the key.
const ScriptFieldCommandList* GetCachedScriptFieldCommands(std::atomic<ScriptFieldCommandSet*>& slot, ScriptingClassPtr klass,
    ScriptFieldCommandKey key, bool& warningIssued);
// The same through a script cache; null without one.
const ScriptFieldCommandList* GetCachedScriptFieldCommands(MonoScriptCache* cache, ScriptFieldCommandKey key, bool& warningIssued);

// Runs the commands in [begin, end) against the instance with the transfer.
void ExecuteScriptFieldCommands(const ScriptFieldCommand* begin, const ScriptFieldCommand* end, const ScriptFieldInstance& instance,
    void* transfer);
// Takes the next `count` commands after the running one as a cursor of their own and moves the
// running cursor past them.
ScriptFieldCursor TakeScriptFieldSubCommands(ScriptFieldContext& context, uint32_t count);
// The binary kinds' nested-class command: the next subCommandCount commands run against the
// nested instance (a class field's object, created and stored when null; a struct in place).
void RunNestedScriptFieldCommands(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context);
// Runs a cursor from its beginning against an instance.
void RunScriptFieldCursor(ScriptFieldCursor& cursor, const ScriptFieldInstance& instance, void* transfer);
