// The records of script-field serialization: the per-kind handler tables and their type records,
// the commands a script class's serializable fields are compiled into, the per-class set of
// command lists, and the instance, cursor and context a command runs against. Tables and command
// sets are read-only once built and may be read from any thread; cursors and contexts live on the
// stack of the transfer that runs them.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Mono/ScriptingTypes.h"

struct ScriptFieldDescriptor;
struct ScriptFieldContext;
struct ScriptArrayElementContext;

// Transfer kind ids; the table registry is indexed by them (no table for 4).
enum ScriptFieldTransferKind : uint8_t
{
    kScriptFieldBinaryRead = 1,
    kScriptFieldSwappedBinaryRead = 2,
    kScriptFieldBinaryWrite = 3,
    kScriptFieldTypeTreeCheckedRead = 5,
    kScriptFieldTypeTreeBuild = 6,
    kScriptFieldReferenceRemap = 7,
    kScriptFieldJsonWrite = 8,
    kScriptFieldJsonRead = 9,
};

// Meta flags the script-field records and commands carry.
inline constexpr uint32_t kScriptFieldBoolMetaFlag = 0x100;
inline constexpr uint32_t kScriptFieldCharMetaFlag = 0x2000000;
inline constexpr uint32_t kScriptFieldFixedBufferMetaFlag = 0x8000000;

// Field attribute bits of the runtime.
inline constexpr uint32_t kScriptFieldAccessMask = 0x7;
inline constexpr uint32_t kScriptFieldAccessPublic = 0x6;
inline constexpr uint32_t kScriptFieldStatic = 0x10;
inline constexpr uint32_t kScriptFieldInitOnly = 0x20;
inline constexpr uint32_t kScriptFieldNotSerialized = 0x80;

// Runtime type codes used by the selection rules.
inline constexpr int kScriptTypeInt64 = 0x0a;
inline constexpr int kScriptTypeUInt64 = 0x0b;
inline constexpr int kScriptTypeValueType = 0x11;
inline constexpr int kScriptTypeClass = 0x12;
inline constexpr int kScriptTypeGenericInstance = 0x15;
inline constexpr int kScriptTypeSzArray = 0x1d;

// Managed layout facts: fields count the object header, array elements start at 32, a list keeps
// its items at 16 and its size at 24, a value wrapper its native pointer at 16.
inline constexpr uint32_t kScriptObjectHeaderSize = 16;
inline constexpr uint32_t kScriptArrayDataOffset = 32;
inline constexpr uint32_t kScriptListItemsOffset = 16;
inline constexpr uint32_t kScriptListSizeOffset = 24;
inline constexpr uint32_t kScriptNativePointerOffset = 16;

// Nesting of serializable classes stops at this depth.
inline constexpr int kScriptFieldMaxDepth = 8;

using ScriptFieldExecuteFunction = void (*)(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context);
using ScriptFieldArrayFunction = void (*)(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context);

// (kind id, references only); stored in two bytes, the kind first: the value 263 is (7, 1).
struct ScriptFieldCommandKey
{
    uint8_t kind = 0;
    uint8_t referencesOnly = 0;

    static constexpr ScriptFieldCommandKey FromValue(uint16_t value)
    {
        return ScriptFieldCommandKey{static_cast<uint8_t>(value & 0xff), static_cast<uint8_t>(value >> 8)};
    }
    constexpr bool operator==(const ScriptFieldCommandKey& o) const { return kind == o.kind && referencesOnly == o.referencesOnly; }
};

// One supported field type of one kind.
struct ScriptFieldTypeHandler
{
    ScriptingClassPtr typeClass = nullptr;
    ScriptFieldExecuteFunction transferValue = nullptr;
    ScriptFieldArrayFunction transferArray = nullptr;
    ScriptFieldExecuteFunction transferFixedBuffer = nullptr;
    uint32_t metaFlags = 0;
    bool holdsReferences = false;
};

struct ScriptFieldHandlerTable
{
    dynamic_array<ScriptFieldTypeHandler> typeHandlers;
    ScriptFieldExecuteFunction invokeSerializationCallback = nullptr;
    ScriptFieldExecuteFunction transferArrayField = nullptr;
    // transferValue runs a nested class's sub-commands; transferArray those of each element.
    ScriptFieldTypeHandler nestedClassHandler;
    ScriptFieldTypeHandler objectReferenceHandler;
};

struct ScriptFieldDescriptor
{
    ScriptingFieldPtr field = nullptr;
    const char* name = nullptr;     // owned by the runtime
    const char* typeName = nullptr; // the field type's class name
    ScriptingClassPtr typeClass = nullptr;
    int32_t typeKind = 0;
    uint32_t offset = 0; // counted with the object header
    uint32_t metaFlags = 0;
    ScriptingClassPtr valueClass = nullptr; // arrays and lists: the element class
    int32_t valueTypeKind = 0;
    const char* elementTypeName = nullptr;
    ScriptFieldArrayFunction elementHandler = nullptr;
    uint32_t subCommandCount = 0;
    bool isValueType = false;
    ScriptingMethodPtr callbackMethod = nullptr;
    bool isBeforeSerialize = false;
    bool isAfterDeserialize = false;
};

struct ScriptFieldCommand
{
    ScriptFieldExecuteFunction execute = nullptr;
    ScriptFieldDescriptor descriptor;
};

struct ScriptFieldCommandList
{
    dynamic_array<ScriptFieldCommand> commands{kMemDynamicArray};
    bool depthWarningIssued = false;
};

// The per-class cache: a list per key, in the order they were added.
struct ScriptFieldCommandSet
{
    static constexpr int kMaxEntries = 9;
    struct Entry
    {
        ScriptFieldCommandKey key;
        ScriptFieldCommandList list;
    };
    int count = 0;
    Entry entries[kMaxEntries];
};

// Where the fields being transferred live: an object (base + field offset) or a value embedded
// in another object or array (base + offset + field offset - 16: it has no header of its own).
struct ScriptFieldInstance
{
    bool isObject = true;
    void* base = nullptr;
    ScriptingClassPtr klass = nullptr;
    int32_t offset = -1;

    void* FieldAddress(uint32_t fieldOffset) const
    {
        char* b = static_cast<char*>(base);
        return isObject ? b + fieldOffset : b + offset + fieldOffset - kScriptObjectHeaderSize;
    }
    // The managed object to call methods on, or null for an embedded value.
    ScriptingObjectPtr ManagedObject() const { return isObject ? static_cast<ScriptingObjectPtr>(base) : nullptr; }
};

// `current` always points at the command after the one being executed.
struct ScriptFieldCursor
{
    const ScriptFieldCommand* begin = nullptr;
    const ScriptFieldCommand* current = nullptr;
    const ScriptFieldCommand* end = nullptr;
    uint32_t remaining = 0;
    uint32_t total = 0;
};

struct ScriptFieldContext
{
    ScriptFieldInstance instance;
    ScriptFieldCursor* cursor = nullptr;
    void* transfer = nullptr;

    template <class TransferFunction>
    TransferFunction& Transfer() const
    {
        return *static_cast<TransferFunction*>(transfer);
    }
};

// The managed array in an array or list field and its element count (-1: no array).
struct ScriptArraySlot
{
    ScriptingArrayPtr array = nullptr;
    int32_t count = -1;
};

struct ScriptArrayElementContext : ScriptFieldContext
{
    ScriptArraySlot* arraySlot = nullptr;
};
