#include "Modules/OndrelWebRequest/Connect/OndrelConnectClient.h"

#include <algorithm>
#include <set>

#include "Modules/OndrelWebRequest/CloudWebService/CloudWebServicesManager.h"
#include "Modules/OndrelWebRequest/Connect/ConfigListenerRegistry.h"
#include "Modules/OndrelWebRequest/Connect/ConnectClock.h"
#include "Modules/OndrelWebRequest/Connect/OndrelConnectService.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/OndrelConnectSettings.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/Json/JsonTextReader.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/GUID.h"

using namespace OndrelEngine::CloudWebService;
using namespace OndrelEngine::Connect;

namespace
{
OndrelConnectClient* g_Client = nullptr;

// Jobs for the main thread carry a client pointer; one that went away meanwhile is skipped.
std::mutex g_LiveMutex;
std::set<const BaseOndrelConnectClient*> g_LiveClients;

bool IsLive(const BaseOndrelConnectClient* client)
{
    std::lock_guard<std::mutex> lock(g_LiveMutex);
    return g_LiveClients.count(client) != 0;
}

void ScheduleOnMainThread(void (*job)(void*), BaseOndrelConnectClient* client)
{
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ScheduleMainThreadJob(job, client);
}

const char kConfigFile[] = "config";
const char kValuesFile[] = "values";
const char kValuesPreference[] = "ondrel.analytics_values";
const char kServiceName[] = "analytics";
const char kDeviceStats[] = "deviceStats";

void WriteTextMember(JsonWriteTransfer& writer, const core::string& text, const char* name)
{
    writer.WriteString(text.c_str(), text.size(), name);
}

void ReadTextMember(const JsonValue& object, const char* name, core::string& field)
{
    const auto found = object.FindMember(name);
    if (found != object.MemberEnd() && found->value.IsString())
        field.assign(found->value.GetString(), found->value.GetStringLength());
}

template<class T>
void ReadUnsignedMember(const JsonValue& object, const char* name, T& field)
{
    const auto found = object.FindMember(name);
    if (found == object.MemberEnd() || !found->value.IsUint64())
        return;
    const uint64_t value = found->value.GetUint64();
    if (value <= static_cast<uint64_t>(static_cast<T>(~T(0))))
        field = static_cast<T>(value);
}

void PlatformDeviceFacts(DeviceFacts& facts)
{
    GatherDeviceFacts(facts);
}

uint32_t Unsigned(int32_t value, uint32_t fallback)
{
    return value > 0 ? static_cast<uint32_t>(value) : fallback;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Persistent values

void BasePersistentValues::Reset()
{
    config_etag.clear();
    app_info_hash = 0;
    app_installed = false;
}

void BasePersistentValues::Read(const JsonValue& object)
{
    if (!object.IsObject())
        return;
    ReadTextMember(object, "config_etag", config_etag);
    ReadUnsignedMember(object, "app_info_hash", app_info_hash);
    const auto installed = object.FindMember("app_installed");
    if (installed != object.MemberEnd() && installed->value.IsBool())
        app_installed = installed->value.GetBool();
    ReadTextMember(object, "engine_ver", engine_ver);
    ReadTextMember(object, "app_ver", app_ver);
}

void BasePersistentValues::Write(JsonWriteTransfer& writer) const
{
    WriteTextMember(writer, config_etag, "config_etag");
    writer.WriteUInt32(app_info_hash, "app_info_hash");
    writer.WriteBool(app_installed, "app_installed");
    WriteTextMember(writer, engine_ver, "engine_ver");
    WriteTextMember(writer, app_ver, "app_ver");
}

void PersistentValues::Reset()
{
    BasePersistentValues::Reset();
    custom_event_time = 0;
    custom_event_count = 0;
}

void PersistentValues::Read(const JsonValue& object)
{
    BasePersistentValues::Read(object);
    if (!object.IsObject())
        return;
    ReadUnsignedMember(object, "custom_event_time", custom_event_time);
    ReadUnsignedMember(object, "custom_event_count", custom_event_count);
}

void PersistentValues::Write(JsonWriteTransfer& writer) const
{
    BasePersistentValues::Write(writer);
    writer.WriteUInt64(custom_event_time, "custom_event_time");
    writer.WriteUInt32(custom_event_count, "custom_event_count");
}

// ---------------------------------------------------------------------------------------------
// Base client

BaseOndrelConnectClient::BaseOndrelConnectClient(OndrelConnectService* tracker, IConnectClock* clock)
    : m_Registry(new ConfigListenerRegistry()), m_Tracker(tracker), m_Clock(clock != nullptr ? clock : &GetSystemConnectClock()),
      m_DeviceFactsSource(&PlatformDeviceFacts)
{
    std::lock_guard<std::mutex> lock(g_LiveMutex);
    g_LiveClients.insert(this);
}

BaseOndrelConnectClient::~BaseOndrelConnectClient()
{
    {
        std::lock_guard<std::mutex> lock(g_LiveMutex);
        g_LiveClients.erase(this);
    }
    {
        std::lock_guard<std::mutex> lock(m_PendingLock);
        for (QueuedEvent* event : m_PendingEvents)
            event->Release();
        m_PendingEvents.clear();
    }
    if (m_Handler != nullptr)
    {
        // The handler's worker may still call us: it must not once we are gone.
        m_Handler->SetListener(nullptr);
        m_Handler->GetScheduler().WaitUntilIdle();
        m_Handler->Release();
        m_Handler = nullptr;
    }
    m_Registry->Release();
}

OndrelConnectService& BaseOndrelConnectClient::Tracker() const
{
    OndrelConnectService* tracker = m_Tracker != nullptr ? m_Tracker : OndrelConnectService::Get();
    if (tracker == nullptr)
    {
        // Only when the tracker was never made: a stopped one that answers for it.
        static OndrelConnectService stopped;
        return stopped;
    }
    return *tracker;
}

size_t BaseOndrelConnectClient::GetPendingEventCount()
{
    std::lock_guard<std::mutex> lock(m_PendingLock);
    return m_PendingEvents.size();
}

int32_t BaseOndrelConnectClient::ValidateStateChange(int32_t target) const
{
    const int32_t current = GetState();
    if (target == current)
        return -1;
    switch (current)
    {
        case kConnectStateNone:
            return target == kConnectStateInitialized ? kConnectStateInitialized : -1;
        case kConnectStateInitialized:
            if (target == kConnectStateRunning)
                return kConnectStateAwaitingConfig;
            return target == kConnectStateStopped ? kConnectStateStopped : -1;
        case kConnectStateAwaitingConfig:
            if (target == kConnectStateRunning)
                return m_Enabled ? kConnectStateRunning : kConnectStatePaused;
            return target == kConnectStateInitialized || target == kConnectStatePaused || target == kConnectStateStopped ? target : -1;
        case kConnectStateRunning:
            return target == kConnectStateInitialized || target == kConnectStatePaused || target == kConnectStateStopped ? target : -1;
        case kConnectStatePaused:
            if (target == kConnectStateRunning)
                return m_ConfigApplied.load() && !m_NewSession ? kConnectStateRunning : kConnectStateAwaitingConfig;
            return target == kConnectStateInitialized || target == kConnectStateStopped ? target : -1;
        case kConnectStateStopped:
            return target == kConnectStateInitialized ? kConnectStateInitialized : -1;
        default:
            return -1;
    }
}

bool BaseOndrelConnectClient::RequestStateChange(int32_t target)
{
    if (m_TransitionGuard)
        return false;
    m_TransitionGuard = true;
    const int32_t next = ValidateStateChange(target);
    if (next >= 0)
    {
        m_PreviousState = GetState();
        EnterState(next);
    }
    m_TransitionGuard = false;
    return next >= 0;
}

void BaseOndrelConnectClient::EnterState(int32_t state)
{
    switch (state)
    {
        case kConnectStateInitialized: OnEnterInitialized(); break;
        case kConnectStateAwaitingConfig: OnEnterAwaitingConfig(); break;
        case kConnectStateRunning: OnEnterRunning(); break;
        case kConnectStatePaused: OnEnterPaused(); break;
        case kConnectStateStopped: OnEnterStopped(); break;
        default: break;
    }
}

void BaseOndrelConnectClient::OnSessionStateChanged(int32_t state, uint64_t sessionId, uint64_t)
{
    if (state == OndrelConnectService::kSessionPaused)
    {
        RequestStateChange(kConnectStatePaused);
        return;
    }
    if (state == OndrelConnectService::kSessionStopped)
    {
        Shutdown();
        return;
    }
    if (state != OndrelConnectService::kSessionStarted && state != OndrelConnectService::kSessionResumed)
        return;
    if (sessionId != m_Header.sessionid)
        m_NewSession = true;
    m_Header.sessionid = sessionId;
    m_Header.session_count = Tracker().GetSessionCount();
    const int32_t current = GetState();
    if ((current == kConnectStateNone || current == kConnectStateStopped) && !Preparation())
        return;
    const bool started = RequestStateChange(kConnectStateRunning);
    if (started && (state == OndrelConnectService::kSessionStarted || m_NewSession))
    {
        if (OndrelConnectClient* client = dynamic_cast<OndrelConnectClient*>(this))
            client->RequestAdsIdAfterStart();
    }
}

bool BaseOndrelConnectClient::Preparation()
{
    const OndrelConnectSettings* settings = GetOndrelConnectSettingsIfExists();
    if (settings == nullptr)
        return false;
    if (settings->m_TestMode)
    {
        if (!settings->m_TestConfigUrl.empty())
            m_TestConfigUrl = settings->m_TestConfigUrl;
        if (!settings->m_TestEventUrl.empty())
        {
            m_TestEventsUrl = settings->m_TestEventUrl;
            m_TestNewEventsUrl = settings->m_TestEventUrl;
        }
        m_InitMode = settings->m_TestInitMode >= 0 && settings->m_TestInitMode <= 2 ? settings->m_TestInitMode : 0;
    }
    else
    {
        if (!IsNotAutomated())
            return false;
        m_InitMode = 0;
    }
    const PlayerSettings* player = GetPlayerSettingsIfExists();
    const core::string project = player != nullptr ? player->m_CloudProjectId : core::string();
    m_LocalProjectId = GUIDToString(player != nullptr ? player->m_ProductGUID : GUID());
    if (!project.empty())
        m_AppId = project;
    else
    {
        m_AppId = "local.";
        m_AppId.append(m_LocalProjectId.c_str(), m_LocalProjectId.size());
    }
    return RequestStateChange(kConnectStateInitialized);
}

void BaseOndrelConnectClient::OnEnterInitialized()
{
    SetState(kConnectStateInitialized);
    m_ConfigApplied.store(false);
    m_Header.appid = m_AppId;
    m_Header.sdk_ver = "u";
    m_Header.sdk_ver.append(ONDREL_VERSION_TEXT);
    m_Header.platform = "iPhonePlayer";
    m_Header.platformid = 8;
    m_Header.localprojectid = m_LocalProjectId;
    const BuildSettings* build = GetBuildSettingsIfExists();
    m_Header.debug_device = build != nullptr && build->GetIsDebugBuild();
    m_Header.userid = Tracker().GetCloudUserId();
    m_Header.service_disabled = !HasEnabledService();
    m_HasDataFolder = !GetPersistentDataPath().empty();
    if (m_Handler == nullptr)
    {
        m_Handler = CreateServiceHandler();
        if (m_Handler != nullptr)
            m_Handler->AddRef();
    }
    if (!m_ConnectListenerRegistered)
        m_ConnectListenerRegistered = m_Registry->Register(core::string("connect"), &OnConnectSection, this);
    if (m_Handler != nullptr)
    {
        m_Handler->Initialise(m_AppId, static_cast<uint32_t>(m_InitMode));
        m_Handler->SetListener(this);
    }
}

void BaseOndrelConnectClient::OnConnectSection(const void* self, const core::string&, const JsonValue& document)
{
    BaseOndrelConnectClient* client = const_cast<BaseOndrelConnectClient*>(static_cast<const BaseOndrelConnectClient*>(self));
    std::lock_guard<std::mutex> lock(client->m_ConfigLock);
    client->m_Config.Read(document["connect"]);
}

void BaseOndrelConnectClient::OnEnterAwaitingConfig()
{
    SetState(kConnectStateAwaitingConfig);
    if (m_PreviousState == kConnectStatePaused && !m_ConfigApplied.load())
    {
        // No new request: the one under way answers. When its answer already came while paused
        // (the fetch was made), a read of the cached file applies it; otherwise the client would
        // wait in this state for an answer that was already given.
        if (m_ConfigRequested.load())
            RequestConfig();
        return;
    }
    m_ConfigApplied.store(false);
    m_ConfigRequested.store(false);
    RequestConfig();
}

void BaseOndrelConnectClient::RequestConfig()
{
    if (m_Handler != nullptr)
        m_Handler->ReadFileAsync(core::string(kConfigFile));
}

void BaseOndrelConnectClient::OnFileReadFinished(const core::string& fileName, const core::string& contents, bool ok)
{
    if (fileName != kConfigFile || GetState() == kConnectStateStopped)
        return;
    if (ok)
        m_Registry->Dispatch(contents.c_str(), contents.size());
    if (!m_ValuesRestored)
    {
        m_ValuesRestored = true;
        LoadPersistentValues();
    }
    if (!m_ConfigRequested.exchange(true))
        ScheduleOnMainThread(&FetchConfigJob, this);
    else if (GetState() == kConnectStateAwaitingConfig)
        ScheduleOnMainThread(&ApplyConfigJob, this);
}

void BaseOndrelConnectClient::FetchConfigJob(void* data)
{
    BaseOndrelConnectClient* client = static_cast<BaseOndrelConnectClient*>(data);
    if (IsLive(client))
        client->FetchConfig();
}

void BaseOndrelConnectClient::ApplyConfigJob(void* data)
{
    BaseOndrelConnectClient* client = static_cast<BaseOndrelConnectClient*>(data);
    if (IsLive(client))
        client->ApplyConfig();
}

void BaseOndrelConnectClient::FetchConfig()
{
    if (m_Handler == nullptr || GetState() == kConnectStateStopped)
        return;
    m_CommonHeaderJson = m_Header.CommonText();
    core::string url = m_TestConfigUrl;
    if (url.empty())
    {
        std::lock_guard<std::mutex> lock(m_ConfigLock);
        url = m_Config.m_ConfigEndPoint;
    }
    WebRequestRestHeaderMap headers;
    headers.Set("Accept", "*/*");
    headers.Set("Content-Type", "application/json");
    // Without an endpoint (or a download that cannot start) the cached file is all there is:
    // the cycle goes on with it rather than waiting for an answer that never comes.
    if (url.empty() || !m_Handler->DownloadFile(url, core::string(kConfigFile), headers, m_CommonHeaderJson))
        RequestConfig();
}

void BaseOndrelConnectClient::OnDownloadFinished(const core::string& fileName, const core::string& entityTag, bool, uint32_t)
{
    if (fileName != kConfigFile || GetState() == kConnectStateStopped)
        return;
    if (!entityTag.empty())
        m_PersistentValues->config_etag = entityTag;
    RequestConfig();
}

void BaseOndrelConnectClient::ApplyConfig()
{
    {
        std::lock_guard<std::mutex> lock(m_ConfigLock);
        m_Enabled = m_Config.m_Enabled;
        if (m_Config.m_ProtocolVersion >= 0)
            m_ProtocolVersion = m_Config.m_ProtocolVersion;
    }
    if (!m_Enabled)
    {
        std::lock_guard<std::mutex> lock(m_PendingLock);
        for (QueuedEvent* event : m_PendingEvents)
            event->Release();
        m_PendingEvents.clear();
    }
    m_ConfigApplied.store(true);
    if (GetState() == kConnectStateAwaitingConfig)
        RequestStateChange(kConnectStateRunning);
}

void BaseOndrelConnectClient::OnEnterRunning()
{
    SetState(kConnectStateRunning);
    if (m_Handler == nullptr)
        return;
    if (m_NewSession)
        m_Handler->ResetRetry();
    ConnectConfig config;
    {
        std::lock_guard<std::mutex> lock(m_ConfigLock);
        config = m_Config;
    }
    const GroupingConfig& grouping = config.m_Session.m_Grouping;
    m_Handler->StartSession(m_Header.ObjectText(), grouping.m_MaxNumInQueue, grouping.m_MaxTimeoutSeconds);
    WebRequestRestHeaderMap headers;
    if (m_Header.debug_device)
        headers.Set("debug_device", "true");
    m_DispatchConfig.m_EventsUrl = !m_TestEventsUrl.empty() ? m_TestEventsUrl : config.m_EventsEndPoint;
    m_DispatchConfig.m_NewEventsUrl = !m_TestNewEventsUrl.empty() ? m_TestNewEventsUrl : config.m_EventsNewEndPoint;
    m_DispatchConfig.m_EventFormat = m_BaseProtocolVersion != 0 ? 2 : 1;
    m_DispatchConfig.m_MaxEventsPerRequest = grouping.m_MaxNumInGroup;
    m_DispatchConfig.m_RetryIntervals.clear();
    for (int32_t seconds : config.m_Session.m_DispatchRetrySeconds)
        m_DispatchConfig.m_RetryIntervals.push_back(Unsigned(seconds, DispatchConfig::kDefaultRetryInterval));
    m_DispatchConfig.m_ArchivedBlockExpiry = grouping.m_ArchivedSessionExpirySeconds;
    m_DispatchConfig.m_MaxContinuousRequests = grouping.m_MaxContinuousRequests;
    m_DispatchConfig.m_ContinuousRequestPause = grouping.m_MaxContinuousRequestTimeoutSeconds;
    m_Handler->SetDispatchConfig(m_DispatchConfig, headers);

    const bool wasInstalled = m_PersistentValues->app_installed;
    if (m_NewSession)
    {
        AppStartEvent start;
        QueueEvent(start, true);
        if (!m_PersistentValues->app_installed)
        {
            AppInstallEvent install;
            install.m_EngineVersion = ONDREL_VERSION_TEXT;
            DeviceFacts facts;
            m_DeviceFactsSource(facts);
            install.m_AppVersion = facts.app_ver;
            QueueEvent(install, true);
            m_PersistentValues->app_installed = true;
        }
    }
    DeviceSummary(wasInstalled);
    SavePersistentValues();
    {
        std::lock_guard<std::mutex> lock(m_PendingLock);
        for (QueuedEvent* event : m_PendingEvents)
        {
            m_Handler->AddEvent(event);
            event->Release();
        }
        m_PendingEvents.clear();
    }
    m_NewSession = false;
}

void BaseOndrelConnectClient::DeviceSummary(bool wasInstalled)
{
    DeviceInfoEvent info;
    DeviceFacts& facts = info.m_Facts;
    m_DeviceFactsSource(facts);
    info.m_Hash = DeviceInfoHash(facts);
    const uint8_t rooted = facts.RootedJailbroken() ? 1 : 0;
    const uint8_t debug = facts.debug_build ? 1 : 0;
    const bool same = facts.os_ver == m_CachedOsVersion && facts.app_ver == m_CachedAppVersion && facts.engine_ver == m_CachedEngineVersion &&
                      rooted == m_CachedRooted && debug == m_CachedDebug;
    m_CachedOsVersion = facts.os_ver;
    m_CachedAppVersion = facts.app_ver;
    m_CachedEngineVersion = facts.engine_ver;
    m_CachedRooted = rooted;
    m_CachedDebug = debug;
    if (same || info.m_Hash == m_PersistentValues->app_info_hash)
        return;
    info.m_Full = true;
    m_PersistentValues->app_info_hash = info.m_Hash;
    bool updateQueued = false;
    if (wasInstalled)
    {
        AppUpdateEvent update;
        if (m_PersistentValues->engine_ver != facts.engine_ver)
            update.m_EngineVersion = facts.engine_ver;
        if (m_PersistentValues->app_ver != facts.app_ver)
            update.m_AppVersion = facts.app_ver;
        if (!update.m_EngineVersion.empty() || !update.m_AppVersion.empty())
        {
            QueueEvent(update, true);
            updateQueued = true;
        }
    }
    QueueEvent(info, true);
    if (updateQueued || !wasInstalled)
    {
        m_PersistentValues->engine_ver = facts.engine_ver;
        m_PersistentValues->app_ver = facts.app_ver;
    }
    if (!facts.vr_devices.empty())
    {
        XRDeviceInfoEvent xr;
        if (IVRDevice* device = GetVRDevice())
            device->GetDeviceFacts(xr.m_Device);
        QueueEvent(xr, true);
    }
}

void BaseOndrelConnectClient::ReportRunningAndSave()
{
    SendAppRunning();
    SavePersistentValues();
}

void BaseOndrelConnectClient::OnEnterPaused()
{
    ReportRunningAndSave();
    SetState(kConnectStatePaused);
    if (m_Handler != nullptr)
    {
        m_Handler->Flush();
        m_Handler->StopSession(true);
    }
}

void BaseOndrelConnectClient::OnEnterStopped()
{
    if (GetState() == kConnectStateRunning)
        ReportRunningAndSave();
    AppStopEvent stop;
    QueueEvent(stop, true);
    if (m_Handler != nullptr)
        m_Handler->Flush();
    SetState(kConnectStateStopped);
    if (m_Handler != nullptr)
    {
        m_Handler->CloseSession();
        m_Handler->StopDispatch();
    }
}

void BaseOndrelConnectClient::Shutdown()
{
    if (GetState() == kConnectStateNone || m_Handler == nullptr || m_TransitionGuard)
        return;
    RequestStateChange(kConnectStateStopped);
    if (m_ConnectListenerRegistered)
    {
        m_Registry->Unregister(core::string("connect"), &OnConnectSection, this);
        m_ConnectListenerRegistered = false;
    }
    m_Handler->SetListener(nullptr);
    m_Handler->GetScheduler().WaitUntilIdle();
    m_Handler->Release();
    m_Handler = nullptr;
}

void BaseOndrelConnectClient::QueueEvent(CloudServiceEvent& event, bool sendNow)
{
    event.m_Ts = Tracker().GetEpochMilliseconds();
    event.m_TSinceStart = m_Clock->MillisecondsSinceStart() * 1000;
    core::string text(kMemCloudService);
    WriteEvent(event, text, static_cast<uint32_t>(std::max(0, m_ProtocolVersion)), m_ServiceName);
    const int32_t type = m_ProtocolVersion != m_BaseProtocolVersion ? QueuedEvent::kTypeFormat2 : QueuedEvent::kTypeConfigured;
    QueuedEvent* queued = QueuedEvent::Create(View(text), event.GetFlags(), type);
    QueueEventRecord(queued, sendNow);
}

void BaseOndrelConnectClient::QueueEventRecord(QueuedEvent* event, bool sendNow)
{
    if (m_Handler != nullptr && (sendNow || GetState() == kConnectStateRunning))
    {
        m_Handler->AddEvent(event);
        event->Release();
        return;
    }
    std::lock_guard<std::mutex> lock(m_PendingLock);
    m_PendingEvents.push_back(event);
}

void BaseOndrelConnectClient::LoadPersistentValues()
{
    core::string text(kMemOndrelConnect);
    if (m_HasDataFolder)
    {
        if (m_Handler != nullptr)
            m_Handler->ReadFile(core::string(kValuesFile), text);
    }
    else
        text = PlayerPrefs::GetString(core::string(kValuesPreference));
    if (text.empty())
        return;
    JsonDocument document;
    if (ParseJsonCopy(document, text.c_str()).IsError() || !document.IsObject())
    {
        WarningString("Online services: the stored client values could not be read; the defaults are used");
        return;
    }
    m_PersistentValues->Read(document);
}

void BaseOndrelConnectClient::SavePersistentValues()
{
    JsonWriteTransfer writer(0);
    m_PersistentValues->Write(writer);
    core::string text;
    writer.WriteToString(text, false);
    if (m_HasDataFolder)
    {
        if (m_Handler != nullptr && !m_Handler->SaveFile(core::string(kValuesFile), text.c_str(), text.size()))
            WarningString("Online services: the client values could not be saved");
    }
    else
        PlayerPrefs::SetString(core::string(kValuesPreference), text);
}

// ---------------------------------------------------------------------------------------------
// The analytics client

OndrelConnectClient::OndrelConnectClient(OndrelConnectService* tracker, IConnectClock* clock) : BaseOndrelConnectClient(tracker, clock)
{
    m_ProtocolVersion = 1;
    m_ServiceName = kServiceName;
    m_PersistentValues = &m_Values;
    m_AdsRequest = &AdsIdRequest::Get();
    EvaluateDeviceStats();
}

OndrelConnectClient::~OndrelConnectClient()
{
    RemoveHooks();
    Shutdown();
    if (g_Client == this)
        g_Client = nullptr;
}

OndrelConnectClient* GetConnectClient()
{
    return g_Client;
}

void OndrelConnectClient::Create()
{
    if (g_Client != nullptr)
        return;
    g_Client = new OndrelConnectClient();
    g_Client->InstallHooks();
}

void OndrelConnectClient::Destroy()
{
    OndrelConnectClient* client = g_Client;
    g_Client = nullptr;
    delete client;
}

void OndrelConnectClient::OnSessionNotice(int32_t state, uint64_t sessionId, uint64_t playTime)
{
    if (g_Client != nullptr)
        g_Client->OnSessionStateChanged(state, sessionId, playTime);
}

namespace
{
void TickConnectClient()
{
    if (OndrelConnectClient* client = GetConnectClient())
        client->Tick();
}
} // namespace

void OndrelConnectClient::InstallHooks()
{
    if (m_HooksInstalled)
        return;
    m_HooksInstalled = true;
    g_Client = this;
    EngineCallbackLists::Get().sessionStateChanged.Register(&OnSessionNotice);
    m_RemoteSettings.Register(*m_Registry);
    CloudWebServicesManager::SetAfterTick(&TickConnectClient);
}

void OndrelConnectClient::RemoveHooks()
{
    if (!m_HooksInstalled)
        return;
    m_HooksInstalled = false;
    EngineCallbackLists::Get().sessionStateChanged.Unregister(&OnSessionNotice);
    m_RemoteSettings.Unregister(*m_Registry);
    CloudWebServicesManager::SetAfterTick(nullptr);
}

CloudServiceHandler* OndrelConnectClient::CreateServiceHandler()
{
    CloudWebServicesManager* manager = GetCloudWebServicesManager();
    return manager != nullptr ? manager->GetCloudServiceHandler(CloudServiceHandler::kKindAnalytics) : nullptr;
}

void OndrelConnectClient::EvaluateDeviceStats()
{
    const OndrelConnectSettings* settings = GetOndrelConnectSettingsIfExists();
    const bool wanted = m_DeviceStatsWanted && m_Enabled && settings != nullptr && settings->m_Enabled;
    auto found = std::find(m_EnabledServiceNames.begin(), m_EnabledServiceNames.end(), core::string(kDeviceStats));
    const bool present = found != m_EnabledServiceNames.end();
    if (wanted && !present)
    {
        m_EnabledServiceNames.push_back(core::string(kDeviceStats));
        ++m_EnabledServiceCount;
    }
    else if (!wanted && present)
    {
        m_EnabledServiceNames.erase(found);
        if (m_EnabledServiceCount > 0)
            --m_EnabledServiceCount;
    }
}

void OndrelConnectClient::OnEnterInitialized()
{
    EvaluateDeviceStats();
    bool limit;
    {
        std::lock_guard<std::mutex> lock(m_ConfigLock);
        limit = m_Config.m_LimitUserTracking;
    }
    if (limit)
        m_Header.deviceid = "unknown";
    else
    {
        const char* unique = GetDeviceUniqueIdentifier();
        m_Header.deviceid = unique != nullptr ? unique : "";
    }
    const BuildSettings* build = GetBuildSettingsIfExists();
    m_Header.build_guid = build != nullptr && build->GetBuildGUID().IsValid() ? GUIDToString(build->GetBuildGUID()) : core::string();
    BaseOndrelConnectClient::OnEnterInitialized();
}

void OndrelConnectClient::QueueEvent(CloudServiceEvent& event, bool sendNow)
{
    if (!HasEnabledService() || !m_Enabled)
        return;
    BaseOndrelConnectClient::QueueEvent(event, sendNow);
}

void OndrelConnectClient::SendAppRunning()
{
    AppRunningEvent running;
    const uint64_t seconds = Tracker().GetPlayTime() / 1000;
    running.m_Duration = static_cast<uint32_t>(std::min<uint64_t>(seconds, UINT32_MAX));
    running.m_LocalTimeOffset = LocalTimeOffsetMilliseconds();
    QueueEvent(running, false);
}

void OndrelConnectClient::RequestAdsIdAfterStart()
{
    const OndrelConnectSettings* settings = GetOndrelConnectSettingsIfExists();
    bool limit;
    {
        std::lock_guard<std::mutex> lock(m_ConfigLock);
        limit = m_Config.m_LimitUserTracking;
    }
    if (settings == nullptr || !settings->m_OndrelAdsSettings.m_Enabled || !IsNotAutomated() || limit || m_AdsRequest == nullptr)
        return;
    m_AdsRequest->RequestAdsId(this);
}

void OndrelConnectClient::OnAdsIdReceived(AdsIdRequest& request, bool trackingEnabled, const core::string& errorText)
{
    const core::string identifier = request.GetIdentifier();
    // The identifier goes out only while the user allows tracking.
    if (!errorText.empty() || identifier.empty() || !trackingEnabled)
        return;
    DeviceInfoEvent info;
    info.m_AdsId = identifier;
    info.m_AdsTracking = trackingEnabled;
    QueueEvent(info, false);
}

void OndrelConnectClient::Tick()
{
    if (GetState() != kConnectStateRunning)
        return;
    dynamic_array<int32_t> schedule(kMemOndrelConnect);
    {
        std::lock_guard<std::mutex> lock(m_ConfigLock);
        schedule = m_Config.m_AppRunningTimeoutSeconds;
    }
    if (schedule.empty())
        return;
    OndrelConnectService& tracker = Tracker();
    if (tracker.GetSessionId() != m_RunningSession)
    {
        m_RunningSession = tracker.GetSessionId();
        m_RunningReportIndex = 0;
        m_NextRunningReport = static_cast<uint64_t>(Unsigned(schedule[0], 60)) * 1000;
    }
    if (tracker.GetPlayTime() < m_NextRunningReport)
        return;
    ReportRunningAndSave();
    m_RunningReportIndex = std::min(m_RunningReportIndex + 1, schedule.size() - 1);
    m_NextRunningReport += static_cast<uint64_t>(Unsigned(schedule[m_RunningReportIndex], 60)) * 1000;
}

namespace OndrelConnectEntryPoints
{
const char* GetEngineVersion()
{
    return ONDREL_VERSION_TEXT;
}

int32_t GetPlatformId()
{
    return 8;
}

core::string GetUserId()
{
    if (GetOndrelConnectSettingsIfExists() == nullptr || OndrelConnectService::Get() == nullptr)
        return core::string();
    return OndrelConnectService::Get()->GetCloudUserId();
}

core::string GetDeviceId()
{
    if (OndrelConnectClient* client = GetConnectClient())
        if (client->GetConfig().m_LimitUserTracking)
            return core::string("unknown");
    const char* unique = GetDeviceUniqueIdentifier();
    return core::string(unique != nullptr ? unique : "");
}

core::string GetBuildGUID()
{
    const BuildSettings* build = GetBuildSettingsIfExists();
    return build != nullptr && build->GetBuildGUID().IsValid() ? GUIDToString(build->GetBuildGUID()) : core::string();
}
} // namespace OndrelConnectEntryPoints
