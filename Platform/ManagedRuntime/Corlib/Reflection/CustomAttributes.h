// Custom attribute queries and System.AttributeUsageAttribute. The attribute objects are made
// once per record by the layer and shared: every query returns a new array of the same objects.
// Any attached thread.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Reflection/MemberInfo.h"

namespace System {

enum class AttributeTargets : int32_t {
    Assembly = 1,
    Module = 2,
    Class = 4,
    Struct = 8,
    Enum = 16,
    Constructor = 32,
    Method = 64,
    Property = 128,
    Field = 256,
    Event = 512,
    Interface = 1024,
    Parameter = 2048,
    Delegate = 4096,
    ReturnValue = 8192,
    GenericParameter = 16384,
    All = 32767,
};

// Where an attribute class may be used and whether members inherit it (default: true).
class AttributeUsageAttribute : public Attribute {
    MR_CLASS(AttributeUsageAttribute, Attribute)
public:
    AttributeTargets validOn;
    bool allowMultiple;
    bool inherited;
    void ctor(AttributeTargets targets)
    {
        Base::ctor();
        validOn = targets;
        allowMultiple = false;
        inherited = true;
    }
    // The named arguments of the attribute's declaration (AllowMultiple, Inherited), for
    // descriptions written in C++.
    void ctor(AttributeTargets targets, bool multiple, bool inheritedByDerived)
    {
        ctor(targets);
        allowMultiple = multiple;
        inherited = inheritedByDerived;
    }
    AttributeTargets get_ValidOn() { return validOn; }
    bool get_AllowMultiple() { return allowMultiple; }
    void set_AllowMultiple(bool value) { allowMultiple = value; }
    bool get_Inherited() { return inherited; }
    void set_Inherited(bool value) { inherited = value; }
};

}  // namespace System

namespace mr {

// The attribute object of a record, made on first use by its factory and kept for the process.
Object* AttributeObjectOf(const AttributeRecord& record);
// Whether attributes of this class pass to derived members (its AttributeUsage, inherited
// from its base attribute classes; true when none says otherwise).
bool AttributeIsInherited(const ManagedClass* attributeClass);
// The attribute objects of a member in declaration order, of attributeClass or derived from it
// (null: all); with inherit, followed by the inheritable ones of the members it inherits from.
std::vector<Object*> CollectCustomAttributes(System::Reflection::MemberInfo* member, const ManagedClass* attributeClass, bool inherit);

}  // namespace mr
