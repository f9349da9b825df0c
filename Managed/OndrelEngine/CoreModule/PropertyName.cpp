// OndrelEngine.PropertyName's members, the PropertyNameUtils binding and their descriptions.
#include "Managed/OndrelEngine/CoreModule/PropertyName.h"

#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
namespace
{
// The one-argument format the identifier is printed with.
constexpr const char* kPropertyNameFormat = "{0}";
} // namespace

void PropertyName::ctor(mr::String name)
{
    // The text itself is not kept: only the identifier stays, so the name cannot be recovered from
    // a PropertyName later.
    id = PropertyNameUtils::PropertyNameFromString(name).id;
}

bool PropertyName::Equals(mr::Ref<mr::Object> other) const
{
    // Null is tested before GetClass is called through the reference, and the exact class match
    // makes the Unbox below valid.
    if (other.ObjectStart() == nullptr || other->GetClass() != mr::ClassOf<PropertyName>())
        return false;
    return mr::Unbox<PropertyName>(other).id == id;
}

mr::String PropertyName::ToString() const
{
    // This prints the identifier, not the original name. The identifier is signed, so one with all
    // 32 bits set prints as -1.
    return mr::String::Format(mr::String::FromUtf8(kPropertyNameFormat), id);
}

PropertyName PropertyNameUtils::PropertyNameFromString(mr::String name)
{
    // Starting from 0 keeps the result defined, and equal to the identifier of an empty name,
    // should the call leave it unwritten.
    PropertyName result{0};
    // The returned integer is dropped because the same identifier arrives through `result`.
    PropertyNameFromString_Injected(name, result);
    return result;
}

int32_t PropertyNameUtils::PropertyNameFromString_Injected(mr::String name, PropertyName& result)
{
    return MR_ICALL("OndrelEngine.PropertyNameUtils::PropertyNameFromString_Injected(System.String,OndrelEngine.PropertyName&)",
        int32_t (*)(mr::String, PropertyName&))(name, result);
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::PropertyName, c)
{
    using OndrelEngine::PropertyName;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "PropertyName");
    MR_FIELD(c, id, mr::Internal);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Equals, mr::Public).Virtual();
    MR_METHOD(c, GetHashCode, mr::Public).Virtual();
    MR_METHOD(c, ToString, mr::Public).Virtual();
    // Comparison looks at identifiers alone, so two different texts that share a CRC-32 count as
    // equal.
    MR_STATIC_METHOD(c, op_Equality, mr::Public);
    MR_STATIC_METHOD(c, op_Inequality, mr::Public);
}

MR_DESCRIBE(OndrelEngine::PropertyNameUtils, c)
{
    using OndrelEngine::PropertyNameUtils;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "PropertyNameUtils");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, PropertyNameFromString, mr::Internal);
    MR_STATIC_METHOD(c, PropertyNameFromString_Injected, mr::Private);
}
