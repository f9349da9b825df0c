// The online services client: follows the player session of the tracker, fetches and applies
// the remote configuration, keeps a few persisted values and reports application and device
// events through the analytics kind of cloud service handler, which owns the network side.
// States 0 none, 1 initialized, 2 awaiting config, 3 running, 4 paused, 5 stopped. Session
// notices, state entries and the configuration's application run on the main thread; the
// configuration file is read on the handler's worker, which hands its follow-up to the main
// thread. One process-wide instance, made at engine start-up when the module starts.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "Modules/OndrelWebRequest/CloudWebService/CloudServiceHandler.h"
#include "Modules/OndrelWebRequest/CloudWebService/DispatchConfig.h"
#include "Modules/OndrelWebRequest/Connect/AdsIdRequest.h"
#include "Modules/OndrelWebRequest/Connect/ConnectConfig.h"
#include "Modules/OndrelWebRequest/Connect/ConnectEvents.h"
#include "Modules/OndrelWebRequest/Connect/RemoteSettingsStore.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

class ConfigListenerRegistry;
class IConnectClock;
class OndrelConnectService;

namespace OndrelEngine::Connect
{
/// The values the client keeps across runs.
class BasePersistentValues
{
public:
    virtual ~BasePersistentValues() = default;
    /// Clears config_etag, app_info_hash and app_installed.
    virtual void Reset();
    /// Members present with the right kind replace their fields; others are left.
    virtual void Read(const JsonValue& object);
    virtual void Write(JsonWriteTransfer& writer) const;

    core::string config_etag;
    core::string engine_ver;
    core::string app_ver;
    uint32_t app_info_hash = 0;
    bool app_installed = false;
};

class PersistentValues final : public BasePersistentValues
{
public:
    void Reset() override;
    void Read(const JsonValue& object) override;
    void Write(JsonWriteTransfer& writer) const override;

    uint64_t custom_event_time = 0;
    uint32_t custom_event_count = 0;
};
} // namespace OndrelEngine::Connect

class BaseOndrelConnectClient : public OndrelEngine::CloudWebService::ICloudServiceHandlerListener
{
public:
    enum State : int32_t
    {
        kConnectStateNone = 0,
        kConnectStateInitialized = 1,
        kConnectStateAwaitingConfig = 2,
        kConnectStateRunning = 3,
        kConnectStatePaused = 4,
        kConnectStateStopped = 5,
    };

    void OnDownloadFinished(const core::string& fileName, const core::string& entityTag, bool changed, uint32_t status) override;
    void OnFileReadFinished(const core::string& fileName, const core::string& contents, bool ok) override;
    ~BaseOndrelConnectClient() override;
    /// To stopped, then the handler is released.
    virtual void Shutdown();
    /// Adds the event now (with a handler, when sent now or running), else keeps it pending.
    virtual void QueueEventRecord(OndrelEngine::CloudWebService::QueuedEvent* event, bool sendNow);
    virtual void QueueEvent(OndrelEngine::CloudWebService::CloudServiceEvent& event, bool sendNow);
    virtual OndrelEngine::CloudWebService::CloudServiceHandler* CreateServiceHandler() = 0;
    virtual void OnEnterInitialized();
    virtual void OnEnterAwaitingConfig();
    virtual void OnEnterRunning();
    virtual void ReportRunningAndSave();
    virtual void OnEnterPaused();
    virtual void OnEnterStopped();
    virtual void SendAppRunning() = 0;
    virtual bool HasEnabledService() = 0;

    int32_t GetState() const { return const_cast<std::atomic<int32_t>&>(m_State).fetch_add(0); }
    /// False while another change runs; otherwise enters the validated target's state.
    bool RequestStateChange(int32_t target);
    /// The state a request for `target` leads to, or -1 when it is refused.
    int32_t ValidateStateChange(int32_t target) const;

    /// The session tracker's notice.
    void OnSessionStateChanged(int32_t state, uint64_t sessionId, uint64_t playTime);

    const OndrelEngine::Connect::CommonHeader& GetHeader() const { return m_Header; }
    const ConnectConfig& GetConfig() const { return m_Config; }
    const OndrelEngine::CloudWebService::DispatchConfig& GetDispatchConfig() const { return m_DispatchConfig; }
    OndrelEngine::Connect::BasePersistentValues& GetPersistentValues() { return *m_PersistentValues; }
    OndrelEngine::CloudWebService::CloudServiceHandler* GetServiceHandler() const { return m_Handler; }
    ConfigListenerRegistry& GetConfigRegistry() { return *m_Registry; }
    size_t GetPendingEventCount();
    int32_t GetProtocolVersion() const { return m_ProtocolVersion; }
    const core::string& GetAppId() const { return m_AppId; }
    bool IsEnabled() const { return m_Enabled; }

    /// The facts of the device summary; tests replace the platform's.
    using DeviceFactsSource = void (*)(OndrelEngine::Connect::DeviceFacts& facts);
    void SetDeviceFactsSource(DeviceFactsSource source) { m_DeviceFactsSource = source; }

protected:
    BaseOndrelConnectClient(OndrelConnectService* tracker, IConnectClock* clock);

    OndrelConnectService& Tracker() const;
    void SetState(int32_t state) { m_State.store(state); }
    bool Preparation();
    void RequestConfig();
    void FetchConfig();
    void ApplyConfig();
    void LoadPersistentValues();
    void SavePersistentValues();
    void DeviceSummary(bool wasInstalled);
    void EnterState(int32_t state);
    static void OnConnectSection(const void* self, const core::string& name, const JsonValue& document);
    static void FetchConfigJob(void* data);
    static void ApplyConfigJob(void* data);

    std::atomic<int32_t> m_State{kConnectStateNone};
    int32_t m_BaseProtocolVersion = 0;
    int32_t m_ProtocolVersion = 0;
    const char* m_ServiceName = "";
    core::string m_AppId;
    core::string m_LocalProjectId;
    bool m_ValuesRestored = false;
    bool m_NewSession = false;
    bool m_HasDataFolder = false;
    std::atomic<bool> m_ConfigApplied{false};
    std::atomic<bool> m_ConfigRequested{false};
    bool m_Enabled = true;
    bool m_TransitionGuard = false;
    core::string m_TestConfigUrl;
    core::string m_TestEventsUrl;
    core::string m_TestNewEventsUrl;
    core::string m_CommonHeaderJson;
    OndrelEngine::CloudWebService::DispatchConfig m_DispatchConfig;
    OndrelEngine::CloudWebService::CloudServiceHandler* m_Handler = nullptr;
    std::mutex m_PendingLock;
    int32_t m_InitMode = 0;
    // The last device summary's facts.
    core::string m_CachedOsVersion;
    core::string m_CachedAppVersion;
    core::string m_CachedEngineVersion;
    uint8_t m_CachedRooted = 0xff;
    uint8_t m_CachedDebug = 0xff;
    OndrelEngine::Connect::CommonHeader m_Header;
    ConfigListenerRegistry* m_Registry;
    std::mutex m_ConfigLock; // the worker writes the configuration while the main thread may read it
    ConnectConfig m_Config;
    bool m_ConnectListenerRegistered = false;
    OndrelEngine::Connect::BasePersistentValues* m_PersistentValues = nullptr;
    dynamic_array<OndrelEngine::CloudWebService::QueuedEvent*> m_PendingEvents{kMemOndrelConnect};

    OndrelConnectService* m_Tracker;
    IConnectClock* m_Clock;
    DeviceFactsSource m_DeviceFactsSource;
    int32_t m_PreviousState = kConnectStateNone;
};

class OndrelConnectClient : public BaseOndrelConnectClient, public IAdsIdListener
{
public:
    /// Null tracker or clock: the process's.
    explicit OndrelConnectClient(OndrelConnectService* tracker = nullptr, IConnectClock* clock = nullptr);
    ~OndrelConnectClient() override;

    OndrelEngine::CloudWebService::CloudServiceHandler* CreateServiceHandler() override;
    void OnEnterInitialized() override;
    void SendAppRunning() override;
    bool HasEnabledService() override { return m_EnabledServiceCount != 0; }
    void QueueEvent(OndrelEngine::CloudWebService::CloudServiceEvent& event, bool sendNow) override;
    void OnAdsIdReceived(AdsIdRequest& request, bool trackingEnabled, const core::string& errorText) override;

    /// Once a frame (main thread): the running reports on the configured schedule of play time.
    void Tick();

    /// The process's client: made (with the tracker hooks and the "prefs" listener) at start-up.
    static void Create();
    static void Destroy();
    void InstallHooks();
    void RemoveHooks();

    RemoteSettingsStore& GetRemoteSettings() { return m_RemoteSettings; }
    /// The advertising request the client asks; tests give their own.
    void SetAdsIdRequest(AdsIdRequest* request) { m_AdsRequest = request; }
    uint32_t GetEnabledServiceCount() const { return m_EnabledServiceCount; }

    /// After a start toward running: asks for the advertising identifier when the ads service
    /// is on, the run is not automated and tracking is not limited.
    void RequestAdsIdAfterStart();

protected:
    void EvaluateDeviceStats();
    static void OnSessionNotice(int32_t state, uint64_t sessionId, uint64_t playTime);

    OndrelEngine::Connect::PersistentValues m_Values;
    RemoteSettingsStore m_RemoteSettings;
    bool m_HooksInstalled = false;
    bool m_DeviceStatsWanted = true;
    uint32_t m_EnabledServiceCount = 0;
    dynamic_array<core::string> m_EnabledServiceNames{kMemOndrelConnect};
    AdsIdRequest* m_AdsRequest = nullptr;
    // The running reports: the next is due when the play time reaches this many milliseconds.
    uint64_t m_NextRunningReport = 0;
    size_t m_RunningReportIndex = 0;
    uint64_t m_RunningSession = 0;
};

/// The process's client, or null.
OndrelConnectClient* GetConnectClient();

namespace OndrelConnectEntryPoints
{
/// What the shell's crash reporter reads.
const char* GetEngineVersion();
int32_t GetPlatformId();
core::string GetUserId();
core::string GetDeviceId();
core::string GetBuildGUID();
} // namespace OndrelConnectEntryPoints
