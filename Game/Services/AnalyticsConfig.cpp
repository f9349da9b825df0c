/*
 * Fills a new configuration with defaults, reports what is missing from it and brings the event
 * pipeline up. StartServiceCheck is the centre: it asks the service for its status, lets
 * ServiceAnswered judge the reply, stores the result in serviceAvailable and, when asked to, has
 * SendStartupUserEvent report the User event before the first batch goes out. Keys, user id and
 * event reports pass through the objects that AppServiceRoot's settings hold, so those must exist
 * before these methods run.
 */
#include "Game/Services/AnalyticsConfig.h"

#include "Game/Analytics/AnalyticsCallouts.h"
#include "Game/Analytics/EventQueue.h"
#include "Game/Analytics/JsonCodec.h"
#include "Game/Analytics/UsageMilestoneTracker.h"
#include "Game/Analytics/UserEventBuilder.h"
#include "Game/Analytics/UserIdentity.h"
#include "Game/Services/AppServiceRoot.h"
#include "Game/Util/CallRecord.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/SystemInfo.h"

namespace Brelloq
{
namespace
{
constexpr std::u16string_view kMissingKeysNote = u"The game key and the secret key are needed to send events.";
constexpr std::u16string_view kMissingBuildNote = u"A build name is needed to tell the builds apart.";
constexpr std::u16string_view kUserIdNote = u"With a custom user id, nothing is sent until the game sets one (SetUserId).";
constexpr std::u16string_view kEmptyStatus = u"No problems found.";
// A device id beginning so is a placeholder, not an identity worth sending.
constexpr std::u16string_view kPlaceholderIdPrefix = u"00000000";
constexpr std::u16string_view kPlatformText = u"ios";
constexpr std::u16string_view kVersionPrefix = u"brelloq ";
constexpr std::u16string_view kAvailableNote = u"AnalyticsConfig: the analytics service is available";
constexpr std::u16string_view kUnavailableNote = u"AnalyticsConfig: the analytics service is unavailable; events are kept offline";
constexpr std::u16string_view kNoStartupEventWarning = u"AnalyticsConfig: no device id; the start-up event is not sent";
constexpr std::u16string_view kStartupObjectName = u"AnalyticsStartup";
constexpr int32_t kCarrierNetwork = 1;
} // namespace

// SendStartupUserEvent reads this class-wide text for each start-up event, so it is set with the
// class and not per config.
void AnalyticsConfig::cctor()
{
    StaticsStorage().sdkVersion = TextOf(kSdkVersion);
}

// Gives a config its values before stored ones, if there are any, take their place. The keys start
// empty, so GetValidationStatus on an untouched config returns the missing-keys note. The delivery
// counters and feedbackIcon are not assigned here.
void AnalyticsConfig::ctor()
{
    Base::ctor();
    Statics& statics = S();
    areaOverride = mr::String::Empty();
    gameKey = mr::String::Empty();
    secretKey = mr::String::Empty();
    buildName = TextOf(kDefaultBuildName);
    anonymous = true;
    mr::String empty = mr::String::Empty();
    reservedText1 = reservedText2 = reservedText3 = reservedText4 = reservedText5 = empty;
    reservedFlag1 = true;
    reservedText6 = reservedText7 = reservedText8 = reservedText9 = empty;
    reservedText10 = TextOf(kDefaultReservedText);
    reservedFlag2 = true;
    debugLog = true;
    verboseLog = false;
    sendInEditor = true;
    allowMobileData = true;
    storeOffline = true;
    newSessionOnResume = true;
    reportDeviceInfo = true;
    reservedFlag3 = true;
    maxOfflineBytes = kDefaultMaxOfflineBytes;
    customUserId = false;
    sendInterval = 10.0f;
    // Stays false until StartServiceCheck has its answer, so readers see the service as
    // unavailable during the probe.
    serviceAvailable = false;
    milestoneAtStart = true;
    trackPlayTime = false;
    trackLaunches = false;
    playTimeThreshold = 300;
    launchThreshold = 1;
    reasonOnMilestone = false;
    reasonOnQuit = true;
    reservedFlag4 = true;
    // Copied once: a later change of the class-wide flags does not reach a config that already
    // exists.
    reservedCopy1 = statics.copiedFlag1;
    reservedCopy2 = statics.copiedFlag2;
    reservedVector = OndrelEngine::Vector2{0.0f, 0.0f};
    reservedNumber = 10.0f;
    reservedFlag5 = true;
    noteCodes = mr::New<CodeList>();
    reasonRules = mr::New<RuleList>();
}

// Changes the class-wide name of this run only; the buildName field of the asset, which
// GetValidationNotes tests, keeps its value. A null is stored as it is and recorded as an empty
// text.
void AnalyticsConfig::SetBuildName(mr::String value)
{
    S().runBuildName = value;
    CallRecord::Add(mr::String::Concat(u"AnalyticsConfig.buildName "_ms, value ? value : u""_ms));
}

// Keeps the sender and this config in step. The class-wide key copies that AppServiceRoot::SetKeys
// writes are not touched.
void AnalyticsConfig::SetKeys(mr::String key, mr::String secret)
{
    AppServiceRoot::get_Settings()->sender->SetKeys(key, secret);
    gameKey = key;
    secretKey = secret;
}

// A null or empty id returns early, so it cannot clear an id set before.
void AnalyticsConfig::SetUserId(mr::String userId)
{
    if (mr::String::IsNullOrEmpty(userId))
        return;
    AppServiceRoot::get_Settings()->identity->SetUserId(userId);
}

// Judges a finished download in steps, and the first that applies decides: no download is a no, an
// accepted reply is a yes, an error text is a no. Only then is the body read as JSON, which must
// be an object whose status entry is a string equal to the success value.
bool AnalyticsConfig::ServiceAnswered(mr::Ref<IWebDownload> download)
{
    try
    {
        if (!download)
            return false;
        if (WebReportSender::IsAccepted(download))
            return true;
        if (!mr::String::IsNullOrEmpty(download->get_error()))
            return false;
        // A body that decodes to something other than an object gives a null answer here, and the
        // test below then yields false.
        mr::Ref<JsonCodec::Object> answer = mr::As<JsonCodec::Object>(JsonCodec::Decode(download->get_text()));
        mr::Ref<mr::Object> status;
        return answer && answer->TryGetValue(TextOf(WebReportSender::kStatusKey), status) && mr::Is<mr::String>(status) &&
               mr::As<mr::String>(status).View() == WebReportSender::kSuccessValue;
    }
    catch (const mr::MirrakExceptionWrapper&)
    {
        // A managed exception, for example from decoding a malformed body, counts as an
        // unavailable service, so the start-up routine goes on with its next step.
        return false;
    }
}

// Runs as a coroutine in a fixed order: probe, status, User event, wait for a user id, first
// batch, milestone tracker. Without sendStartupEvent it ends once the status is stored.
mr::Enumerator AnalyticsConfig::StartServiceCheck(bool sendStartupEvent)
{
    // The config this routine belongs to; a routine outlives nothing it reads.
    mr::Ref<AnalyticsConfig> self(this);
    bool available = false;
    // On the carrier network with allowMobileData off no request is made, and available stays
    // false. The later steps still run, so the event is reported in that case too.
    if (!(OndrelEngine::Application::get_internetReachability() == kCarrierNetwork && !self->allowMobileData))
    {
        mr::String url = mr::String::Concat(WebReportSender::StatusUrl(true), TextOf(WebReportSender::kSeparator), TextOf(WebReportSender::kStatusPath));
        mr::Ref<IWebDownload> download = WebReportSender::Open(url, mr::Array<uint8_t>(), nullptr);
        // Hands control back between checks, so the game keeps running while the request is open.
        // A null download skips the loop, and ServiceAnswered turns it into false.
        while (download && !download->get_isDone())
            co_yield nullptr;
        available = ServiceAnswered(download);
        // Disposed only after ServiceAnswered has read the error and the text from it.
        if (download)
            download->Dispose();
    }
    // Written on both paths, so a skipped probe also replaces an earlier true.
    self->serviceAvailable = available;
    if (!sendStartupEvent)
        co_return;
    AppServiceRoot::DebugLog(TextOf(available ? kAvailableNote : kUnavailableNote));
    // A false ends the whole routine: neither the first batch nor the tracker object follows.
    if (!self->SendStartupUserEvent())
    {
        AppServiceRoot::LogWarning(TextOf(kNoStartupEventWarning));
        co_return;
    }
    // Holds back the first send, not the report made above. The test is repeated every 5 seconds:
    // an id set 7 seconds into the wait is noticed at 10. Both conditions are read anew each time,
    // so switching customUserId off also ends the wait.
    while (self->customUserId && mr::String::IsNullOrEmpty(AppServiceRoot::get_Settings()->identity->GetUserId()))
        co_yield mr::New<OndrelEngine::WaitForSeconds>(kStartupUserIdWait);
    EventQueue::SendBatch();
    // The usage milestone tracker is the one analytics behaviour nothing else in the start-up makes.
    mr::Ref<OndrelEngine::GameObject> startup = mr::New<OndrelEngine::GameObject>(TextOf(kStartupObjectName));
    startup->AddComponent(mr::TypeOf<UsageMilestoneTracker>());
}

// Collects the device texts by fixed slot and reports them as one User event. Slot 1 is not filled
// here, and slots 2 to 5 are filled only when reportDeviceInfo is on, so the slot numbers must
// match what UserEventBuilder expects.
bool AnalyticsConfig::SendStartupUserEvent()
{
    try
    {
        mr::String model = OndrelEngine::SystemInfo::get_deviceModel();
        mr::String system = OndrelEngine::SystemInfo::get_operatingSystem();
        mr::String deviceId = UserIdentity::DeviceUserId();
        // Tested before the placeholder check: a missing id stops the event, while a placeholder
        // is only blanked and the event still goes out.
        if (mr::String::IsNullOrEmpty(deviceId))
            return false;
        // An id such as 00000000-12 becomes null here, so slot 0 carries no identity.
        if (deviceId.View().starts_with(kPlaceholderIdPrefix))
            deviceId = nullptr;
        UserEventBuilder::Texts texts;
        texts[0] = deviceId;
        if (reportDeviceInfo)
        {
            texts[2] = UserIdentity::SdkVersionText();
            texts[3] = model;
            texts[4] = system;
            texts[5] = TextOf(kPlatformText);
        }
        // With the class's own version text this gives "brelloq ondrel-analytics 1.4.0". It is
        // sent even when reportDeviceInfo is off.
        texts[6] = mr::String::Concat(TextOf(kVersionPrefix), S().sdkVersion);
        AppServiceRoot::get_Settings()->userEvents->Report(0, UserEventBuilder::Number(), UserEventBuilder::Number(), texts);
        return true;
    }
    catch (const mr::MirrakExceptionWrapper&)
    {
        // The caller sees the same false as for a missing device id and logs the same warning for
        // both.
        return false;
    }
}

// Builds a new list at each call from the current fields, so a corrected field drops its note the
// next time. The order matters because GetValidationStatus takes the first entry: the two notes of
// severity 3 come before the one of severity 2.
mr::Ref<AnalyticsConfig::NoteList> AnalyticsConfig::GetValidationNotes()
{
    mr::Ref<NoteList> notes = mr::New<NoteList>();
    if (mr::String::IsNullOrEmpty(gameKey) || mr::String::IsNullOrEmpty(secretKey))
        notes->Add(ValidationNote{TextOf(kMissingKeysNote), 3, 0});
    if (mr::String::IsNullOrEmpty(buildName))
        notes->Add(ValidationNote{TextOf(kMissingBuildNote), 3, 0});
    // Code 2 in noteCodes silences this note; a null list silences nothing.
    if (customUserId && !(noteCodes && noteCodes->Contains(kUserIdNoteCode)))
        notes->Add(ValidationNote{TextOf(kUserIdNote), 2, 2});
    return notes;
}

// Example: with both keys set, an empty buildName and customUserId on, the list holds two notes
// and the build note is returned. With no notes the status has severity 0.
ValidationNote AnalyticsConfig::GetValidationStatus()
{
    mr::Ref<NoteList> notes = GetValidationNotes();
    if (notes->get_Count() > 0)
        return notes->get_Item(0);
    return ValidationNote{TextOf(kEmptyStatus), 0, 0};
}
} // namespace Brelloq

// Marked serializable so that the rules in reasonRules can be stored inside the config asset.
MR_DESCRIBE(Brelloq::ReasonRule, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ReasonRule").Serializable();
    MR_FIELD(c, kind, mr::Public);
    MR_FIELD(c, eventName, mr::Public);
    MR_CTOR(c, ctor);
}

// Has no serializable mark: notes are made on demand and no field of the config holds them.
MR_DESCRIBE_VALUE(Brelloq::ValidationNote, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ValidationNote");
    MR_FIELD(c, text, mr::Public);
    MR_FIELD(c, severity, mr::Public);
    MR_FIELD(c, topic, mr::Public);
}

// The instance fields are registered in the order the header declares them, reserved ones
// included. A new field needs its entry here as well as in the header.
MR_DESCRIBE(Brelloq::AnalyticsConfig, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AnalyticsConfig");
    MR_FIELD(c, deliveredEvents, mr::Public);
    MR_FIELD(c, failedEvents, mr::Public);
    MR_FIELD(c, deliveredDesign, mr::Public);
    MR_FIELD(c, failedDesign, mr::Public);
    MR_FIELD(c, reservedDelivered, mr::Public);
    MR_FIELD(c, reservedFailed, mr::Public);
    MR_FIELD(c, deliveredMessage, mr::Public);
    MR_FIELD(c, failedMessage, mr::Public);
    MR_FIELD(c, deliveredBusiness, mr::Public);
    MR_FIELD(c, failedBusiness, mr::Public);
    MR_FIELD(c, deliveredUser, mr::Public);
    MR_FIELD(c, failedUser, mr::Public);
    MR_FIELD(c, areaOverride, mr::Public);
    MR_FIELD(c, gameKey, mr::Public);
    MR_FIELD(c, secretKey, mr::Public);
    MR_FIELD(c, buildName, mr::Public);
    MR_FIELD(c, anonymous, mr::Public);
    MR_FIELD(c, reservedText1, mr::Public);
    MR_FIELD(c, reservedText2, mr::Public);
    MR_FIELD(c, reservedText3, mr::Public);
    MR_FIELD(c, reservedText4, mr::Public);
    MR_FIELD(c, reservedText5, mr::Public);
    MR_FIELD(c, reservedFlag1, mr::Public);
    MR_FIELD(c, reservedText6, mr::Public);
    MR_FIELD(c, reservedText7, mr::Public);
    MR_FIELD(c, reservedText8, mr::Public);
    MR_FIELD(c, reservedText9, mr::Public);
    MR_FIELD(c, reservedText10, mr::Public);
    MR_FIELD(c, reservedFlag2, mr::Public);
    MR_FIELD(c, debugLog, mr::Public);
    MR_FIELD(c, verboseLog, mr::Public);
    MR_FIELD(c, sendInEditor, mr::Public);
    MR_FIELD(c, allowMobileData, mr::Public);
    MR_FIELD(c, storeOffline, mr::Public);
    MR_FIELD(c, newSessionOnResume, mr::Public);
    MR_FIELD(c, reportDeviceInfo, mr::Public);
    MR_FIELD(c, reservedFlag3, mr::Public);
    MR_FIELD(c, maxOfflineBytes, mr::Public);
    MR_FIELD(c, customUserId, mr::Public);
    MR_FIELD(c, sendInterval, mr::Public);
    MR_FIELD(c, serviceAvailable, mr::Public);
    MR_FIELD(c, milestoneAtStart, mr::Public);
    MR_FIELD(c, trackPlayTime, mr::Public);
    MR_FIELD(c, trackLaunches, mr::Public);
    MR_FIELD(c, playTimeThreshold, mr::Public);
    MR_FIELD(c, launchThreshold, mr::Public);
    MR_FIELD(c, reasonOnMilestone, mr::Public);
    MR_FIELD(c, reasonOnQuit, mr::Public);
    MR_FIELD(c, reservedFlag4, mr::Public);
    MR_FIELD(c, reservedCopy1, mr::Public);
    MR_FIELD(c, reservedCopy2, mr::Public);
    MR_FIELD(c, reservedVector, mr::Public);
    MR_FIELD(c, reservedNumber, mr::Public);
    MR_FIELD(c, reservedFlag5, mr::Public);
    MR_FIELD(c, noteCodes, mr::Public);
    MR_FIELD(c, feedbackIcon, mr::Public);
    MR_FIELD(c, reasonRules, mr::Public);
    MR_STATIC_FIELD(c, sdkVersion, mr::Public);
    MR_STATIC_FIELD(c, runBuildName, mr::Private);
    MR_STATIC_FIELD(c, copiedFlag1, mr::Private);
    MR_STATIC_FIELD(c, copiedFlag2, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, get_RunBuildName, mr::Public);
    MR_STATIC_METHOD(c, SetBuildName, mr::Public);
    MR_METHOD(c, SetKeys, mr::Public);
    MR_STATIC_METHOD(c, SetUserId, mr::Public);
    MR_METHOD(c, SetAreaOverride, mr::Public);
    MR_METHOD(c, StartServiceCheck, mr::Public);
    MR_METHOD(c, SendStartupUserEvent, mr::Public);
    MR_METHOD(c, GetValidationNotes, mr::Public);
    MR_METHOD(c, GetValidationStatus, mr::Public);
}
