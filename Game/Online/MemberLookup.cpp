/*
 * Wraps the runtime's reflection searches so that a caller can pass one set of flags for both the
 * kind of member wanted and the scope to search. The three single look-ups and the listing strip
 * the kind bits through SearchFlags before asking the type. Only ListMembers reads those bits
 * first, to choose between fields, properties and methods, and AsMembers then gives the three
 * outcomes one array type. A null type or name gives a null or empty answer instead of a failing
 * call.
 */
#include "Game/Online/MemberLookup.h"

namespace Brelloq
{
namespace
{
// The search flags of a look-up by name: the member-kind bits only say what to look for.
MemberLookup::Flags SearchFlags(MemberLookup::Flags flags)
{
    // Public, static and get-field together are 16 + 8 + 0x400 = 0x418; clearing 0x400 and 0x1000
    // leaves 0x18, which is public and static alone.
    return static_cast<MemberLookup::Flags>(static_cast<int32_t>(flags) &
        ~(static_cast<int32_t>(MemberLookup::Flags::GetField) | static_cast<int32_t>(MemberLookup::Flags::GetProperty)));
}

template <class T>
mr::Array<mr::Ref<System::Reflection::MemberInfo>> AsMembers(mr::Array<mr::Ref<T>> found)
{
    // A null array from the runtime counts as length 0, so callers can loop over the result
    // without a null check.
    const int32_t count = found ? found.get_Length() : 0;
    mr::Array<mr::Ref<System::Reflection::MemberInfo>> members = mr::Array<mr::Ref<System::Reflection::MemberInfo>>::New(count);
    for (int32_t i = 0; i < count; ++i)
        members[i] = mr::Ref<System::Reflection::MemberInfo>(found[i].Get());
    return members;
}
} // namespace

mr::Ref<System::Reflection::MethodInfo> MemberLookup::FindMethod(mr::Ref<System::Type> type, mr::String name, Flags flags)
{
    if (!type || !name)
        return nullptr;
    return type->GetMethod(name, SearchFlags(flags));
}

mr::Ref<System::Reflection::PropertyInfo> MemberLookup::FindProperty(mr::Ref<System::Type> type, mr::String name, Flags flags)
{
    if (!type || !name)
        return nullptr;
    return type->GetProperty(name, SearchFlags(flags));
}

mr::Ref<System::Reflection::FieldInfo> MemberLookup::FindField(mr::Ref<System::Type> type, mr::String name, Flags flags)
{
    if (!type || !name)
        return nullptr;
    return type->GetField(name, SearchFlags(flags));
}

mr::Array<mr::Ref<System::Reflection::MemberInfo>> MemberLookup::ListMembers(mr::Ref<System::Type> type, Flags flags)
{
    if (!type)
        return mr::Array<mr::Ref<System::Reflection::MemberInfo>>::New(0);
    // The kind is read from the unstripped flags, and get-field is tested first: flags carrying
    // both kind bits list fields only.
    if (System::Reflection::HasFlag(flags, Flags::GetField))
        return AsMembers(type->GetFields(SearchFlags(flags)));
    if (System::Reflection::HasFlag(flags, Flags::GetProperty))
        return AsMembers(type->GetProperties(SearchFlags(flags)));
    return AsMembers(type->GetMethods(SearchFlags(flags)));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::MemberLookup, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MemberLookup");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, FindMethod, mr::Public);
    MR_STATIC_METHOD(c, FindProperty, mr::Public);
    MR_STATIC_METHOD(c, FindField, mr::Public);
    MR_STATIC_METHOD(c, ListMembers, mr::Public);
    MR_STATIC_METHOD(c, NoFlags, mr::Public);
    MR_STATIC_METHOD(c, WithGetField, mr::Public);
    MR_STATIC_METHOD(c, WithGetProperty, mr::Public);
    MR_STATIC_METHOD(c, Combine, mr::Public);
}
