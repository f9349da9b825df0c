/*
 * Gives the field handlers access to managed fields, arrays and lists, and turns engine-object
 * references into instance ids and back. An array field goes through one path: the accessor is
 * initialised, hands out a slot of array and count, the descriptor's element handler works on that
 * slot and may replace its array, and the caller decides whether SetArray stores it. A count of -1
 * means no array, while 0 is a real empty one. An instance with a null base stands for an absent
 * owner: field reads through it give null and writes are dropped.
 */
#include "Runtime/Serialize/ScriptFields/ScriptFieldAccessors.h"

#include <cstring>
#include <vector>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldBridge.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldClasses.h"
#include "Runtime/Serialize/TransferFlags.h"

namespace
{
constexpr uint32_t kScriptFieldThreadedLoadFlag = 0x800000;

ScriptingObjectPtr* ScriptFieldSlotAt(void* address)
{
    return static_cast<ScriptingObjectPtr*>(address);
}

// The items field of a list class: its first instance field, directly after the header.
ScriptingFieldPtr FindScriptListItemsField(ScriptingClassPtr listClass)
{
    std::vector<ScriptingFieldPtr> fields;
    Scripting::CollectFields(listClass, fields);
    for (ScriptingFieldPtr field : fields)
    {
        // Static fields are skipped because their offsets count from separate static storage and
        // could equal the items offset by chance. Matching by offset and not by name ties this to
        // the constant that GetArray and SetArray use.
        if ((Scripting::GetFieldFlags(field) & kScriptFieldStatic) == 0 && Scripting::GetFieldOffset(field) == kScriptListItemsOffset)
            return field;
    }
    return nullptr;
}
} // namespace

ScriptingObjectPtr NewScriptFieldObject(ScriptingClassPtr klass)
{
    // Callers pass descriptor classes straight in, so a null class has to end in a null object
    // here.
    if (klass == nullptr)
        return nullptr;
    return Scripting::NewObjectAndConstructLogged(klass);
}

ScriptingObjectPtr ReadScriptObjectField(const ScriptFieldInstance& instance, uint32_t fieldOffset)
{
    if (instance.base == nullptr)
        return nullptr;
    return *ScriptFieldSlotAt(instance.FieldAddress(fieldOffset));
}

void WriteScriptObjectField(const ScriptFieldInstance& instance, uint32_t fieldOffset, ScriptingObjectPtr value)
{
    if (instance.base != nullptr)
        *ScriptFieldSlotAt(instance.FieldAddress(fieldOffset)) = value;
}

ScriptFieldInstance GetOrCreateScriptObjectField(const ScriptFieldDescriptor& descriptor, const ScriptFieldInstance& instance, bool store)
{
    // An absent owner yields an absent nested instance and nothing is created, since there would
    // be no field to hold the object.
    if (instance.base == nullptr)
        return ScriptFieldInstance{true, nullptr, nullptr, -1};
    ScriptingObjectPtr object = ReadScriptObjectField(instance, descriptor.offset);
    if (object == nullptr)
    {
        object = NewScriptFieldObject(descriptor.typeClass);
        // Without store the new object is reachable only through the returned instance, and the
        // field stays null.
        if (store)
            WriteScriptObjectField(instance, descriptor.offset, object);
    }
    // The class comes from the object itself, so a field holding a derived object reports the
    // derived class. The offset is -1 because an object instance is addressed from its own start.
    return ScriptFieldInstance{true, object, object != nullptr ? Scripting::GetObjectClass(object) : nullptr, -1};
}

ScriptFieldInstance GetNestedScriptFieldInstance(const ScriptFieldDescriptor& descriptor, const ScriptFieldInstance& owner)
{
    if (descriptor.isValueType)
    {
        // The struct lies inside its owner; its own field offsets count a header it does not have.
        const int32_t ownerOffset = owner.isObject ? 0 : owner.offset - static_cast<int32_t>(kScriptObjectHeaderSize);
        // Offsets add up through nested structs, less one header per struct level. If the header
        // were 16 bytes, a struct at 24 in an object gets offset 24, and a struct at field offset
        // 20 inside that one gets 20 + (24 - 16) = 28. The base remains the outermost object or
        // array.
        return ScriptFieldInstance{false, owner.base, descriptor.typeClass, static_cast<int32_t>(descriptor.offset) + ownerOffset};
    }
    // A null class field is filled in its owner here whatever the kind of pass, so visiting a
    // nested class can change the owner.
    return GetOrCreateScriptObjectField(descriptor, owner, true);
}

ScriptingClassPtr GetScriptArrayFieldElementClass(ScriptingClassPtr typeClass, int32_t typeKind)
{
    if (typeClass == nullptr)
        return nullptr;
    if (typeKind == kScriptTypeSzArray)
        return mirrak_class_get_element_class(typeClass);
    if (!ScriptFieldClassTests::IsGenericList(typeClass))
        return nullptr;
    // The element type of a list is read from its items array: a list of int has an int[] there,
    // which gives int.
    ScriptingFieldPtr items = FindScriptListItemsField(typeClass);
    ScriptingClassPtr itemsClass = items != nullptr ? Scripting::GetClassFromType(Scripting::GetFieldType(items)) : nullptr;
    return itemsClass != nullptr ? mirrak_class_get_element_class(itemsClass) : nullptr;
}

void ScriptArrayFieldAccessor::Init(const ScriptFieldInstance& instance, const ScriptFieldDescriptor& descriptor)
{
    m_Owner = instance;
    m_FieldOffset = descriptor.offset;
    m_ElementClass = descriptor.valueClass;
    // Every kind other than a single-dimension array is handled as a list.
    m_IsList = descriptor.typeKind != kScriptTypeSzArray;
    // Cleared first so that an accessor initialised again cannot keep the list of its previous
    // field.
    m_List = nullptr;
    if (m_IsList && instance.base != nullptr)
    {
        m_List = ReadScriptObjectField(instance, descriptor.offset);
        if (m_List == nullptr)
            m_List = NewScriptFieldObject(descriptor.typeClass);
    }
}

ScriptArraySlot ScriptArrayFieldAccessor::GetArray() const
{
    if (m_Owner.base == nullptr)
        return ScriptArraySlot{};
    if (!m_IsList)
    {
        ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(ReadScriptObjectField(m_Owner, m_FieldOffset));
        if (array == nullptr)
            return ScriptArraySlot{};
        return ScriptArraySlot{array, static_cast<int32_t>(Scripting::GetArrayLength(array))};
    }
    if (m_List == nullptr)
        return ScriptArraySlot{};
    char* list = reinterpret_cast<char*>(m_List);
    ScriptingArrayPtr items = *reinterpret_cast<ScriptingArrayPtr*>(list + kScriptListItemsOffset);
    if (items == nullptr)
        return ScriptArraySlot{};
    int32_t size = 0;
    std::memcpy(&size, list + kScriptListSizeOffset, sizeof(size));
    // A size the items array cannot hold is not trusted.
    const size_t length = Scripting::GetArrayLength(items);
    // The items array may have spare room, so the list's size counts and not the array length.
    // With 8 items, a size of 5 is used as it is, while 12 or -1 becomes 8.
    if (size < 0 || static_cast<size_t>(size) > length)
        size = static_cast<int32_t>(length);
    return ScriptArraySlot{items, size};
}

void ScriptArrayFieldAccessor::SetArray(const ScriptArraySlot& slot)
{
    if (m_Owner.base == nullptr)
        return;
    if (!m_IsList)
    {
        WriteScriptObjectField(m_Owner, m_FieldOffset, reinterpret_cast<ScriptingObjectPtr>(slot.array));
        return;
    }
    if (m_List == nullptr)
        return;
    char* list = reinterpret_cast<char*>(m_List);
    *reinterpret_cast<ScriptingArrayPtr*>(list + kScriptListItemsOffset) = slot.array;
    // A slot without an array carries -1, which must not become a list's size; it is stored as 0.
    const int32_t size = slot.count < 0 ? 0 : slot.count;
    std::memcpy(list + kScriptListSizeOffset, &size, sizeof(size));
    // This matters when Init made the list, as the field is still null until now. For an existing
    // list it writes the same reference again.
    WriteScriptObjectField(m_Owner, m_FieldOffset, m_List);
}

ScriptArraySlot RunScriptArrayFieldElements(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context,
    ScriptArrayFieldAccessor& accessor, bool emptyWhenMissing)
{
    accessor.Init(context.instance, descriptor);
    ScriptArraySlot slot;
    if (context.instance.base != nullptr)
        slot = accessor.GetArray();
    if (emptyWhenMissing && slot.count == -1)
    {
        ScriptingClassPtr elementClass = accessor.GetElementClass();
        slot.array = Scripting::NewArray(elementClass, static_cast<int>(GetScriptArrayElementSize(elementClass)), 0);
        // If no array could be made the count stays -1, so callers still see a missing array.
        slot.count = slot.array != nullptr ? 0 : -1;
    }
    ScriptArrayElementContext elementContext;
    // Only the base part is copied. What the handler changes in the copied members themselves does
    // not reach the caller's context.
    static_cast<ScriptFieldContext&>(elementContext) = context;
    // The handler gets the address of the local slot, so a replaced array or count shows in the
    // returned value. The pointer must not be kept after the call.
    elementContext.arraySlot = &slot;
    // The handler runs for a missing or empty array too. The nested-class handler, for one, takes
    // its sub-commands before it looks at the slot.
    descriptor.elementHandler(descriptor, elementContext);
    return slot;
}

void ReadScriptArrayField(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
{
    ScriptArrayFieldAccessor accessor;
    const ScriptArraySlot slot = RunScriptArrayFieldElements(descriptor, context, accessor, false);
    // At -1 neither the field nor the handler supplied an array, so the field is left alone. A
    // count of 0 is stored.
    if (slot.count != -1)
        accessor.SetArray(slot);
}

void WriteScriptArrayField(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
{
    ScriptArrayFieldAccessor accessor;
    // The returned slot is dropped and SetArray is not called, so neither the substitute array nor
    // a list made by Init reaches the field.
    RunScriptArrayFieldElements(descriptor, context, accessor, true);
}

void InvokeScriptFieldCallbackOfPass(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context,
    uint32_t transferFlags, bool writingPass)
{
    // A before-serialize callback in a reading pass compares true with false and is skipped; any
    // other callback in a writing pass is skipped the same way.
    if (descriptor.isBeforeSerialize != writingPass || (transferFlags & kTransferNoSerializationCallbacks) != 0)
        return;
    InvokeScriptFieldMethod(descriptor.callbackMethod, context.instance);
}

void RunGUIStyleAfterDeserialize(ScriptingClassPtr styleClass, ScriptingObjectPtr style)
{
    if (style == nullptr)
        return;
    ScriptingMethodPtr method = Scripting::FindMethodInClassOrParents(styleClass, "InternalOnAfterDeserialize", Scripting::kMethodFilterInstanceOnly);
    // A null method is ignored by the call, so it needs no test here.
    InvokeScriptFieldMethod(method, ScriptFieldInstance{true, style, styleClass, -1});
}

uint32_t GetScriptArrayElementSize(ScriptingClassPtr elementClass)
{
    if (elementClass == nullptr)
        return 0;
    // Arrays of classes hold references, so each element takes one pointer whatever the size of
    // the object. Value types lie in the array itself.
    if (!Scripting::IsValueType(elementClass))
        return sizeof(void*);
    return static_cast<uint32_t>(Scripting::GetClassValueSize(elementClass));
}

bool ResizeScriptArraySlot(ScriptArraySlot& slot, ScriptingClassPtr elementClass, int32_t count)
{
    // A list with 3 elements and room for 4 is kept for a count of 3. A count of 2 or 5 gets a new
    // array, and the old elements are not copied over.
    if (slot.array != nullptr && slot.count == count && Scripting::GetArrayLength(slot.array) >= static_cast<size_t>(count))
        return true;
    ScriptingArrayPtr array = Scripting::NewArray(elementClass, static_cast<int>(GetScriptArrayElementSize(elementClass)), static_cast<size_t>(count));
    // On failure the slot keeps its former array and count.
    if (array == nullptr)
        return false;
    slot.array = array;
    slot.count = count;
    return true;
}

void ScriptArrayElementIterator::Init(ScriptArraySlot& slot, ScriptingClassPtr elementClass, const ScriptFieldCursor& cursor)
{
    // The slot is held by pointer, so it must outlive the iterator, and Init must come before
    // SetupElement.
    m_Slot = &slot;
    m_ElementClass = elementClass;
    m_IsValueType = Scripting::IsValueType(elementClass);
    m_ElementSize = GetScriptArrayElementSize(elementClass);
    m_Cursor = cursor;
}

ScriptFieldInstance ScriptArrayElementIterator::SetupElement(int32_t index)
{
    // All elements run the same commands and a run uses the cursor up, so without the rewind the
    // elements after the first would find none left.
    m_Cursor.current = m_Cursor.begin;
    m_Cursor.remaining = m_Cursor.total;
    // A struct element is addressed in place, with the array as base. If the data began at 32 and
    // elements took 12 bytes, index 2 would lie at 32 + 2 * 12 = 56.
    if (m_IsValueType)
        return ScriptFieldInstance{false, m_Slot->array, m_ElementClass,
            static_cast<int32_t>(kScriptArrayDataOffset + static_cast<uint32_t>(index) * m_ElementSize)};
    ScriptingObjectPtr element = *Scripting::GetArrayElementPtr(m_Slot->array, static_cast<size_t>(index));
    if (element == nullptr)
    {
        element = NewScriptFieldObject(m_ElementClass);
        // The new object is stored in the array at once; otherwise what is read into it would be
        // lost with the returned instance.
        Scripting::SetArrayElement(m_Slot->array, static_cast<size_t>(index), element);
    }
    return ScriptFieldInstance{true, element, element != nullptr ? Scripting::GetObjectClass(element) : nullptr, -1};
}

namespace
{
// A wrapper of another class would be a typed field holding a foreign object.
ScriptingObjectPtr ScriptReferenceOfFieldClass(ScriptingObjectPtr wrapper, ScriptingClassPtr klass)
{
    // A null field class turns the check off and the wrapper passes as it is.
    if (wrapper != nullptr && klass != nullptr && !Scripting::ClassHasParent(Scripting::GetObjectClass(wrapper), klass))
        return nullptr;
    return wrapper;
}
} // namespace

ScriptingObjectPtr GetScriptReferenceForInstanceID(int32_t instanceID, ScriptingClassPtr klass, uint32_t transferFlags)
{
    // Id 0 means no reference and is answered without asking the bridge.
    if (instanceID == 0)
        return nullptr;
    const ScriptFieldBridge& bridge = GetScriptFieldBridge();
    ScriptingObjectPtr wrapper = (transferFlags & kScriptFieldThreadedLoadFlag) != 0 ? bridge.getWrapperForInstanceIDThreaded(instanceID)
                                                                                     : bridge.getWrapperForInstanceID(instanceID);
    return ScriptReferenceOfFieldClass(wrapper, klass);
}

ScriptingObjectPtr GetLiveScriptReferenceForInstanceID(int32_t instanceID, ScriptingClassPtr klass, bool& live)
{
    // For id 0 null is a definite answer, so live stays true and a visiting pass stores the null.
    live = true;
    if (instanceID == 0)
        return nullptr;
    const ScriptFieldBridge& bridge = GetScriptFieldBridge();
    ScriptingObjectPtr wrapper = bridge.getLiveWrapperForInstanceID != nullptr ? bridge.getLiveWrapperForInstanceID(instanceID) : nullptr;
    // Set before the class check on purpose of order: a live object of an unfitting class returns
    // null with live true, so the caller stores null instead of keeping its old value.
    live = wrapper != nullptr;
    return ScriptReferenceOfFieldClass(wrapper, klass);
}

int32_t GetScriptReferenceInstanceID(ScriptingObjectPtr wrapper)
{
    // Null maps to 0, the counterpart of the lookups above, so an empty reference survives the
    // round trip.
    return wrapper != nullptr ? GetScriptFieldBridge().getInstanceIDFromWrapper(wrapper) : 0;
}

void InvokeScriptFieldMethod(ScriptingMethodPtr method, const ScriptFieldInstance& instance)
{
    if (method == nullptr || instance.base == nullptr)
        return;
    ScriptingMethodCall call(method);
    // Field offsets of a struct count a header, so the address at exactly the header size is the
    // struct's first byte. The method then works on the embedded value and not on a boxed copy.
    if (instance.isObject)
        call.SetTarget(instance.ManagedObject());
    else
        call.SetValueTarget(instance.FieldAddress(kScriptObjectHeaderSize));
    call.Invoke();
}
