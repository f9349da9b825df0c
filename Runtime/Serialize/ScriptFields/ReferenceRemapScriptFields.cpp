// The script-field operations of reference remapping: every engine-object reference a script's
// fields hold (directly, in arrays and lists, in nested classes and in styles) goes to the
// transfer's functor in field order with the meta flags in force; in write-back mode the answers
// are stored back. Plain data holds no references and is passed over.
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldAccessors.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldCommands.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldValueForms.h"

namespace ReferenceRemapScriptFields
{
using RT = ReferenceRemapTransfer;

// Pushes the meta flags for its lifetime when they are not 0.
class ScopedRemapMetaFlags
{
public:
    ScopedRemapMetaFlags(RT& transfer, uint32_t metaFlags) : m_Transfer(transfer), m_Pushed(metaFlags != 0)
    {
        if (m_Pushed)
            m_Transfer.PushMetaFlag(static_cast<TransferMetaFlags>(metaFlags));
    }
    ~ScopedRemapMetaFlags()
    {
        if (m_Pushed)
            m_Transfer.PopMetaFlag();
    }
    ScopedRemapMetaFlags(const ScopedRemapMetaFlags&) = delete;
    ScopedRemapMetaFlags& operator=(const ScopedRemapMetaFlags&) = delete;

private:
    RT& m_Transfer;
    bool m_Pushed;
};

// One id through the functor with the flags in force and the field's own (the union a push of
// them would make); replaced in write-back mode.
void RemapOneInstanceID(RT& transfer, int32_t& instanceID, uint32_t fieldMetaFlags = 0)
{
    GenerateIDFunctor* functor = transfer.GetGenerateIDFunctor();
    if (functor == nullptr)
        return;
    const SInt32 remapped = functor->GenerateInstanceID(instanceID, static_cast<TransferMetaFlags>(transfer.GetMetaFlags() | fieldMetaFlags));
    if (transfer.IsWriteBack())
        instanceID = remapped;
}

void RemapGUIStyleReferences(GUIStyle& style, RT& transfer)
{
    for (GUIStyleState& state : style.states)
        RemapOneInstanceID(transfer, state.background);
    RemapOneInstanceID(transfer, style.font);
}

// Stores the reference for the id into *slot. In write-back mode through the usual lookup; a
// pass that only visits resolves ids among live objects alone, and keeps the value it has when the
// object is not live.
void StoreRemappedReference(RT& transfer, ScriptingObjectPtr* slot, int32_t instanceID, ScriptingClassPtr klass)
{
    if (transfer.IsWriteBack())
    {
        *slot = GetScriptReferenceForInstanceID(instanceID, klass, transfer.GetFlags());
        return;
    }
    bool live = false;
    ScriptingObjectPtr wrapper = GetLiveScriptReferenceForInstanceID(instanceID, klass, live);
    if (live)
        *slot = wrapper;
}

ScriptingObjectPtr* FieldSlot(const ScriptFieldInstance& instance, uint32_t offset)
{
    return static_cast<ScriptingObjectPtr*>(instance.FieldAddress(offset));
}

struct Ops
{
    template <class T>
    static void Value(const ScriptFieldDescriptor&, ScriptFieldContext&)
    {
    }
    template <class T>
    static void Array(const ScriptFieldDescriptor&, ScriptArrayElementContext&)
    {
    }
    template <class T>
    static void Fixed(const ScriptFieldDescriptor&, ScriptFieldContext&)
    {
    }
    static void StringValue(const ScriptFieldDescriptor&, ScriptFieldContext&) {}
    static void StringArray(const ScriptFieldDescriptor&, ScriptArrayElementContext&) {}

    // Curves, gradients and offsets hold no references: their value is copied out and back.
    // A style's nine references are remapped on a copy that is then assigned back.
    template <class T>
    static void RemapWrappedValue(RT& transfer, T& native, uint32_t metaFlags)
    {
        if constexpr (std::is_same_v<T, GUIStyle>)
        {
            GUIStyle copy = native;
            {
                ScopedRemapMetaFlags scoped(transfer, metaFlags);
                RemapGUIStyleReferences(copy, transfer);
            }
            native = copy;
        }
        else
        {
            const T copy = native;
            native = copy;
        }
    }

    template <class T>
    static void WrappedValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        if (context.instance.base == nullptr)
            return;
        RT& transfer = context.Transfer<RT>();
        ScriptingObjectPtr* slot = FieldSlot(context.instance, descriptor.offset);
        ScriptingObjectPtr object = *slot != nullptr ? *slot : NewScriptFieldObject(descriptor.typeClass);
        if (T* native = GetScriptWrappedValue<T>(object))
            RemapWrappedValue(transfer, *native, descriptor.metaFlags);
        *slot = object;
    }

    template <class T>
    static void WrappedArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        RT& transfer = context.Transfer<RT>();
        ScriptArraySlot& slot = *context.arraySlot;
        if (slot.array == nullptr || slot.count <= 0)
            return;
        for (int32_t i = 0; i < slot.count; ++i)
        {
            ScriptingObjectPtr element = *Scripting::GetArrayElementPtr(slot.array, static_cast<size_t>(i));
            if (element == nullptr)
            {
                element = NewScriptFieldObject(descriptor.valueClass);
                Scripting::SetArrayElement(slot.array, static_cast<size_t>(i), element);
            }
            if (T* native = GetScriptWrappedValue<T>(element))
                RemapWrappedValue(transfer, *native, descriptor.metaFlags);
        }
    }

    static void ReferenceValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        if (context.instance.base == nullptr)
            return;
        RT& transfer = context.Transfer<RT>();
        ScriptingObjectPtr* slot = FieldSlot(context.instance, descriptor.offset);
        int32_t instanceID = GetScriptReferenceInstanceID(*slot);
        RemapOneInstanceID(transfer, instanceID, descriptor.metaFlags);
        StoreRemappedReference(transfer, slot, instanceID, descriptor.valueClass);
    }

    // The ids of the array go through the functor in one pass, under one push of the flags.
    static void ReferenceArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        RT& transfer = context.Transfer<RT>();
        ScriptArraySlot& slot = *context.arraySlot;
        if (slot.array == nullptr || slot.count <= 0)
            return;
        dynamic_array<int32_t> instanceIDs(kMemTempAlloc);
        instanceIDs.resize_uninitialized(static_cast<size_t>(slot.count));
        for (int32_t i = 0; i < slot.count; ++i)
            instanceIDs[static_cast<size_t>(i)] = GetScriptReferenceInstanceID(*Scripting::GetArrayElementPtr(slot.array, static_cast<size_t>(i)));
        {
            ScopedRemapMetaFlags scoped(transfer, descriptor.metaFlags);
            for (int32_t& instanceID : instanceIDs)
                RemapOneInstanceID(transfer, instanceID);
        }
        for (int32_t i = 0; i < slot.count; ++i)
        {
            ScriptingObjectPtr element = *Scripting::GetArrayElementPtr(slot.array, static_cast<size_t>(i));
            StoreRemappedReference(transfer, &element, instanceIDs[static_cast<size_t>(i)], descriptor.valueClass);
            Scripting::SetArrayElement(slot.array, static_cast<size_t>(i), element);
        }
    }

    static void NestedClass(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        RT& transfer = context.Transfer<RT>();
        const ScriptFieldInstance nested = GetNestedScriptFieldInstance(descriptor, context.instance);
        ScriptFieldCursor sub = TakeScriptFieldSubCommands(context, descriptor.subCommandCount);
        ScopedRemapMetaFlags scoped(transfer, descriptor.metaFlags);
        RunScriptFieldCursor(sub, nested, context.transfer);
    }

    static void NestedClassArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        RT& transfer = context.Transfer<RT>();
        ScriptFieldCursor sub = TakeScriptFieldSubCommands(context, descriptor.subCommandCount);
        ScriptArraySlot& slot = *context.arraySlot;
        if (slot.array == nullptr || slot.count <= 0)
            return;
        ScopedRemapMetaFlags scoped(transfer, descriptor.metaFlags);
        ScriptArrayElementIterator elements;
        elements.Init(slot, descriptor.valueClass, sub);
        for (int32_t i = 0; i < slot.count; ++i)
        {
            const ScriptFieldInstance element = elements.SetupElement(i);
            RunScriptFieldCursor(elements.Cursor(), element, context.transfer);
        }
    }

    // A missing array is visited as an empty one; in write-back mode it is stored (a null list
    // field gets the new list).
    static void ArrayField(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        RT& transfer = context.Transfer<RT>();
        ScriptArrayFieldAccessor accessor;
        const ScriptArraySlot slot = RunScriptArrayFieldElements(descriptor, context, accessor, true);
        if (transfer.IsWriteBack() && slot.count != -1)
            accessor.SetArray(slot);
    }

    // Before-serialize runs unless the flags forbid callbacks; after-deserialize only when the
    // pass writes back.
    static void InvokeCallback(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        RT& transfer = context.Transfer<RT>();
        if (descriptor.isAfterDeserialize && !transfer.IsWriteBack())
            return;
        if (descriptor.isBeforeSerialize && (transfer.GetFlags() & kTransferNoSerializationCallbacks) != 0)
            return;
        InvokeScriptFieldMethod(descriptor.callbackMethod, context.instance);
    }
};
} // namespace ReferenceRemapScriptFields

void SetupReferenceRemapHandlerTable(ScriptFieldHandlerTable& table)
{
    FillNamedScriptFieldTable<ReferenceRemapScriptFields::Ops>(table);
}
