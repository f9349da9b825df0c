#include "Game/Analytics/WebReportSender.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Game/Analytics/JsonCodec.h"
#include "Game/Services/AppServiceRoot.h"
#include "Game/Util/CallRecord.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/Md5Digest.h"
#include "Game/Util/WebDownload.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"

namespace Brelloq
{
namespace
{
constexpr std::u16string_view kMissingKeysError = u"WebReportSender: the game key and the secret key are not set; nothing is sent";
constexpr std::u16string_view kKindMismatchWarning = u"WebReportSender: an event of another kind in a group is skipped";
constexpr std::u16string_view kStoredNote = u"WebReportSender: the service is unavailable; the events wait in the offline store";
constexpr std::u16string_view kUnavailableWarning = u"WebReportSender: the service is unavailable; the events are kept for later";
constexpr std::u16string_view kUrlNote = u"WebReportSender: URL ";
constexpr std::u16string_view kBodyNote = u"WebReportSender: body ";
constexpr std::u16string_view kDigestNote = u"WebReportSender: digest ";
constexpr std::u16string_view kAnswerNote = u"WebReportSender: accepted ";
constexpr std::u16string_view kFailurePrefix = u"WebReportSender: the service did not accept the events: ";
constexpr std::u16string_view kRefusalPrefix = u"WebReportSender: the service refused the account (";
constexpr std::u16string_view kRefusalSuffix = u"); analytics stop";
constexpr std::u16string_view kNotAnObject = u"the answer is not a JSON object";
// Error statuses that count as delivered: sending the same events again cannot help.
constexpr std::u16string_view kAcceptedErrorStatuses[] = {u"400", u"409", u"410", u"413", u"415", u"422"};

mr::String SenderText(std::u16string_view text)
{
    return TextOf(text);
}

bool HoldsText(mr::Ref<JsonCodec::Object> answer, std::u16string_view key, std::u16string_view value)
{
    mr::Ref<mr::Object> found;
    if (!answer || !answer->TryGetValue(SenderText(key), found) || !mr::Is<mr::String>(found))
        return false;
    return mr::As<mr::String>(found).View() == value;
}

void AppendJsonString(std::u16string& out, std::u16string_view text)
{
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    out.push_back(u'"');
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool low = c >= 0xDC00 && c <= 0xDFFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            out.push_back(c);
            out.push_back(text[++i]);
            continue;
        }
        switch (c)
        {
        case u'"':
            out.append(u"\\\"");
            continue;
        case u'\\':
            out.append(u"\\\\");
            continue;
        case u'\n':
            out.append(u"\\n");
            continue;
        case u'\r':
            out.append(u"\\r");
            continue;
        case u'\t':
            out.append(u"\\t");
            continue;
        default:
            break;
        }
        // Controls, and a surrogate without its partner (which UTF-8 cannot carry), as escapes.
        if (c < 0x20 || high || low)
        {
            out.append(u"\\u");
            for (int shift = 12; shift >= 0; shift -= 4)
                out.push_back(kHex[(c >> shift) & 0xF]);
            continue;
        }
        out.push_back(c);
    }
    out.push_back(u'"');
}

void AppendValueText(std::u16string& out, mr::Ref<mr::Object> value)
{
    if (!value)
        AppendJsonString(out, u"");
    else if (mr::Is<mr::String>(value))
        AppendJsonString(out, mr::As<mr::String>(value).View());
    else if (mr::IsBoxOf(value.ObjectStart(), mr::ClassOf<float>()))
        AppendJsonString(out, WebReportSender::FloatText(mr::Unbox<float>(value)).View());
    else
        AppendJsonString(out, value->ToString().View());
}

mr::Array<uint8_t> Utf8Bytes(mr::String text)
{
    const std::string utf8 = text ? text.ToUtf8() : std::string();
    mr::Array<uint8_t> bytes = mr::Array<uint8_t>::New(static_cast<int64_t>(utf8.size()));
    if (!utf8.empty())
        std::memcpy(bytes.Data(), utf8.data(), utf8.size());
    return bytes;
}
} // namespace

void WebReportSender::cctor()
{
    Statics& s = StaticsStorage();
    s.kindPaths = mr::New<KindPaths>();
    s.kindPaths->set_Item(EventKind::User, u"user"_ms);
    s.kindPaths->set_Item(EventKind::Design, u"design"_ms);
    s.kindPaths->set_Item(EventKind::Business, u"business"_ms);
    s.kindPaths->set_Item(EventKind::Message, u"message"_ms);
    s.servicePath = TextOf(kDefaultServicePath);
    s.apiVersion = TextOf(kApiVersion);
}

void WebReportSender::ctor()
{
    Base::ctor();
    pendingEntries = mr::New<EntryCounts>();
    pending = mr::New<Collection>();
}

void WebReportSender::Prepare()
{
    CallRecord::Add(u"WebReportSender.Prepare");
}

void WebReportSender::ReportEntry(mr::String key, int32_t count)
{
    CallRecord::Add(mr::String::Concat(u"WebReportSender.ReportEntry "_ms, key ? key : mr::String::Empty(), mr::String::Format(u" {0}"_ms, count)));
}

void WebReportSender::Post(mr::Ref<Collection> collection, mr::Ref<System::Action<>> onSuccess, mr::Ref<System::Action<>> onFailure, mr::String a, mr::String b)
{
    CallRecord::Add(mr::String::Format(u"WebReportSender.Post {0}"_ms, collection ? collection->get_Count() : 0));
}

mr::String WebReportSender::SchemePrefix()
{
    mr::String absolute = OndrelEngine::Application::get_absoluteURL();
    if (absolute && absolute.View().starts_with(kSecureScheme))
        return TextOf(kSecureScheme);
    return TextOf(kPlainScheme);
}

mr::String WebReportSender::KindUrl(mr::String kindPath, mr::String key)
{
    Statics& s = S();
    mr::String separator = TextOf(kSeparator);
    mr::String head = mr::String::Concat(SchemePrefix(), s.servicePath, separator, s.apiVersion);
    return mr::String::Concat(mr::String::Concat(head, separator, kindPath), separator, key ? key : mr::String::Empty());
}

mr::String WebReportSender::StatusUrl(bool withVersion)
{
    Statics& s = S();
    mr::String url = mr::String::Concat(SchemePrefix(), s.servicePath);
    return withVersion ? mr::String::Concat(url, TextOf(kSeparator), s.apiVersion) : url;
}

mr::String WebReportSender::Digest(mr::String text)
{
    const std::string utf8 = text ? text.ToUtf8() : std::string();
    uint8_t digest[Md5Digest::kDigestBytes];
    Md5Digest::ComputeDigest(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), digest);
    static constexpr char kHex[] = "0123456789abcdef";
    char hex[Md5Digest::kDigestBytes * 2];
    for (size_t i = 0; i < Md5Digest::kDigestBytes; ++i)
    {
        hex[2 * i] = kHex[digest[i] >> 4];
        hex[2 * i + 1] = kHex[digest[i] & 0xF];
    }
    return mr::String::FromUtf8(hex, sizeof(hex));
}

mr::String WebReportSender::FloatText(float value)
{
    if (std::isnan(value))
        return u"NaN"_ms;
    if (std::isinf(value))
        return value > 0 ? u"Infinity"_ms : u"-Infinity"_ms;
    char text[32];
    const int length = std::snprintf(text, sizeof(text), "%.7G", static_cast<double>(value));
    return mr::String::FromUtf8(text, static_cast<size_t>(std::max(0, length)));
}

bool WebReportSender::IsAccepted(mr::Ref<IWebDownload> download)
{
    try
    {
        if (!download)
            return false;
        mr::String error = download->get_error();
        if (!mr::String::IsNullOrEmpty(error) && error.get_Length() >= 3)
        {
            const std::u16string_view status = error.View().substr(0, 3);
            for (std::u16string_view accepted : kAcceptedErrorStatuses)
                if (status == accepted)
                    return true;
        }
        mr::Ref<HeaderMap> headers = download->get_responseHeaders();
        mr::String line;
        if (headers && headers->TryGetValue(TextOf(kStatusLineHeader), line) && line)
        {
            // "HTTP/1.1 204 No Content": the second part, a whole number from 200 to 299.
            std::vector<std::u16string_view> parts;
            std::u16string_view rest = line.View();
            for (;;)
            {
                const size_t space = rest.find(u' ');
                parts.push_back(rest.substr(0, space));
                if (space == std::u16string_view::npos)
                    break;
                rest = rest.substr(space + 1);
            }
            if (parts.size() >= 2 && !parts[1].empty() && parts[1].size() <= 9)
            {
                int32_t code = 0;
                for (char16_t c : parts[1])
                {
                    if (c < u'0' || c > u'9')
                        return false;
                    code = code * 10 + (c - u'0');
                }
                return code >= 200 && code <= 299;
            }
        }
        return false;
    }
    catch (const mr::MirrakExceptionWrapper&)
    {
        return false;
    }
}

mr::String WebReportSender::BuildBody(mr::Ref<EventQueue::EventList> events)
{
    std::u16string body;
    body.push_back(u'[');
    for (int32_t i = 0; i < events->get_Count(); ++i)
    {
        if (i > 0)
            body.push_back(u',');
        body.push_back(u'{');
        bool first = true;
        if (mr::Ref<EventData> data = events->get_Item(i).data)
            for (auto entry : mr::Foreach(data))
            {
                if (!first)
                    body.push_back(u',');
                first = false;
                AppendJsonString(body, entry.get_Key() ? entry.get_Key().View() : std::u16string_view());
                body.push_back(u':');
                AppendValueText(body, entry.get_Value());
            }
        body.push_back(u'}');
    }
    body.push_back(u']');
    return mr::String::FromUtf16(body.data(), body.size());
}

mr::Ref<IWebDownload> WebReportSender::Open(mr::String url, mr::Array<uint8_t> body, mr::Ref<HeaderMap> headers)
{
    if (mr::Ref<DownloadOpener> opener = S().openDownload)
        return opener->Invoke(url, body, headers);
    return WebDownload::Post(url, body, headers);
}

void WebReportSender::Send(mr::Ref<EventQueue::EventList> events, mr::Ref<EventQueue::Delivered> delivered, mr::Ref<EventQueue::Failed> failed, bool silent,
    mr::String key, mr::String secret)
{
    const bool ownKeys = !mr::String::IsNullOrEmpty(gameKey) && !mr::String::IsNullOrEmpty(secretKey);
    const bool givenKeys = !mr::String::IsNullOrEmpty(key) && !mr::String::IsNullOrEmpty(secret);
    if (!ownKeys && !givenKeys)
    {
        if (!silent)
            AppServiceRoot::LogError(TextOf(kMissingKeysError));
        return;
    }
    mr::Ref<AnalyticsServices> services = AppServiceRoot::get_Settings();
    mr::Ref<AnalyticsConfig> config = AppServiceRoot::get_Instance();
    mr::Ref<UserIdentity> identity = services->identity;
    const mr::String userIdKey = EventKeys::Key(EventKeys::kUserId);
    const mr::String sessionKey = EventKeys::Key(EventKeys::kSessionId);
    const mr::String buildKey = EventKeys::Key(EventKeys::kBuild);
    mr::String buildName = config && config->buildName ? config->buildName : mr::String::Empty();

    // The groups, filled in one pass, in the order their kinds first appear.
    std::array<mr::Ref<EventQueue::EventList>, kEventKindCount> groups;
    std::array<EventKind, kEventKindCount> order{};
    int32_t kinds = 0;
    const int32_t count = events ? events->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        QueuedEvent event = events->get_Item(i);
        if (!event.data)
            event.data = mr::New<EventData>();
        if (!event.data->ContainsKey(userIdKey))
            event.data->set_Item(userIdKey, identity->GetUserId());
        if (!event.data->ContainsKey(sessionKey))
            event.data->set_Item(sessionKey, identity->GetSessionId());
        if (!event.data->ContainsKey(buildKey))
            event.data->set_Item(buildKey, buildName);
        const int32_t index = static_cast<int32_t>(event.kind);
        if (index < 0 || index >= kEventKindCount)
            continue;
        if (!groups[static_cast<size_t>(index)])
        {
            groups[static_cast<size_t>(index)] = mr::New<EventQueue::EventList>();
            order[static_cast<size_t>(kinds++)] = event.kind;
        }
        groups[static_cast<size_t>(index)]->Add(event);
    }

    for (int32_t g = 0; g < kinds; ++g)
    {
        const EventKind kind = order[static_cast<size_t>(g)];
        mr::Ref<EventQueue::EventList> group = groups[static_cast<size_t>(kind)];
        if (!group || group->get_Count() == 0)
            continue;
        mr::String useKey = !mr::String::IsNullOrEmpty(key) ? key : gameKey;
        mr::String useSecret = !mr::String::IsNullOrEmpty(secret) ? secret : secretKey;
        mr::String path;
        S().kindPaths->TryGetValue(kind, path);
        mr::String url = KindUrl(path, useKey);
        mr::Ref<EventQueue::EventList> body = mr::New<EventQueue::EventList>();
        for (int32_t i = 0; i < group->get_Count(); ++i)
        {
            QueuedEvent event = group->get_Item(i);
            if (event.kind != kind)
            {
                // Never reached through the grouping above; kept as a guard, one warning per event.
                AppServiceRoot::LogWarning(TextOf(kKindMismatchWarning));
                continue;
            }
            mr::Ref<mr::Object> user;
            if (!event.data->TryGetValue(userIdKey, user) || !user || (mr::Is<mr::String>(user) && mr::As<mr::String>(user).get_Length() == 0))
                event.data->set_Item(userIdKey, identity->GetUserId());
            body->Add(event);
        }
        mr::String text = BuildBody(body);
        const bool available = config && config->serviceAvailable;
        if (config && config->storeOffline && !silent && !available)
        {
            AppServiceRoot::DebugLog(TextOf(kStoredNote));
            if (services->offlineStore->Append(text, kind))
            {
                delivered->Invoke(group, true);
                continue;
            }
            // A group the store could not keep is posted after all.
        }
        else if (!available)
        {
            if (!silent)
                AppServiceRoot::LogWarning(TextOf(kUnavailableWarning));
            failed->Invoke(group);
            continue;
        }
        mr::String digest = Digest(mr::String::Concat(text, useSecret ? useSecret : mr::String::Empty()));
        mr::Ref<HeaderMap> headers = mr::New<HeaderMap>();
        headers->set_Item(TextOf(kDigestHeader), digest);
        mr::Ref<IWebDownload> download = Open(url, Utf8Bytes(text), headers);
        AppServiceRoot::StartRoutine(SendRoutine(download, silent, text, digest, delivered, group, failed));
    }
}

mr::Enumerator WebReportSender::SendRoutine(mr::Ref<IWebDownload> download, bool silent, mr::String body, mr::String digest,
    mr::Ref<EventQueue::Delivered> delivered, mr::Ref<EventQueue::EventList> group, mr::Ref<EventQueue::Failed> failed)
{
    if (download)
    {
        GameUtil::SetDownloadPriority(download, 0);
        while (!download->get_isDone())
            co_yield nullptr;
    }
    mr::Ref<AnalyticsConfig> config = AppServiceRoot::get_Instance();
    const bool notes = config && config->debugLog && !silent;
    if (notes)
    {
        AppServiceRoot::DebugLog(mr::String::Concat(TextOf(kUrlNote), download ? download->get_url() : mr::String::Empty()));
        AppServiceRoot::DebugLog(mr::String::Concat(TextOf(kBodyNote), body));
        AppServiceRoot::DebugLog(mr::String::Concat(TextOf(kDigestNote), digest));
    }
    // The outcome, decided once: delivered, failed with the group, or refused for good.
    enum class Outcome
    {
        Delivered,
        Failed,
        Refused
    } outcome = Outcome::Failed;
    mr::String failure;
    try
    {
        if (!download)
            failure = u"no download"_ms;
        else
        {
            mr::String error = download->get_error();
            const bool accepted = IsAccepted(download);
            if (!mr::String::IsNullOrEmpty(error) && !accepted)
                failure = error;
            else
            {
                mr::String text = download->get_text();
                mr::Ref<mr::Object> decoded = JsonCodec::Decode(text);
                mr::Ref<JsonCodec::Object> answer = mr::As<JsonCodec::Object>(decoded);
                if (decoded && !answer)
                    failure = TextOf(kNotAnObject);
                else if (HoldsText(answer, kStatusKey, kSuccessValue) || accepted)
                {
                    if (notes)
                        AppServiceRoot::DebugLog(mr::String::Concat(TextOf(kAnswerNote), text ? text : mr::String::Empty()));
                    outcome = Outcome::Delivered;
                }
                else if (HoldsText(answer, kStatusKey, kRefusalValue) && HoldsText(answer, kReasonKey, kPermanentReason))
                {
                    if (!silent)
                        AppServiceRoot::LogWarning(mr::String::Concat(mr::String::Concat(TextOf(kRefusalPrefix), text), TextOf(kRefusalSuffix)));
                    outcome = Outcome::Refused;
                }
                else
                {
                    if (!silent)
                        AppServiceRoot::LogWarning(mr::String::Concat(TextOf(kFailurePrefix), text ? text : mr::String::Empty()));
                    outcome = Outcome::Failed;
                }
            }
        }
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        mr::String message = e.Get()->get_Message();
        failure = message ? message : mr::String::Empty();
    }
    if (failure)
    {
        if (!silent)
            AppServiceRoot::LogWarning(mr::String::Concat(TextOf(kFailurePrefix), failure));
        outcome = failure.View().find(kRefusalMarker) != std::u16string_view::npos ? Outcome::Refused : Outcome::Failed;
    }
    if (download)
        download->Dispose();
    switch (outcome)
    {
    case Outcome::Delivered:
        delivered->Invoke(group, true);
        break;
    case Outcome::Refused:
        failed->Invoke(nullptr);
        break;
    case Outcome::Failed:
        failed->Invoke(group);
        break;
    }
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::WebReportSender, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "WebReportSender");
    MR_FIELD(c, gameKey, mr::Private);
    MR_FIELD(c, secretKey, mr::Private);
    MR_FIELD(c, enabled, mr::Public);
    MR_FIELD(c, pendingEntries, mr::Public);
    MR_FIELD(c, pending, mr::Public);
    MR_FIELD(c, isSending, mr::Public);
    MR_FIELD(c, isBusy, mr::Public);
    MR_STATIC_FIELD(c, kindPaths, mr::Private);
    MR_STATIC_FIELD(c, servicePath, mr::Public);
    MR_STATIC_FIELD(c, apiVersion, mr::Private);
    MR_STATIC_FIELD(c, openDownload, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, SetKeys, mr::Public);
    MR_METHOD(c, Prepare, mr::Public);
    MR_METHOD(c, ReportEntry, mr::Public);
    MR_METHOD(c, Post, mr::Public);
    MR_METHOD(c, Send, mr::Public);
    MR_STATIC_METHOD(c, KindUrl, mr::Public);
    MR_STATIC_METHOD(c, StatusUrl, mr::Public);
    MR_STATIC_METHOD(c, SchemePrefix, mr::Public);
    MR_STATIC_METHOD(c, Digest, mr::Public);
    MR_STATIC_METHOD(c, IsAccepted, mr::Public);
}
