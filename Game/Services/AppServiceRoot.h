// AppServiceRoot: the game's static entry point to its analytics configuration and services. It
// loads the configuration asset (AnalyticsConfig) from the resources on first use and keeps it
// (a missing one is looked for again on every call), owns the services' settings
// (AnalyticsServices, made once), starts the services after a successful load, runs their
// coroutines on a persistent host (SessionTracker, made on demand), and offers the logging calls
// most game code uses, one of them gated by the configuration's debug switch. Its two getters are
// the game's most called functions. Main thread.
#pragma once

#include <string_view>

#include "Game/Analytics/BusinessReporter.h"
#include "Game/Analytics/EventReporter.h"
#include "Game/Analytics/MessageReporter.h"
#include "Game/Analytics/OfflineEventStore.h"
#include "Game/Analytics/SessionTracker.h"
#include "Game/Analytics/UserEventBuilder.h"
#include "Game/Analytics/UserIdentity.h"
#include "Game/Analytics/WebReportSender.h"
#include "Game/Services/AnalyticsConfig.h"
#include "Game/Services/DeviceIdCache.h"
#include "Game/Services/ErrorReportSettings.h"

namespace Brelloq
{
// The run-time settings objects of the analytics services, made once by AppServiceRoot.
class AnalyticsServices : public mr::Object
{
    MR_CLASS(AnalyticsServices, mr::Object)
public:
    mr::Ref<MessageReporter> messages;
    mr::Ref<EventReporter> events;
    mr::Ref<BusinessReporter> business;
    mr::Ref<UserIdentity> identity;
    mr::Ref<ErrorReportSettings> logForwarder;
    mr::Ref<OfflineEventStore> offlineStore;
    mr::Ref<WebReportSender> sender;
    mr::Ref<UserEventBuilder> userEvents;

    void ctor();
};

class AppServiceRoot : public mr::Object
{
    MR_CLASS(AppServiceRoot, mr::Object)
public:
    static constexpr std::u16string_view kConfigPath = u"AnalyticsConfig";
    static constexpr std::u16string_view kRunnerName = u"ServiceRunner";
    static constexpr std::u16string_view kServiceObjectName = u"AnalyticsServices";
    static constexpr std::u16string_view kLoadWarning = u"AppServiceRoot: the analytics configuration could not be loaded: ";
    static constexpr std::u16string_view kNoDeviceWarning = u"AppServiceRoot: no device identifier; the analytics services do not start";

    struct Statics
    {
        mr::Ref<SessionTracker> runner;
        mr::Ref<AnalyticsConfig> instance;
        mr::Ref<AnalyticsServices> settings;
        mr::Ref<mr::Object> routineCallback;
        // The service texts the game configuration hands over (GameConfig::ApplyServiceTexts).
        mr::String gameKey;
        mr::String secretKey;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor() { Base::ctor(); }

    // The configuration, loaded when there is none (or it was destroyed); may be null. A live
    // configuration is answered from the statics as they are: it was stored after the class's
    // initialiser ran.
    static mr::Ref<AnalyticsConfig> get_Instance()
    {
        Statics& statics = StaticsStorage();
        if (IsLoaded(statics.instance))
            return statics.instance;
        S();
        LoadInstance();
        return statics.instance;
    }
    static void set_Instance(mr::Ref<AnalyticsConfig> config) { S().instance = config; }
    // The settings (never null), after a load of the configuration when it is missing.
    static mr::Ref<AnalyticsServices> get_Settings()
    {
        Statics& statics = StaticsStorage();
        if (IsLoaded(statics.instance))
            return statics.settings;
        if (!get_Instance())
            LoadInstance();
        return statics.settings;
    }
    // The coroutine host, made on a new object when there is none (a destroyed one counts).
    static mr::Ref<SessionTracker> get_Runner();
    static void set_Runner(mr::Ref<SessionTracker> runner) { S().runner = runner; }
    // Loads the configuration; a load that fails is a warning with its message.
    static void LoadInstance();
    // After a load: the sender's keys, then (while playing, with a device identifier or the
    // anonymous switch) the service object and the start-up routine.
    static void OnInstanceLoaded();
    static void StartRoutine(mr::Enumerator routine);
    static void RunRoutine(mr::Enumerator routine);
    // Logs only under the configuration's debug switch (nothing without a configuration).
    static void DebugLog(mr::String text);
    // Logs under the debug switch, or when verbose is asked and the verbose switch is on.
    static void DebugLogVerbose(mr::String text, bool verbose);
    static void LogWarning(mr::String text);
    static void LogError(mr::String text);
    static bool get_IsAvailable() { return true; }
    static void Noop() {}

    static void SetKeys(mr::String gameKey, mr::String secretKey);

private:
    // A configuration that exists and whose engine object lives (a destroyed one counts as none).
    static bool IsLoaded(const mr::Ref<AnalyticsConfig>& config) { return config.ObjectStart() != nullptr && config.get()->IsAlive(); }

public:
    static mr::String get_GameKey() { return S().gameKey; }
    static mr::String get_SecretKey() { return S().secretKey; }
};
} // namespace Brelloq
