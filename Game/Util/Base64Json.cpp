/*
 * Makes base64 JSON text from an object and holds the logging half of the header's FromText
 * template, with managed exceptions ending as log entries.
 */
#include "Game/Util/Base64Json.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
mr::String Base64Json::Encode(mr::Ref<mr::Object> value, bool prettyPrint)
{
    try
    {
        return StringUtil::ToBase64(OndrelEngine::JsonUtility::ToJson(value, prettyPrint));
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        // The catch covers the JSON step and the base64 step alike, so the message alone tells
        // which one failed.
        OndrelEngine::Debug::LogError(mr::String::Concat(u"Base64Json.Encode failed: "_ms, e.Get()->get_Message()));
        return mr::String::Empty();
    }
}

void Base64Json::LogFromTextFailure(mr::Ref<System::Type> type, mr::Ref<System::Exception> failure, mr::String text)
{
    OndrelEngine::Debug::LogError(mr::String::Concat(u"Base64Json.FromText: cannot read a "_ms, type->get_Name(), u" from the text: "_ms, failure->get_Message()));
    // Logged as an entry of its own, still in base64 form.
    OndrelEngine::Debug::LogError(text ? text : mr::String::Empty());
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::Base64Json, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "Base64Json");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, Encode, mr::Public);
}
