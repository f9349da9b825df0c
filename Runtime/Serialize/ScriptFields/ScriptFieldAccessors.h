// Reaching script fields from the commands: nested instances, object fields created on demand,
// array and list fields, the elements of nested-class arrays, engine-object references by
// instance id and the native values behind value wrappers. Used by every kind's callbacks on the
// thread of the transfer; managed references stay on the stack or in managed memory.
#pragma once

#include <type_traits>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldTypes.h"

struct GUIStyle;

// A new object of the class with its default constructor run (an exception is logged and the
// object used); null when the class cannot be instantiated.
ScriptingObjectPtr NewScriptFieldObject(ScriptingClassPtr klass);

// The managed reference stored in an object-typed field of the instance (null without a base).
ScriptingObjectPtr ReadScriptObjectField(const ScriptFieldInstance& instance, uint32_t fieldOffset);
void WriteScriptObjectField(const ScriptFieldInstance& instance, uint32_t fieldOffset, ScriptingObjectPtr value);
// The object of a class-typed field as an instance, created (and stored when asked) when null.
ScriptFieldInstance GetOrCreateScriptObjectField(const ScriptFieldDescriptor& descriptor, const ScriptFieldInstance& instance, bool store);
// The instance a nested class or struct field stands for inside its owner.
ScriptFieldInstance GetNestedScriptFieldInstance(const ScriptFieldDescriptor& descriptor, const ScriptFieldInstance& owner);

// The element class of an array class or of a List instance, or null.
ScriptingClassPtr GetScriptArrayFieldElementClass(ScriptingClassPtr typeClass, int32_t typeKind);

class ScriptArrayFieldAccessor
{
public:
    // For a list field a null field gets a new default-constructed list, kept here until SetArray.
    void Init(const ScriptFieldInstance& instance, const ScriptFieldDescriptor& descriptor);
    // (null, -1) without an array; the list's size for lists, else the array's length.
    ScriptArraySlot GetArray() const;
    // Stores the slot's array (for a list also its size, and the list into its field).
    void SetArray(const ScriptArraySlot& slot);
    ScriptingClassPtr GetElementClass() const { return m_ElementClass; }

private:
    ScriptFieldInstance m_Owner;
    uint32_t m_FieldOffset = 0;
    ScriptingClassPtr m_ElementClass = nullptr;
    bool m_IsList = false;
    ScriptingObjectPtr m_List = nullptr;
};

// Runs the descriptor's element handler over the array or list field of the context's instance
// through the accessor (initialised here): the slot holds the field's array and count, or
// (null, -1) without a base or an array, or, with `emptyWhenMissing`, a new empty array then.
// Returns the slot as the handler left it.
ScriptArraySlot RunScriptArrayFieldElements(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context,
    ScriptArrayFieldAccessor& accessor, bool emptyWhenMissing);

// The array field of a reading pass: its elements are read into the field's array, which is
// stored back into the field when the pass has one.
void ReadScriptArrayField(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context);

// The array field of a writing pass: a missing array is written as an empty one; the field
// keeps its null.
void WriteScriptArrayField(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context);

// The serialization callback of a pass: a writing pass runs only before-serialize callbacks
// (before the fields), a reading pass only the others (after them); none runs when the
// transfer's flags turn callbacks off.
void InvokeScriptFieldCallbackOfPass(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context,
    uint32_t transferFlags, bool writingPass);

// The style's "InternalOnAfterDeserialize" (looked up through its class and parents), when the
// style and the method exist.
void RunGUIStyleAfterDeserialize(ScriptingClassPtr styleClass, ScriptingObjectPtr style);

// The slot keeps its array when it already has `count` elements (and room for them), else gets
// a new zeroed array of the element class. False when no array could be made.
bool ResizeScriptArraySlot(ScriptArraySlot& slot, ScriptingClassPtr elementClass, int32_t count);
// The byte size of one element in a managed array of the class.
uint32_t GetScriptArrayElementSize(ScriptingClassPtr elementClass);

class ScriptArrayElementIterator
{
public:
    void Init(ScriptArraySlot& slot, ScriptingClassPtr elementClass, const ScriptFieldCursor& cursor);
    // Element i's instance (a null class element is replaced by a new object), the cursor rewound.
    ScriptFieldInstance SetupElement(int32_t index);
    ScriptFieldCursor& Cursor() { return m_Cursor; }

private:
    ScriptArraySlot* m_Slot = nullptr;
    bool m_IsValueType = false;
    uint32_t m_ElementSize = 0;
    ScriptingClassPtr m_ElementClass = nullptr;
    ScriptFieldCursor m_Cursor;
};

// The field value for a stored reference: the wrapper of the object with the id (through the
// threaded lookup under transfer flag 0x800000), or null for 0, for an unknown id and for an
// object whose class is neither the field's class nor derived from it.
ScriptingObjectPtr GetScriptReferenceForInstanceID(int32_t instanceID, ScriptingClassPtr klass, uint32_t transferFlags);
// The same among live objects only (nothing is loaded): `live` is false when the id is not 0 and
// no live object has it.
ScriptingObjectPtr GetLiveScriptReferenceForInstanceID(int32_t instanceID, ScriptingClassPtr klass, bool& live);
int32_t GetScriptReferenceInstanceID(ScriptingObjectPtr wrapper);

// The native value a wrapper of an engine value type points to, or null.
template <class T>
T* GetScriptWrappedValue(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    return *reinterpret_cast<T**>(reinterpret_cast<char*>(wrapper) + kScriptNativePointerOffset);
}

// Stores a value read for a field of an engine value type into the field's wrapper object, made
// (and stored) first when the field is null; a style then runs its after-read hook.
template <class T>
void StoreScriptWrappedFieldValue(const ScriptFieldInstance& instance, uint32_t fieldOffset, ScriptingClassPtr fieldClass, const T& value)
{
    ScriptingObjectPtr object = ReadScriptObjectField(instance, fieldOffset);
    if (object == nullptr)
    {
        object = NewScriptFieldObject(fieldClass);
        WriteScriptObjectField(instance, fieldOffset, object);
    }
    if (T* native = GetScriptWrappedValue<T>(object))
        *native = value;
    if constexpr (std::is_same_v<T, GUIStyle>)
        RunGUIStyleAfterDeserialize(fieldClass, object);
}

// Stores native values read for an array or list of an engine value type into the slot's
// wrappers: the array kept when its count matches (else a new one), null elements made, a style
// then running its after-read hook.
template <class T>
void StoreScriptWrappedArrayValues(ScriptArraySlot& slot, ScriptingClassPtr elementClass, const dynamic_array<T>& values)
{
    const int32_t count = static_cast<int32_t>(values.size());
    if (!ResizeScriptArraySlot(slot, elementClass, count))
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr element = *Scripting::GetArrayElementPtr(slot.array, static_cast<size_t>(i));
        if (element == nullptr)
        {
            element = NewScriptFieldObject(elementClass);
            Scripting::SetArrayElement(slot.array, static_cast<size_t>(i), element);
        }
        if (T* native = GetScriptWrappedValue<T>(element))
            *native = values[static_cast<size_t>(i)];
        if constexpr (std::is_same_v<T, GUIStyle>)
            RunGUIStyleAfterDeserialize(elementClass, element);
    }
}

// Calls a parameterless instance method on an instance (an embedded value in place); a managed
// exception is logged.
void InvokeScriptFieldMethod(ScriptingMethodPtr method, const ScriptFieldInstance& instance);
