// WebReportSender: turns a batch of queued events into requests to the analytics service, one POST
// per event kind (in the order the kinds first appear), whose body is a JSON array of flat
// objects with every value a string and whose digest header is the lower-case hex MD5 of the body
// followed by the account's secret (the service's own protocol). Each answer is judged by its
// status and its JSON status key, and each group is reported back exactly once: delivered,
// failed (retried later) or refused for good. While the service is known to be unavailable a
// group goes to the offline store instead (reported delivered) or, without the store, fails
// without a request. The service address is one class-wide value (tests point it at the
// loopback server); the secret is never written to the log.
//
// It also keeps the application's report outbox: the enabled switch, the pending entry reports
// (key and count), the pending collection with its sending and busy flags, and their post,
// recorded (a post stays outstanding until one of its callbacks runs). Main thread.
#pragma once

#include <string_view>

#include "Game/Analytics/EventQueue.h"
#include "Game/GameAssembly.h"
#include "Game/Tasks/IWebDownload.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
class WebReportSender : public mr::Object
{
    MR_CLASS(WebReportSender, mr::Object)
public:
    using EntryCounts = System::Collections::Generic::Dictionary<mr::String, int32_t>;
    using Collection = System::Collections::Generic::List<mr::String>;
    using KindPaths = System::Collections::Generic::Dictionary<EventKind, mr::String>;
    using HeaderMap = IWebDownload::HeaderMap;
    // Opens a download: (URL, body bytes or null for a GET, extra headers or null).
    using DownloadOpener = System::Func<mr::String, mr::Array<uint8_t>, mr::Ref<HeaderMap>, mr::Ref<IWebDownload>>;

    static constexpr std::u16string_view kSecureScheme = u"https://";
    static constexpr std::u16string_view kPlainScheme = u"http://";
    static constexpr std::u16string_view kDefaultServicePath = u"collect.brelloq.invalid";
    static constexpr std::u16string_view kApiVersion = u"v2";
    static constexpr std::u16string_view kSeparator = u"/";
    static constexpr std::u16string_view kStatusPath = u"status";
    static constexpr std::u16string_view kDigestHeader = u"X-Report-Digest";
    static constexpr std::u16string_view kStatusLineHeader = u"STATUS";
    static constexpr std::u16string_view kStatusKey = u"status";
    static constexpr std::u16string_view kSuccessValue = u"ok";
    static constexpr std::u16string_view kRefusalValue = u"refused";
    static constexpr std::u16string_view kReasonKey = u"reason";
    static constexpr std::u16string_view kPermanentReason = u"account_disabled";
    // A failure text holding this is a refusal for good.
    static constexpr std::u16string_view kRefusalMarker = u"403";

    mr::String gameKey;
    mr::String secretKey;
    bool enabled;
    mr::Ref<EntryCounts> pendingEntries;
    mr::Ref<Collection> pending;
    bool isSending;
    bool isBusy;

    struct Statics
    {
        mr::Ref<KindPaths> kindPaths;
        mr::String servicePath; // the service's address: host (and port) and any leading path
        mr::String apiVersion;
        mr::Ref<DownloadOpener> openDownload; // null: the engine's web download
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor();
    void SetKeys(mr::String game, mr::String secret)
    {
        gameKey = game;
        secretKey = secret;
    }
    // Recorded: "WebReportSender.Prepare", "WebReportSender.ReportEntry <key> <count>",
    // "WebReportSender.Post <items>".
    void Prepare();
    void ReportEntry(mr::String key, int32_t count);
    void Post(mr::Ref<Collection> collection, mr::Ref<System::Action<>> onSuccess, mr::Ref<System::Action<>> onFailure, mr::String a, mr::String b);

    // Groups the events by kind and posts one request per group (the given key and secret when
    // both are set, else this sender's).
    void Send(mr::Ref<EventQueue::EventList> events, mr::Ref<EventQueue::Delivered> delivered, mr::Ref<EventQueue::Failed> failed, bool silent,
        mr::String key, mr::String secret);

    static mr::String KindUrl(mr::String kindPath, mr::String key);
    static mr::String StatusUrl(bool withVersion);
    static mr::String SchemePrefix();
    // Lower-case hex MD5 of the text's UTF-8 bytes.
    static mr::String Digest(mr::String text);
    // Whether the answer counts as accepted by its error status or its status line.
    static bool IsAccepted(mr::Ref<IWebDownload> download);
    // The request body of events: a JSON array of flat objects, every value a string.
    static mr::String BuildBody(mr::Ref<EventQueue::EventList> events);
    // A float as general text with up to 7 significant digits and "." ("1.5", "1E+08").
    static mr::String FloatText(float value);
    // A GET (body null) or POST through the class-wide opener.
    static mr::Ref<IWebDownload> Open(mr::String url, mr::Array<uint8_t> body, mr::Ref<HeaderMap> headers);
    static void SetDownloadOpener(mr::Ref<DownloadOpener> opener) { S().openDownload = opener; }
    static void SetServicePath(mr::String path) { S().servicePath = path; }

    // The send routine of one request: waits for the answer, then reports the group once.
    static mr::Enumerator SendRoutine(mr::Ref<IWebDownload> download, bool silent, mr::String body, mr::String digest,
        mr::Ref<EventQueue::Delivered> delivered, mr::Ref<EventQueue::EventList> group, mr::Ref<EventQueue::Failed> failed);
};
} // namespace Brelloq
