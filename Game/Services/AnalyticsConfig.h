// AnalyticsConfig: the analytics configuration asset, which AppServiceRoot loads from the resources
// on first use: the account keys, the build name (the prefix of forwarded log messages), the
// switches and limits of the event pipeline, the usage milestone's thresholds and reason rules,
// the feedback button's image, the run-time service status and the delivery statistics (visible
// in the inspector while the game runs, never saved). It owns the start-up routine that probes the
// service, queues the start-up User event and makes the first send. The slots named reserved*
// belong to the stored layout and are read by nothing here; they stay in place so that stored
// assets keep their fields. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
// A rule that makes a reported event the usage milestone's pending reason: kind 0 matches Design
// events, 1 Business events, by the event's name.
class ReasonRule : public mr::Object
{
    MR_CLASS(ReasonRule, mr::Object)
public:
    int32_t kind;
    mr::String eventName;

    void ctor()
    {
        Base::ctor();
        eventName = mr::String::Empty();
    }
};

// One inspector note: its text and two small codes (severity, topic).
struct ValidationNote
{
    mr::String text;
    int32_t severity;
    int32_t topic;
};

class AnalyticsConfig : public OndrelEngine::ScriptableObject
{
    MR_CLASS(AnalyticsConfig, OndrelEngine::ScriptableObject)
public:
    using RuleList = System::Collections::Generic::List<mr::Ref<ReasonRule>>;
    using CodeList = System::Collections::Generic::List<int32_t>;
    using NoteList = System::Collections::Generic::List<ValidationNote>;
    static constexpr std::u16string_view kDefaultBuildName = u"brelloq";
    static constexpr std::u16string_view kDefaultReservedText = u"default";
    static constexpr std::u16string_view kSdkVersion = u"ondrel-analytics 1.4.0";
    static constexpr int64_t kDefaultMaxOfflineBytes = 2000;
    static constexpr float kStartupUserIdWait = 5.0f;
    // The user-id note is left out when the codes hold this one.
    static constexpr int32_t kUserIdNoteCode = 2;

    // Statistics, counted by the event queue.
    int32_t deliveredEvents;
    int32_t failedEvents;
    int32_t deliveredDesign;
    int32_t failedDesign;
    int32_t reservedDelivered;
    int32_t reservedFailed;
    int32_t deliveredMessage;
    int32_t failedMessage;
    int32_t deliveredBusiness;
    int32_t failedBusiness;
    int32_t deliveredUser;
    int32_t failedUser;

    // Settings and state.
    mr::String areaOverride;
    mr::String gameKey;
    mr::String secretKey;
    mr::String buildName;
    bool anonymous; // the service root needs no device identifier to start
    mr::String reservedText1;
    mr::String reservedText2;
    mr::String reservedText3;
    mr::String reservedText4;
    mr::String reservedText5;
    bool reservedFlag1;
    mr::String reservedText6;
    mr::String reservedText7;
    mr::String reservedText8;
    mr::String reservedText9;
    mr::String reservedText10;
    bool reservedFlag2;
    bool debugLog;
    bool verboseLog;
    bool sendInEditor;
    bool allowMobileData;
    bool storeOffline;
    bool newSessionOnResume;
    bool reportDeviceInfo;
    bool reservedFlag3;
    int64_t maxOfflineBytes;
    bool customUserId;
    float sendInterval;
    bool serviceAvailable;
    bool milestoneAtStart;
    bool trackPlayTime;
    bool trackLaunches;
    int32_t playTimeThreshold;
    int32_t launchThreshold;
    bool reasonOnMilestone;
    bool reasonOnQuit;
    bool reservedFlag4;
    bool reservedCopy1;
    bool reservedCopy2;
    OndrelEngine::Vector2 reservedVector;
    float reservedNumber;
    bool reservedFlag5;
    mr::Ref<CodeList> noteCodes;
    mr::Ref<OndrelEngine::Texture2D> feedbackIcon;
    mr::Ref<RuleList> reasonRules;

    struct Statics
    {
        mr::String sdkVersion;
        mr::String runBuildName; // the build name the start-up handed over
        // The two class-wide flags reservedCopy1 and reservedCopy2 copy at construction.
        bool copiedFlag1;
        bool copiedFlag2;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor();
    static mr::String get_sdkVersion() { return S().sdkVersion; }
    static mr::String get_RunBuildName() { return S().runBuildName; }
    static void SetBuildName(mr::String value);

    // The sender's keys and this asset's.
    void SetKeys(mr::String key, mr::String secret);
    // Taken only when not empty.
    static void SetUserId(mr::String userId);
    void SetAreaOverride(mr::String text) { areaOverride = text; }
    // The start-up routine: probes the service; with sendStartupEvent, also queues the start-up
    // User event and makes the first send. The caller runs it on the analytics host.
    mr::Enumerator StartServiceCheck(bool sendStartupEvent);
    // Queues the start-up User event; false when there is no device id or it failed.
    bool SendStartupUserEvent();
    // The notes that apply, in order; and the first of them (or the empty status).
    mr::Ref<NoteList> GetValidationNotes();
    ValidationNote GetValidationStatus();
};
} // namespace Brelloq
