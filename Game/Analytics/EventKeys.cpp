/*
 * Fills the list of key texts that Key reads by index; the position of a text in the table is its
 * index, so entries must not be moved.
 */
#include "Game/Analytics/EventKeys.h"

namespace Brelloq
{
void EventKeys::cctor()
{
    // Severity at 36 splits the numbered texts: text 14 is at 22 + 13 = 35, but text 15 is at 37,
    // not 36. Too few entries would leave null pointers for the length call below.
    static constexpr const char16_t* kKeys[kCount] = {u"user_id", u"session_id", u"client_ts", u"category", u"platform", u"event_id",
        u"value", u"area", u"x", u"y", u"z", u"severity_code", u"message", u"currency", u"amount", u"transaction_num", u"build",
        u"gender", u"birth_year", u"country", u"state", u"friend_count", u"device_id", u"ad_source", u"sdk_version", u"device_model",
        u"os_version", u"platform_name", u"client_version", u"attribute_8", u"attribute_9", u"attribute_10", u"attribute_11",
        u"attribute_12", u"attribute_13", u"attribute_14", u"severity", u"attribute_15"};
    mr::Ref<KeyList> keys = mr::New<KeyList>();
    for (const char16_t* key : kKeys)
        keys->Add(mr::String::FromUtf16(key, std::char_traits<char16_t>::length(key)));
    StaticsStorage().keys = keys;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::EventKeys, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EventKeys");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, keys, mr::Private);
    MR_STATIC_METHOD(c, Key, mr::Public);
}
