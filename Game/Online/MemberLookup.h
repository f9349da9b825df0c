// MemberLookup: the runtime's reflection searches for the game's reflection-based components:
// a type's method, property or field by name under a set of search flags, its members of one
// kind, and the flag sets themselves (instance 4, static 8, public 16, flatten hierarchy 64,
// get-field 0x400, get-property 0x1000). Any attached thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/MemberInfo.h"

namespace Brelloq
{
class MemberLookup : public mr::Object
{
    MR_CLASS(MemberLookup, mr::Object)
public:
    using Flags = System::Reflection::BindingFlags;

    // Null when the type has no such member under the flags (or no type is given).
    static mr::Ref<System::Reflection::MethodInfo> FindMethod(mr::Ref<System::Type> type, mr::String name, Flags flags);
    static mr::Ref<System::Reflection::PropertyInfo> FindProperty(mr::Ref<System::Type> type, mr::String name, Flags flags);
    static mr::Ref<System::Reflection::FieldInfo> FindField(mr::Ref<System::Type> type, mr::String name, Flags flags);
    // The members of the kind the flags name: fields with get-field, properties with
    // get-property, otherwise methods.
    static mr::Array<mr::Ref<System::Reflection::MemberInfo>> ListMembers(mr::Ref<System::Type> type, Flags flags);

    static Flags NoFlags() { return Flags::Default; }
    static Flags WithGetField(Flags flags) { return flags | Flags::GetField; }
    static Flags WithGetProperty(Flags flags) { return flags | Flags::GetProperty; }
    static Flags Combine(Flags a, Flags b) { return a | b; }
};
} // namespace Brelloq
