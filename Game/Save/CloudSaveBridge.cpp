/*
 * Carries save texts to and from the cloud key-value store and turns change messages into handler
 * calls. Outgoing calls ask IsAvailable first, and its first run also hooks cloud deletion into
 * SaveStore. Incoming messages reach ExternalChange on the component, ParseExternalChange takes
 * out the reason and the save text, and the combined handler receives both. The handler and the
 * availability flags are static, so they do not depend on a callback object.
 */
#include "Game/Save/CloudSaveBridge.h"

#include <charconv>
#include <string>

#include "Game/Save/SaveStore.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Platform/CloudStore/CloudKeyValueStore.h"

namespace Brelloq
{
namespace
{
// IsAvailable installs this in SaveStore::cloudDelete; the result of the store's deletion is
// passed back.
bool DeleteCloudSaveText(mr::String key)
{
    return CloudSaveBridge::DeleteString(key);
}

void WarnCloudMessage(const char* what, mr::String message)
{
    OndrelEngine::Debug::LogWarning(mr::String::Concat(mr::String::FromUtf8(what), message ? message : mr::String::Empty()));
}

// Takes a reason by name or as a decimal number, so "InitialSync" and "1" give the same value. A
// number is not held to the named range: "7" is accepted and cast as it is.
bool ReadCloudReason(std::u16string_view text, CloudChangeReason& reason)
{
    static constexpr std::u16string_view kNames[] = {u"ServerChange", u"InitialSync", u"QuotaViolation", u"AccountChange"};
    // The position in the table is the enum value, so the order of the names matters.
    for (size_t i = 0; i < std::size(kNames); ++i)
        if (text == kNames[i])
        {
            reason = static_cast<CloudChangeReason>(i);
            return true;
        }
    std::string digits;
    for (char16_t c : text)
    {
        // Must come before the narrowing cast, which would cut a character such as U+0131 down to
        // 0x31, the digit 1.
        if (c > 0x7F)
            return false;
        digits.push_back(static_cast<char>(c));
    }
    int32_t number = 0;
    // std::from_chars accepts a minus sign but no plus, so a leading plus is stepped over: "+2"
    // reads as 2.
    const char* begin = digits.data() + (!digits.empty() && digits[0] == '+' ? 1 : 0);
    const auto result = std::from_chars(begin, digits.data() + digits.size(), number);
    // The number must fill the whole text: "2x" stops at the x and fails, as does a value too
    // large for int32_t.
    if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size())
        return false;
    reason = static_cast<CloudChangeReason>(number);
    return true;
}
} // namespace

mr::String CloudSaveBridge::CallbackObjectName()
{
    return u"BrelloqCloudCallbacks"_ms;
}

bool CloudSaveBridge::IsAvailable()
{
    // The set-up runs once, on the first call from anywhere; until then the deletion hook is not
    // installed by this class.
    if (!S().initialised)
    {
        S().initialised = 1;
        S().available = 1;
        SaveStore::cloudDelete = &DeleteCloudSaveText;
    }
    return S().available != 0;
}

bool CloudSaveBridge::SetString(mr::String key, mr::String text)
{
    if (!IsAvailable())
        return false;
    // The temporary UTF-8 strings live until the end of the full expression, so both pointers stay
    // valid during the call. A null key or text goes out as "".
    return CloudKeyValueStoreSetString(key ? key.ToUtf8().c_str() : "", text ? text.ToUtf8().c_str() : "");
}

mr::String CloudSaveBridge::GetString(mr::String key)
{
    if (!IsAvailable())
        return mr::String::Empty();
    char* text = CloudKeyValueStoreGetString(key ? key.ToUtf8().c_str() : "");
    // An absent value and an unavailable store both give the empty text, so a caller cannot tell
    // them apart.
    if (!text)
        return mr::String::Empty();
    mr::String result = mr::String::FromUtf8(text);
    // Released through the store's own function, and only after the text has been converted.
    CloudKeyValueStoreFree(text);
    return result;
}

bool CloudSaveBridge::DeleteString(mr::String key)
{
    if (!IsAvailable())
        return false;
    return CloudKeyValueStoreDeleteString(key ? key.ToUtf8().c_str() : "");
}

void CloudSaveBridge::AddChangeHandler(mr::Ref<CloudChangeHandler> handler)
{
    // Adds to the handlers already there instead of replacing them.
    S().changeHandler = mr::Combine(S().changeHandler, handler);
}

// Every call makes another object; Start then keeps it alive across scene loads.
mr::Ref<CloudSaveBridge> CloudSaveBridge::CreateCallbackObject()
{
    mr::Ref<OndrelEngine::GameObject> holder = mr::New<OndrelEngine::GameObject>(CallbackObjectName());
    return mr::Cast<CloudSaveBridge>(mr::Ref<mr::Object>(holder->AddComponent(mr::TypeOf<CloudSaveBridge>())));
}

void CloudSaveBridge::Start()
{
    OndrelEngine::Object::DontDestroyOnLoad(mr::Ref<OndrelEngine::Object>(get_gameObject()));
}

bool CloudSaveBridge::ParseExternalChange(mr::String message, CloudChangeReason& reason, mr::String& value)
{
    value = mr::String::Empty();
    const std::u16string_view text = message.View();
    const size_t firstBar = text.find(u'|');
    // Without a bar firstBar is npos, so the whole message is taken as the reason and the loop
    // below is skipped.
    if (!ReadCloudReason(text.substr(0, firstBar), reason))
    {
        WarnCloudMessage("Cloud change message without a readable reason: ", message);
        return false;
    }
    const std::u16string_view saveKey = SaveTexts::SaveKey().View();
    size_t start = firstBar;
    // start rests on the bar before a part. If the save key were K, "1|other.5|K.abc" would skip
    // "other.5" and then give the value "abc"; the last part finds no further bar, which ends the
    // loop.
    while (start != std::u16string_view::npos)
    {
        const size_t end = text.find(u'|', start + 1);
        const std::u16string_view part = text.substr(start + 1, end == std::u16string_view::npos ? std::u16string_view::npos : end - start - 1);
        start = end;
        if (part.substr(0, saveKey.size()) != saveKey)
            continue;
        const size_t dot = part.find(u'.');
        if (dot == std::u16string_view::npos)
        {
            if (part == saveKey)
                WarnCloudMessage("Cloud change message with the save key and no value: ", message);
            continue;
        }
        // The key is the whole text before the first ".", so a longer key that merely begins
        // with the save key is another key.
        if (part.substr(0, dot) != saveKey)
            continue;
        const std::u16string_view rest = part.substr(dot + 1);
        // The value ends at the next dot, so "abc.9" gives "abc"; with no dot, find returns npos
        // and the whole rest is taken.
        value = mr::String::FromUtf16(rest.data(), rest.substr(0, rest.find(u'.')).size());
        return true;
    }
    // A readable reason without a save text still counts as parsed; the value is then empty.
    return true;
}

void CloudSaveBridge::ExternalChange(mr::String message)
{
    CloudChangeReason reason = CloudChangeReason::ServerChange;
    mr::String value;
    if (!message || !ParseExternalChange(message, reason, value))
        return;
    // Handlers hear only of changes that bring a save text; a message with a reason alone is
    // dropped without a warning.
    if (!S().changeHandler || mr::String::IsNullOrEmpty(value))
        return;
    S().changeHandler->Invoke(reason, value);
}
} // namespace Brelloq

MR_DESCRIBE_ENUM(Brelloq::CloudChangeReason, c)
{
    using R = Brelloq::CloudChangeReason;
    // The same four names stand in the table of ReadCloudReason; a renamed value has to change in
    // both places.
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CloudChangeReason")
        .Value("ServerChange", R::ServerChange)
        .Value("InitialSync", R::InitialSync)
        .Value("QuotaViolation", R::QuotaViolation)
        .Value("AccountChange", R::AccountChange);
}

MR_DESCRIBE(Brelloq::CloudSaveBridge, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CloudSaveBridge");
    c.StaticField("initialised", &Brelloq::CloudSaveBridge::StaticsStorage().initialised, mr::Private);
    c.StaticField("available", &Brelloq::CloudSaveBridge::StaticsStorage().available, mr::Private);
    c.StaticField("changeHandler", &Brelloq::CloudSaveBridge::StaticsStorage().changeHandler, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, ExternalChange, mr::Public);
    MR_STATIC_METHOD(c, IsAvailable, mr::Public);
    MR_STATIC_METHOD(c, SetString, mr::Public);
    MR_STATIC_METHOD(c, GetString, mr::Public);
    MR_STATIC_METHOD(c, DeleteString, mr::Public);
    MR_STATIC_METHOD(c, CreateCallbackObject, mr::Public);
}
