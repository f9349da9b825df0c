/*
 * Converts texts to base64 and back by way of their UTF-8 bytes, so the two conversions must keep
 * using the same encoding.
 */
#include "Game/App/StringUtil.h"

#include "Platform/ManagedRuntime/Corlib/Convert.h"
#include "Platform/ManagedRuntime/Corlib/Text/Encoding.h"

namespace Brelloq
{
mr::String StringUtil::ToBase64(mr::String text)
{
    // "Hi" becomes the bytes 48 69 and then "SGk="; an empty or null text gives an empty result.
    mr::Array<uint8_t> bytes = System::Text::Encoding::get_UTF8()->GetBytes(text ? text : mr::String::Empty());
    return System::Convert::ToBase64String(bytes);
}

mr::String StringUtil::FromBase64(mr::String text)
{
    // The base64 step comes first, so malformed input raises its exception before any text is
    // decoded.
    mr::Array<uint8_t> bytes = System::Convert::FromBase64String(text ? text : mr::String::Empty());
    return System::Text::Encoding::get_UTF8()->GetString(bytes);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::StringUtil, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "StringUtil");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, IsNullOrEmpty, mr::Public);
    MR_STATIC_METHOD(c, IsNotEmpty, mr::Public);
    MR_STATIC_METHOD(c, ToBase64, mr::Public);
    MR_STATIC_METHOD(c, FromBase64, mr::Public);
}
