/*
 * Turns a script class into flat lists of commands, one list per transfer key, and runs such lists
 * against an instance. Building goes from the topmost serialized base class down, tests the
 * fields, picks a handler for each accepted one and appends a command; a nested class places its
 * commands directly behind the command that owns them, which records their number. Running moves a
 * cursor over the flat list, and a nested handler takes its counted commands off that cursor. The
 * finished set is published once through an atomic slot and shared by later lookups. A
 * depth-warning flag travels through the builds so that the warning is not repeated.
 */
#include "Runtime/Serialize/ScriptFields/ScriptFieldCommands.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingTypeTables.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldAccessors.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldBridge.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldClasses.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldHandlerTable.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"

namespace ScriptFieldCommandsDetail
{
// The keys every set is built with, in order.
constexpr ScriptFieldCommandKey kBuiltInKeys[] = {
    {kScriptFieldBinaryRead, 0},
    {kScriptFieldBinaryWrite, 0},
    {kScriptFieldTypeTreeBuild, 0},
    {kScriptFieldReferenceRemap, 1},
    {kScriptFieldTypeTreeCheckedRead, 0},
};

// The climb through the base classes ends at these classes, so fields declared in them or above
// them get no commands. Only parents are tested, not the class a build starts with.
bool IsStopClass(ScriptingClassPtr klass)
{
    const ScriptFieldClasses& classes = GetScriptFieldClasses();
    return klass == classes.monoBehaviour || klass == classes.scriptableObject || klass == classes.object ||
           ScriptFieldClassTests::IsGenericDictionary(klass);
}

bool DerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    // An entry missing from the class record arrives as a null parent and counts as not derived
    // from.
    return klass != nullptr && parent != nullptr && Scripting::ClassHasParent(klass, parent);
}

void FillDescriptor(ScriptFieldDescriptor& descriptor, const ScriptFieldCandidate& candidate)
{
    descriptor.field = candidate.field;
    descriptor.name = candidate.name;
    descriptor.typeName = candidate.typeClass != nullptr ? Scripting::GetClassName(candidate.typeClass) : "";
    descriptor.typeClass = candidate.typeClass;
    descriptor.typeKind = candidate.typeKind;
    descriptor.offset = Scripting::GetFieldOffset(candidate.field);
    descriptor.isValueType = candidate.typeClass != nullptr && Scripting::IsValueType(candidate.typeClass);
    // The value class and kind start out equal to the field's own type. For arrays and lists
    // AddScriptFieldCommand replaces them with the element's, while typeClass keeps the array or
    // list type.
    descriptor.valueClass = candidate.typeClass;
    descriptor.valueTypeKind = candidate.typeKind;
}

ScriptFieldCommand MakeCommand(ScriptFieldExecuteFunction execute, const ScriptFieldCandidate& candidate, uint32_t metaFlags)
{
    ScriptFieldCommand command;
    command.execute = execute;
    FillDescriptor(command.descriptor, candidate);
    command.descriptor.metaFlags = metaFlags;
    return command;
}

void AppendCommands(ScriptFieldCommandList& list, const ScriptFieldCommandList& from)
{
    // The order is kept, because sub-commands are found by position. The depth flag is not copied
    // here; BuildNestedCommands has merged it already.
    for (const ScriptFieldCommand& command : from.commands)
        list.commands.push_back(command);
}

void LogDepthLimit(const ScriptFieldCandidate& candidate)
{
    core::string hierarchy;
    // The walk goes from the refused field outward: that field gets the number
    // kScriptFieldMaxDepth, the field containing it one less, and so on.
    int number = kScriptFieldMaxDepth;
    for (const ScriptFieldCandidate* c = &candidate; c != nullptr; c = c->parent)
        hierarchy += Format("%i: %s\n", number--, GetScriptFieldDisplayName(*c).c_str());
    const core::string message = Format("Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle in one or "
                                        "more of your serialized classes.\n\nSerialization hierarchy:\n%s",
        kScriptFieldMaxDepth - 1, GetScriptFieldDisplayName(candidate).c_str(), hierarchy.c_str());
    int32_t instanceID = 0;
    // The script asset may be looked up on the main thread only, so a warning from another thread
    // carries the id 0. The asset asked for is that of the class declaring the refused field,
    // which need not be the class the build started with.
    if (CurrentThreadIsMainThread())
        instanceID = GetScriptFieldBridge().getScriptAssetInstanceID(Scripting::GetFieldParent(candidate.field));
    ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, instanceID, 0, nullptr);
}

// The element commands of a nested class, built into a temporary list at depth + 1.
bool BuildNestedCommands(const ScriptFieldHandlerTable& table, const ScriptFieldCandidate& candidate, ScriptingClassPtr nestedClass,
    ScriptFieldCommandList& outer, ScriptFieldCommandList& nested)
{
    ScriptFieldBuildContext context;
    context.klass = nestedClass;
    context.startClass = nestedClass;
    context.depth = candidate.depth + 1;
    context.key = candidate.key;
    context.table = &table;
    // The nested list is a separate object, so the flag is handed in here and merged back after
    // the build. Without both steps each sibling field that reaches the limit would log again.
    nested.depthWarningIssued = outer.depthWarningIssued;
    // The candidate becomes the parent of the nested fields, which forms the chain that
    // LogDepthLimit walks. It lives in the caller's frame, so the pointer is good only while this
    // call runs.
    BuildScriptFieldCommands(context, nested, false, &candidate);
    outer.depthWarningIssued = outer.depthWarningIssued || nested.depthWarningIssued;
    // Only a reference-only build drops a nested class that produced no commands. In other builds
    // the class keeps its own command with a sub-command count of 0. A callback command counts
    // too, so it is enough to keep the class.
    return !(candidate.key.referencesOnly != 0 && nested.commands.empty());
}

void AddSerializationCallbackCommand(const ScriptFieldBuildContext& context, ScriptFieldCommandList& list, bool before)
{
    const ScriptFieldClasses& classes = GetScriptFieldClasses();
    ScriptingMethodPtr interfaceMethod = before ? classes.onBeforeSerialize : classes.onAfterDeserialize;
    // A handler table without an invoke function leaves callbacks out of its lists altogether, as
    // does a class record that lacks the interface or its method.
    if (interfaceMethod == nullptr || context.table->invokeSerializationCallback == nullptr ||
        classes.iSerializationCallbackReceiver == nullptr || !Scripting::IsSubclassOf(context.klass, classes.iSerializationCallbackReceiver))
        return;
    // The implementation is resolved through an unconstructed instance of the class.
    ScriptingObjectPtr probe = Scripting::NewObject(context.klass);
    ScriptingMethodPtr implementation = probe != nullptr ? Scripting::GetVirtualMethod(probe, interfaceMethod) : nullptr;
    if (implementation == nullptr)
        return;
    ScriptFieldCommand command;
    command.execute = context.table->invokeSerializationCallback;
    command.descriptor.callbackMethod = implementation;
    command.descriptor.isBeforeSerialize = before;
    command.descriptor.isAfterDeserialize = !before;
    list.commands.push_back(command);
}
} // namespace ScriptFieldCommandsDetail


// A field health declared by Player in namespace Game gives Game::Player.health, and without a
// namespace Player.health. The class is the declaring one, so an inherited field shows its base
// class.
core::string GetScriptFieldDisplayName(const ScriptFieldCandidate& candidate)
{
    ScriptingClassPtr owner = Scripting::GetFieldParent(candidate.field);
    const char* nameSpace = owner != nullptr ? Scripting::GetClassNamespace(owner) : "";
    const char* className = owner != nullptr ? Scripting::GetClassName(owner) : "";
    const char* fieldName = candidate.name != nullptr ? candidate.name : "";
    if (nameSpace != nullptr && nameSpace[0] != '\0')
        return Format("%s::%s.%s", nameSpace, className, fieldName);
    return Format("%s.%s", className, fieldName);
}

bool IsSerializableScriptClass(ScriptingClassPtr klass)
{
    // Commands are built from the declared type of a field alone. No object has an abstract class
    // or an interface as its exact class, so these are refused along with classes lacking the
    // flag.
    if (klass == nullptr || (Scripting::GetClassFlags(klass) & 0x2000) == 0 || Scripting::IsAbstract(klass) || Scripting::IsInterface(klass))
        return false;
    ScriptingImagePtr image = Scripting::GetClassImage(klass);
    // Core library types are never treated as nested classes; supported ones such as int and
    // string are served by the handler table instead.
    if (image == nullptr || image == Scripting::GetCorlibImage())
        return false;
    return GetScriptFieldBridge().isLoadedScriptImage(image);
}

bool ShouldSerializeScriptField(ScriptFieldCommandList& list, ScriptingClassPtr klass, int32_t depth, ScriptFieldCandidate& candidate)
{
    using namespace ScriptFieldCommandsDetail;
    const ScriptFieldClasses& classes = GetScriptFieldClasses();
    // Reset on entry because AddScriptFieldCommand later adds the flags of the chosen handler to
    // the candidate.
    candidate.metaFlags = 0;
    if ((candidate.fieldFlags & (kScriptFieldStatic | kScriptFieldInitOnly | kScriptFieldNotSerialized)) != 0)
        return false;
    if (ScriptFieldClassTests::IsGenericDictionary(candidate.typeClass))
        return false;
    if (candidate.typeKind == kScriptTypeClass)
    {
        if (DerivesFrom(candidate.typeClass, classes.multicastDelegate))
            return false;
        ScriptingClassPtr declaring = Scripting::GetFieldParent(candidate.field);
        // A plain class with a field of its own type, such as a Node with a field Node next, would
        // nest into itself, so the field is left out without a warning. Engine objects are exempt
        // because they are stored as references. Only the direct case ends here: a Node[] inside
        // Node, or A holding B holding A, runs on to the depth limit below.
        if (candidate.typeClass == declaring && !DerivesFrom(declaring, classes.object))
            return false;
    }
    const bool isList = ScriptFieldClassTests::IsGenericList(candidate.typeClass);
    // The limit looks at the type kind alone, so it also refuses references to engine objects. A
    // struct field still passes at the limit: a struct cannot contain itself by value, so such
    // levels come to an end, and classes, arrays and lists inside it are refused one level further
    // down.
    if (depth >= kScriptFieldMaxDepth && (candidate.typeKind == kScriptTypeClass || candidate.typeKind == kScriptTypeSzArray || isList))
    {
        // Later fields at the limit are refused silently; the flag carries over to the lists built
        // afterwards.
        if (!list.depthWarningIssued)
        {
            LogDepthLimit(candidate);
            list.depthWarningIssued = true;
        }
        return false;
    }
    if (candidate.name == nullptr || std::strchr(candidate.name, '.') != nullptr)
        return false;
    // Accessibility is a value spread over several bits, not a bit of its own, so the masked value
    // is compared as a whole.
    if ((candidate.fieldFlags & kScriptFieldAccessMask) == kScriptFieldAccessPublic)
        return true;
    // The class is the inheritance level being walked. The attribute on a derived class therefore
    // does not open the private fields of its base.
    if (classes.serializePrivateVariables != nullptr && Scripting::ClassHasAttribute(klass, classes.serializePrivateVariables))
        return true;
    return classes.serializeField != nullptr && Scripting::FieldHasAttribute(klass, candidate.field, classes.serializeField);
}

const ScriptFieldTypeHandler* FindScriptFieldTypeHandler(const ScriptFieldHandlerTable& table, ScriptingClassPtr klass, ScriptingFieldPtr field)
{
    if (klass == nullptr)
        return nullptr;
    if (Scripting::IsEnum(klass))
    {
        ScriptingTypePtr baseType = Scripting::GetEnumBaseType(klass);
        const int baseKind = Scripting::GetTypeKind(baseType);
        // The null returned here looks the same to the caller as an unsupported type, so
        // AddScriptFieldCommand tests for enums again before it tries a single field as a nested
        // class.
        if (baseKind == kScriptTypeInt64 || baseKind == kScriptTypeUInt64)
        {
            ReportLogMessage(Scripting::FormatUnsupportedEnumMessage(field).c_str(), 0, __FILE__, __LINE__, kLogModeError, 0, 0, nullptr);
            return nullptr;
        }
        // From here on the enum is handled as its underlying type: an enum declared with byte is
        // looked up as byte.
        klass = Scripting::GetClassFromType(baseType);
        if (klass == nullptr)
            return nullptr;
    }
    // The match is exact and the first record wins. A class derived from a recorded one does not
    // match here.
    for (const ScriptFieldTypeHandler& record : table.typeHandlers)
    {
        if (record.typeClass == klass)
            return &record;
    }
    const ScriptFieldClasses& classes = GetScriptFieldClasses();
    // Tried after the records, so an engine class with a record of its own keeps it. The kind test
    // keeps arrays and generic instances out of the reference handler.
    if (mirrak_type_get_type(Scripting::GetClassType(klass)) == kScriptTypeClass && ScriptFieldCommandsDetail::DerivesFrom(klass, classes.object) &&
        table.objectReferenceHandler.transferValue != nullptr)
        return &table.objectReferenceHandler;
    return nullptr;
}

void AddScriptFieldCommand(const ScriptFieldHandlerTable& table, ScriptFieldCandidate& candidate, ScriptFieldCommandList& list)
{
    using namespace ScriptFieldCommandsDetail;
    const bool referencesOnly = candidate.key.referencesOnly != 0;
    // Arrays and lists.
    if (candidate.typeKind == kScriptTypeSzArray || ScriptFieldClassTests::IsGenericList(candidate.typeClass))
    {
        // Each path of this branch returns, so an array or list never reaches the cases below,
        // even when its element type is unsupported.
        ScriptingClassPtr elementClass = GetScriptArrayFieldElementClass(candidate.typeClass, candidate.typeKind);
        if (elementClass == nullptr || table.transferArrayField == nullptr)
            return;
        ScriptFieldCommand command = MakeCommand(table.transferArrayField, candidate, candidate.metaFlags);
        command.descriptor.valueClass = elementClass;
        command.descriptor.valueTypeKind = mirrak_type_get_type(Scripting::GetClassType(elementClass));
        if (const ScriptFieldTypeHandler* record = FindScriptFieldTypeHandler(table, elementClass, candidate.field))
        {
            command.descriptor.metaFlags |= record->metaFlags;
            if (record->transferArray != nullptr)
            {
                // A reference-only list drops an array whose element record holds no references.
                // The return below is taken either way, so the dropped array is not tried again as
                // an array of nested classes.
                if (!(referencesOnly && !record->holdsReferences))
                {
                    command.descriptor.elementHandler = record->transferArray;
                    list.commands.push_back(command);
                }
                return;
            }
        }
        // Without an array function in the record, the element type is tried as a nested class.
        // For int[][] the element is itself an array and has neither kind, so the field gets no
        // command; a list of lists ends here for the same reason.
        const int elementKind = command.descriptor.valueTypeKind;
        if ((elementKind != kScriptTypeValueType && elementKind != kScriptTypeClass) || !IsSerializableScriptClass(elementClass) ||
            table.nestedClassHandler.transferArray == nullptr)
            return;
        ScriptFieldCommandList nested;
        // Built into a separate list first, since the owning command goes in front and has to know
        // how many commands follow it.
        if (!BuildNestedCommands(table, candidate, elementClass, list, nested))
            return;
        command.descriptor.elementHandler = table.nestedClassHandler.transferArray;
        command.descriptor.subCommandCount = static_cast<uint32_t>(nested.commands.size());
        command.descriptor.elementTypeName = Scripting::GetClassName(elementClass);
        list.commands.push_back(command);
        // These commands describe one element and are listed once, whatever the length of the
        // array, which is not known while building.
        AppendCommands(list, nested);
        return;
    }
    const ScriptFieldClasses& classes = GetScriptFieldClasses();
    // Fixed-size buffers inside nested types.
    if (candidate.typeKind == kScriptTypeValueType && candidate.parent != nullptr && classes.fixedBufferAttribute != nullptr &&
        Scripting::FieldHasAttribute(nullptr, candidate.field, classes.fixedBufferAttribute))
    {
        // A C# field such as fixed int data[4] has a generated struct as its type, whose field
        // FixedElementField is the first element. The type of that field selects the record.
        ScriptingFieldPtr element = Scripting::GetFieldFromName(candidate.typeClass, "FixedElementField");
        ScriptingClassPtr elementClass = element != nullptr ? Scripting::GetClassFromType(Scripting::GetFieldType(element)) : nullptr;
        for (const ScriptFieldTypeHandler& record : table.typeHandlers)
        {
            if (elementClass != nullptr && record.typeClass == elementClass)
            {
                // Kept in reference-only lists too: the buffer's command marks its struct as present.
                if (record.transferFixedBuffer != nullptr)
                    list.commands.push_back(
                        MakeCommand(record.transferFixedBuffer, candidate, candidate.metaFlags | record.metaFlags | kScriptFieldFixedBufferMetaFlag));
                return;
            }
        }
        // A buffer whose element type has no record is left out here; going on would treat its
        // struct as an ordinary nested one.
        return;
    }
    // Supported types and engine-object references.
    if (const ScriptFieldTypeHandler* record = FindScriptFieldTypeHandler(table, candidate.typeClass, candidate.field))
    {
        // A record may lack a function for single values. The field then goes on to the
        // nested-class test below.
        if (record->transferValue != nullptr)
        {
            candidate.metaFlags |= record->metaFlags;
            if (!(referencesOnly && !record->holdsReferences))
                list.commands.push_back(MakeCommand(record->transferValue, candidate, candidate.metaFlags));
            return;
        }
    }
    else if (Scripting::IsEnum(candidate.typeClass))
    {
        return; // refused (64-bit) or without a record for its underlying type
    }
    // Nested serializable classes and structs, and exposed references.
    const bool nestedKind = candidate.typeKind == kScriptTypeValueType || candidate.typeKind == kScriptTypeClass ||
                            (candidate.typeKind == kScriptTypeGenericInstance && ScriptFieldClassTests::IsExposedReference(candidate.typeClass));
    // Generic instances other than exposed references stop here, so a field of type Pair<int> gets
    // no command even when Pair is marked serializable.
    if (!nestedKind || table.nestedClassHandler.transferValue == nullptr || !IsSerializableScriptClass(candidate.typeClass))
        return;
    ScriptFieldCommandList nested;
    if (!BuildNestedCommands(table, candidate, candidate.typeClass, list, nested))
        return;
    ScriptFieldCommand command = MakeCommand(table.nestedClassHandler.transferValue, candidate, candidate.metaFlags);
    // The count covers all deeper levels, because the list is flat. Take a struct with an int and
    // an inner struct of two ints, none with callbacks: the inner command counts 2, and the outer
    // one 1 + 1 + 2 = 4.
    command.descriptor.subCommandCount = static_cast<uint32_t>(nested.commands.size());
    list.commands.push_back(command);
    AppendCommands(list, nested);
}

void BuildScriptFieldCommands(const ScriptFieldBuildContext& context, ScriptFieldCommandList& list, bool isBaseClass, const ScriptFieldCandidate* parent)
{
    using namespace ScriptFieldCommandsDetail;
    if (context.klass == nullptr || context.table == nullptr)
        return;
    // The callback commands frame the list, one ahead of the inherited fields and one behind the
    // last field. Base-class calls skip them: the virtual lookup on the start class already gives
    // the most derived method, which would otherwise be called once per inheritance level.
    if (!isBaseClass)
        AddSerializationCallbackCommand(context, list, true);
    ScriptingClassPtr parentClass = Scripting::GetParentClass(context.klass);
    if (parentClass != nullptr && !IsStopClass(parentClass))
    {
        ScriptFieldBuildContext base = context;
        // Only the class changes. Inheritance is not nesting, so the depth stays as it is, and the
        // base fields go into the same list ahead of the derived ones.
        base.klass = parentClass;
        BuildScriptFieldCommands(base, list, true, nullptr);
    }
    std::vector<ScriptingFieldPtr> fields;
    Scripting::CollectFields(context.klass, fields);
    for (ScriptingFieldPtr field : fields)
    {
        ScriptFieldCandidate candidate;
        candidate.field = field;
        candidate.type = Scripting::GetFieldType(field);
        candidate.typeKind = Scripting::GetTypeKind(candidate.type);
        candidate.typeClass = Scripting::GetClassFromType(candidate.type);
        candidate.fieldFlags = Scripting::GetFieldFlags(field);
        candidate.name = Scripting::GetFieldName(field);
        candidate.key = context.key;
        candidate.depth = context.depth;
        candidate.parent = parent;
        if (ShouldSerializeScriptField(list, context.klass, context.depth, candidate))
            AddScriptFieldCommand(*context.table, candidate, list);
    }
    if (!isBaseClass)
        AddSerializationCallbackCommand(context, list, false);
}

bool BuildScriptFieldCommandList(ScriptingClassPtr klass, ScriptFieldCommandKey key, ScriptFieldCommandList& list, bool& warningIssued)
{
    const ScriptFieldHandlerTable* table = GetScriptFieldHandlerTable(key);
    if (table == nullptr)
        return false;
    ScriptFieldBuildContext context;
    context.klass = klass;
    context.startClass = klass;
    context.key = key;
    context.table = table;
    // Commands are appended to whatever the list already holds; only its flag is overwritten. The
    // result is false just when the key has no handler table, so true does not promise any
    // commands.
    list.depthWarningIssued = warningIssued;
    BuildScriptFieldCommands(context, list, false, nullptr);
    warningIssued = warningIssued || list.depthWarningIssued;
    return true;
}

void AddCommandListToSet(const ScriptFieldHandlerTable* table, ScriptFieldCommandKey key, ScriptingClassPtr klass, ScriptFieldCommandSet& set,
    bool& warningIssued)
{
    // No entry is added for such a key, and a later lookup of it yields null.
    if (table == nullptr)
        return;
    if (set.count >= ScriptFieldCommandSet::kMaxEntries)
    {
        ErrorString(Format("Script field command set of class '%s' is full (%d lists); the list of transfer kind %d is not added.",
            klass != nullptr ? Scripting::GetClassName(klass) : "", ScriptFieldCommandSet::kMaxEntries, key.kind));
        return;
    }
    ScriptFieldCommandSet::Entry& entry = set.entries[set.count];
    entry.key = key;
    entry.list.commands.clear();
    ScriptFieldBuildContext context;
    context.klass = klass;
    context.startClass = klass;
    context.key = key;
    context.table = table;
    entry.list.depthWarningIssued = warningIssued;
    BuildScriptFieldCommands(context, entry.list, false, nullptr);
    warningIssued = warningIssued || entry.list.depthWarningIssued;
    // Raised last, once the entry is complete, so a class with no serialized fields still gets an
    // entry with its key.
    ++set.count;
}

void AddCommandListForKey(ScriptFieldCommandKey key, ScriptingClassPtr klass, ScriptFieldCommandSet& set, bool& warningIssued)
{
    AddCommandListToSet(GetScriptFieldHandlerTable(key), key, klass, set, warningIssued);
}

ScriptFieldCommandSet* BuildScriptFieldCommandSet(ScriptingClassPtr klass, bool& warningIssued)
{
    ScriptFieldCommandSet* set = ONDREL_NEW(ScriptFieldCommandSet, kMemMono)();
    for (ScriptFieldCommandKey key : ScriptFieldCommandsDetail::kBuiltInKeys)
        AddCommandListForKey(key, klass, *set, warningIssued);
    int builderCount = 0;
    const ScriptFieldCommandBuilder* builders = GetScriptFieldCommandBuilders(&builderCount);
    // Registered builders run after the built-in keys, which therefore get their places first if
    // the set fills up. Lookup returns the first entry with a matching key, so a list added here
    // under a built-in key would not replace the built-in one.
    for (int i = 0; i < builderCount; ++i)
        builders[i](klass, *set, warningIssued);
    return set;
}

void FreeScriptFieldCommandSetNow(ScriptFieldCommandSet* set)
{
    // The memory label has to be the one BuildScriptFieldCommandSet allocates with.
    if (set != nullptr)
        ONDREL_DELETE(set, kMemMono);
}

const ScriptFieldCommandList* GetCachedScriptFieldCommands(std::atomic<ScriptFieldCommandSet*>& slot, ScriptingClassPtr klass,
    ScriptFieldCommandKey key, bool& warningIssued)
{
    // Acquire pairs with the exchange below: a thread that sees the pointer also sees the entries
    // written before it was published.
    ScriptFieldCommandSet* set = slot.load(std::memory_order_acquire);
    while (set == nullptr)
    {
        ScriptFieldCommandSet* built = BuildScriptFieldCommandSet(klass, warningIssued);
        ScriptFieldCommandSet* expected = nullptr;
        // Threads may build the same set at the same time, as no lock is held. One exchange
        // succeeds and its set belongs to the slot from then on. A thread that loses frees its own
        // set, which nobody else has seen, and goes on with the winner's, which the failed
        // exchange has stored in expected. Either way the loop ends after one pass.
        if (slot.compare_exchange_strong(expected, built, std::memory_order_seq_cst))
        {
            set = built;
        }
        else
        {
            FreeScriptFieldCommandSetNow(built);
            set = expected;
        }
    }
    for (int i = 0; i < set->count; ++i)
    {
        if (set->entries[i].key == key)
            return &set->entries[i].list;
    }
    return nullptr;
}

const ScriptFieldCommandList* GetCachedScriptFieldCommands(MonoScriptCache* cache, ScriptFieldCommandKey key, bool& warningIssued)
{
    if (cache == nullptr)
        return nullptr;
    return GetCachedScriptFieldCommands(cache->GetScriptFieldCommands(), cache->GetClass(), key, warningIssued);
}

void RunScriptFieldCursor(ScriptFieldCursor& cursor, const ScriptFieldInstance& instance, void* transfer)
{
    ScriptFieldContext context;
    context.instance = instance;
    context.cursor = &cursor;
    context.transfer = transfer;
    // Running starts at the beginning each time, so the same cursor can be run again, for instance
    // against another instance.
    cursor.current = cursor.begin;
    while (cursor.current != cursor.end)
    {
        const ScriptFieldCommand& command = *cursor.current;
        // Moved on before the call, so that a handler finds current at the first of its own
        // sub-commands. The handler may move it further, and the loop continues from wherever it
        // was left.
        ++cursor.current;
        cursor.remaining = static_cast<uint32_t>(cursor.end - cursor.current);
        command.execute(command.descriptor, context);
    }
}

void ExecuteScriptFieldCommands(const ScriptFieldCommand* begin, const ScriptFieldCommand* end, const ScriptFieldInstance& instance, void* transfer)
{
    ScriptFieldCursor cursor;
    cursor.begin = begin;
    cursor.end = end;
    cursor.total = static_cast<uint32_t>(end - begin);
    RunScriptFieldCursor(cursor, instance, transfer);
}

// Splits the next commands off the running cursor. With five commands, current at index 1 and a
// count of 2, the new cursor covers indexes 1 and 2, and the parent goes on at index 3 with 2
// remaining.
ScriptFieldCursor TakeScriptFieldSubCommands(ScriptFieldContext& context, uint32_t count)
{
    ScriptFieldCursor& parent = *context.cursor;
    const uint32_t available = static_cast<uint32_t>(parent.end - parent.current);
    // Limited to what is left, so current cannot pass the end. RunScriptFieldCursor stops only
    // when the two are equal and would otherwise run beyond the list.
    const uint32_t taken = count < available ? count : available;
    ScriptFieldCursor sub;
    sub.begin = parent.current;
    sub.current = parent.current;
    sub.end = parent.current + taken;
    sub.total = taken;
    sub.remaining = taken;
    parent.current += taken;
    parent.remaining = static_cast<uint32_t>(parent.end - parent.current);
    return sub;
}

void RunNestedScriptFieldCommands(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
{
    const ScriptFieldInstance nested = GetNestedScriptFieldInstance(descriptor, context.instance);
    // Taking the commands off the parent also keeps the outer loop from running them against the
    // outer instance, to which their field offsets do not apply.
    ScriptFieldCursor sub = TakeScriptFieldSubCommands(context, descriptor.subCommandCount);
    RunScriptFieldCursor(sub, nested, context.transfer);
}
