// The script-field operations of type-tree building: each field appends the nodes of its stored
// form (name, type name, byte size, version, meta flags, alignment marks). Only single fields of
// numbers and engine value types are given their addresses, so only they get byte offsets; the
// rest is described from scratch values and never depends on the instance's content.
#include <cstdint>

#include "Runtime/Core/String.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldAccessors.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldCommands.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldValueForms.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace TypeTreeBuildScriptFields
{
namespace F = ScriptFieldValueForms;
using TB = TypeTreeBuildTransfer;

// The value's node: opened, its members, closed.
template <class T>
void AddValueNode(TB& transfer, T& value, const char* name, const char* typeName, uint32_t metaFlags)
{
    transfer.BeginTransfer(name, typeName, &value, static_cast<TransferMetaFlags>(metaFlags));
    if constexpr (F::kIsVectorValue<T>)
        transfer.AddMetaFlag(kMetaVectorValue);
    F::TransferMembers(value, transfer);
    transfer.EndTransfer();
}

// "vector" → "Array" ("size", then the element "data" the callback adds) → aligned.
template <class AddElement>
void AddVectorShape(TB& transfer, const ScriptFieldDescriptor& descriptor, AddElement addElement, bool alignAfterElement, bool alignAfterField)
{
    SInt32 size = 0;
    transfer.BeginTransfer(descriptor.name, CommonString::k_vector, nullptr, static_cast<TransferMetaFlags>(descriptor.metaFlags));
    transfer.BeginArrayTransfer(CommonString::k_Array, CommonString::k_Array, size, kNoTransferMetaFlags);
    addElement();
    transfer.EndArrayTransfer();
    if (alignAfterElement)
        transfer.Align();
    transfer.EndTransfer();
    if (alignAfterField)
        transfer.Align();
}

// "PPtr<$" + the class's short name + ">", whatever the name's length.
core::string ReferenceTypeName(ScriptingClassPtr klass)
{
    core::string name(kMemString);
    name += "PPtr<$";
    if (klass != nullptr)
        name += Scripting::GetClassName(klass);
    name += ">";
    return name;
}

struct Ops
{
    template <class T>
    static void Value(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        TB& transfer = context.Transfer<TB>();
        T scratch{};
        T* value = context.instance.base != nullptr ? static_cast<T*>(context.instance.FieldAddress(descriptor.offset)) : &scratch;
        AddValueNode(transfer, *value, descriptor.name, F::StoredTypeName<T>(), descriptor.metaFlags);
        if constexpr (F::kAlignsAfter<T>)
            transfer.Align();
    }

    template <class T>
    static void AddArrayNodes(const ScriptFieldDescriptor& descriptor, TB& transfer)
    {
        T element{};
        AddVectorShape(transfer, descriptor, [&] { AddValueNode(transfer, element, CommonString::k_data, F::StoredTypeName<T>(), 0); }, true,
            F::kAlignsAfter<T>);
    }

    template <class T>
    static void Array(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        AddArrayNodes<T>(descriptor, context.Transfer<TB>());
    }

    // A fixed buffer has an array's nodes; its length is not recorded.
    template <class T>
    static void Fixed(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        AddArrayNodes<T>(descriptor, context.Transfer<TB>());
    }

    static void StringValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        TB& transfer = context.Transfer<TB>();
        core::string scratch(kMemString);
        transfer.TransferString(scratch, descriptor.name, static_cast<TransferMetaFlags>(descriptor.metaFlags));
    }

    static void StringArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        TB& transfer = context.Transfer<TB>();
        core::string scratch(kMemString);
        AddVectorShape(transfer, descriptor, [&] { transfer.TransferString(scratch, CommonString::k_data); }, true, false);
    }

    template <class T>
    static void WrappedValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        T scratch{};
        AddValueNode(context.Transfer<TB>(), scratch, descriptor.name, F::StoredTypeName<T>(), descriptor.metaFlags);
    }

    template <class T>
    static void WrappedArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        AddArrayNodes<T>(descriptor, context.Transfer<TB>());
    }

    static void ReferenceValue(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        F::ReferenceForm scratch;
        const core::string typeName = ReferenceTypeName(descriptor.valueClass);
        AddValueNode(context.Transfer<TB>(), scratch, descriptor.name, typeName.c_str(), descriptor.metaFlags);
    }

    // References are not aligned, as element or as field.
    static void ReferenceArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        TB& transfer = context.Transfer<TB>();
        F::ReferenceForm scratch;
        const core::string typeName = ReferenceTypeName(descriptor.valueClass);
        AddVectorShape(transfer, descriptor, [&] { AddValueNode(transfer, scratch, CommonString::k_data, typeName.c_str(), 0); }, false, false);
    }

    static void NestedClass(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        TB& transfer = context.Transfer<TB>();
        // A null class field of a live instance is created here, as every kind does.
        const ScriptFieldInstance nested = GetNestedScriptFieldInstance(descriptor, context.instance);
        ScriptFieldCursor sub = TakeScriptFieldSubCommands(context, descriptor.subCommandCount);
        transfer.BeginTransfer(descriptor.name, descriptor.typeName, nullptr, static_cast<TransferMetaFlags>(descriptor.metaFlags));
        RunScriptFieldCursor(sub, nested, context.transfer);
        transfer.EndTransfer();
    }

    // The field's node has the element class's name; its one "data" describes every element.
    static void NestedClassArray(const ScriptFieldDescriptor& descriptor, ScriptArrayElementContext& context)
    {
        TB& transfer = context.Transfer<TB>();
        ScriptFieldCursor sub = TakeScriptFieldSubCommands(context, descriptor.subCommandCount);
        SInt32 size = 0;
        transfer.BeginTransfer(descriptor.name, descriptor.elementTypeName, nullptr, static_cast<TransferMetaFlags>(descriptor.metaFlags));
        transfer.BeginArrayTransfer(CommonString::k_Array, CommonString::k_Array, size, kNoTransferMetaFlags);
        transfer.BeginTransfer(CommonString::k_data, descriptor.elementTypeName, nullptr, kNoTransferMetaFlags);
        RunScriptFieldCursor(sub, ScriptFieldInstance{false, nullptr, descriptor.valueClass, -1}, context.transfer);
        transfer.EndTransfer();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }

    static void ArrayField(const ScriptFieldDescriptor& descriptor, ScriptFieldContext& context)
    {
        ScriptArrayFieldAccessor accessor;
        RunScriptArrayFieldElements(descriptor, context, accessor, false);
    }

    // Describing the fields never runs the serialization callbacks.
    static void InvokeCallback(const ScriptFieldDescriptor&, ScriptFieldContext&) {}
};
} // namespace TypeTreeBuildScriptFields

void SetupTypeTreeBuildHandlerTable(ScriptFieldHandlerTable& table)
{
    FillNamedScriptFieldTable<TypeTreeBuildScriptFields::Ops>(table);
}
