/*
 * Owns the class-wide state of the analytics: one set of service objects, the loaded config and
 * the runner that hosts coroutines. LoadInstance fetches the config and passes on to
 * OnInstanceLoaded, which gives the sender its keys and, in a running game, creates the runner and
 * starts the config's service check. Routines go from StartRoutine through RunRoutine to the
 * runner, and the debug logs ask the config whether to write.
 */
#include "Game/Services/AppServiceRoot.h"

#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Resources.h"

namespace Brelloq
{
void AnalyticsServices::ctor()
{
    Base::ctor();
    messages = mr::New<MessageReporter>();
    events = mr::New<EventReporter>();
    business = mr::New<BusinessReporter>();
    identity = mr::New<UserIdentity>();
    logForwarder = mr::New<ErrorReportSettings>();
    offlineStore = mr::New<OfflineEventStore>();
    sender = mr::New<WebReportSender>();
    userEvents = mr::New<UserEventBuilder>();
}

// The services exist before any config is loaded; OnInstanceLoaded and SetKeys rely on that and
// use settings without a null test.
void AppServiceRoot::cctor()
{
    StaticsStorage().settings = mr::New<AnalyticsServices>();
}

mr::Ref<SessionTracker> AppServiceRoot::get_Runner()
{
    Statics& statics = S();
    // The first test catches a runner that was never made, the second one whose engine object has
    // been destroyed. In both cases a new host object takes over.
    if (!statics.runner || !OndrelEngine::Object::op_Implicit(statics.runner))
    {
        mr::Ref<OndrelEngine::GameObject> host = mr::New<OndrelEngine::GameObject>(TextOf(kRunnerName));
        statics.runner = mr::Cast<SessionTracker>(mr::Ref<mr::Object>(host->AddComponent(mr::TypeOf<SessionTracker>())));
    }
    return statics.runner;
}

void AppServiceRoot::LoadInstance()
{
    Statics& statics = S();
    try
    {
        mr::Ref<OndrelEngine::Object> loaded = OndrelEngine::Resources::Load(TextOf(kConfigPath), mr::TypeOf<AnalyticsConfig>());
        // Stored before OnInstanceLoaded runs, since that method reads the config from the
        // statics.
        statics.instance = mr::Cast<AnalyticsConfig>(mr::Ref<mr::Object>(loaded));
        if (!statics.instance)
            return;
        OnInstanceLoaded();
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        // Exceptions from OnInstanceLoaded end here too; by then the instance is set and stays
        // set.
        OndrelEngine::Debug::LogWarning(mr::String::Concat(TextOf(kLoadWarning), e.Get()->get_Message()));
    }
}

void AppServiceRoot::OnInstanceLoaded()
{
    Statics& statics = S();
    mr::Ref<AnalyticsConfig> config = statics.instance;
    // Done before the play-mode test, so the sender has the asset's keys in the editor as well.
    statics.settings->sender->SetKeys(config->gameKey, config->secretKey);
    if (!OndrelEngine::Application::get_isPlaying())
        return;
    mr::String id = statics.settings->identity->deviceIdCache->GetId();
    // Without a device id the start-up goes on only if the config is anonymous, which is the
    // constructor's default. Otherwise no host is made and no check is started.
    if (mr::String::IsNullOrEmpty(id) && !config->anonymous)
    {
        OndrelEngine::Debug::LogWarning(TextOf(kNoDeviceWarning));
        return;
    }
    // The services' object is the host of their coroutines too.
    mr::Ref<OndrelEngine::GameObject> host = mr::New<OndrelEngine::GameObject>(TextOf(kServiceObjectName));
    // Must precede StartRoutine: get_Runner then finds this live runner and does not create a
    // second host object.
    statics.runner = mr::Cast<SessionTracker>(mr::Ref<mr::Object>(host->AddComponent(mr::TypeOf<SessionTracker>())));
    StartRoutine(config->StartServiceCheck(true));
}

void AppServiceRoot::StartRoutine(mr::Enumerator routine)
{
    Statics& statics = S();
    if (!statics.routineCallback)
        statics.routineCallback = mr::New<System::Action<>>(mr::FromLambda([] {}));
    RunRoutine(routine);
}

void AppServiceRoot::RunRoutine(mr::Enumerator routine)
{
    // Drops the routine in an editor that is not playing, before get_Runner could create an object
    // there. Outside the editor it goes through.
    if (!OndrelEngine::Application::get_isPlaying() && OndrelEngine::Application::get_isEditor())
        return;
    get_Runner()->Run(routine);
}

void AppServiceRoot::DebugLog(mr::String text)
{
    mr::Ref<AnalyticsConfig> config = get_Instance();
    if (config && config->debugLog)
        OndrelEngine::Debug::Log(text);
}

void AppServiceRoot::DebugLogVerbose(mr::String text, bool verbose)
{
    mr::Ref<AnalyticsConfig> config = get_Instance();
    // With debugLog on, every text is written. With only verboseLog on, a text is written if the
    // caller passed verbose as true. Without a config nothing is written.
    if (config && (config->debugLog || (verbose && config->verboseLog)))
        OndrelEngine::Debug::Log(text);
}

void AppServiceRoot::LogWarning(mr::String text)
{
    // Warnings and errors do not consult the config, so they appear even when none could be
    // loaded.
    OndrelEngine::Debug::LogWarning(text);
}

void AppServiceRoot::LogError(mr::String text)
{
    OndrelEngine::Debug::LogError(text);
}

// Updates the class-wide copies and the sender but leaves the config asset's keys alone.
// OnInstanceLoaded also writes the sender's keys, so the later of the two calls decides what is
// used.
void AppServiceRoot::SetKeys(mr::String gameKey, mr::String secretKey)
{
    Statics& statics = S();
    statics.gameKey = gameKey;
    statics.secretKey = secretKey;
    statics.settings->sender->SetKeys(gameKey, secretKey);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::AnalyticsServices, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AnalyticsServices");
    MR_FIELD(c, messages, mr::Public);
    MR_FIELD(c, events, mr::Public);
    MR_FIELD(c, business, mr::Public);
    MR_FIELD(c, identity, mr::Public);
    MR_FIELD(c, logForwarder, mr::Public);
    MR_FIELD(c, offlineStore, mr::Public);
    MR_FIELD(c, sender, mr::Public);
    MR_FIELD(c, userEvents, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::AppServiceRoot, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AppServiceRoot");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, runner, mr::Private);
    MR_STATIC_FIELD(c, instance, mr::Private);
    MR_STATIC_FIELD(c, settings, mr::Private);
    MR_STATIC_FIELD(c, routineCallback, mr::Private);
    MR_STATIC_FIELD(c, gameKey, mr::Private);
    MR_STATIC_FIELD(c, secretKey, mr::Private);
    MR_PROPERTY(c, Instance);
    MR_PROPERTY_GET(c, Settings);
    MR_PROPERTY(c, Runner);
    MR_STATIC_METHOD(c, LoadInstance, mr::Public);
    MR_STATIC_METHOD(c, OnInstanceLoaded, mr::Public);
    MR_STATIC_METHOD(c, StartRoutine, mr::Public);
    MR_STATIC_METHOD(c, RunRoutine, mr::Public);
    MR_STATIC_METHOD(c, DebugLog, mr::Public);
    MR_STATIC_METHOD(c, DebugLogVerbose, mr::Public);
    MR_STATIC_METHOD(c, LogWarning, mr::Public);
    MR_STATIC_METHOD(c, LogError, mr::Public);
    MR_PROPERTY_GET(c, IsAvailable);
    MR_STATIC_METHOD(c, Noop, mr::Public);
    MR_STATIC_METHOD(c, SetKeys, mr::Public);
    MR_PROPERTY_GET(c, GameKey);
    MR_PROPERTY_GET(c, SecretKey);
}
