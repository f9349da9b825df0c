// OndrelConnectSettings: the project-wide settings of the online services (slot 21 of the
// manager table): the analytics client's switches and test endpoints, and one record per online
// service (crash reporting, purchasing, analytics, ads, performance reporting). Loaded with the
// project settings; read by the online services client. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

class OndrelConnectSettings;

/// The base of the per-service records: each knows the manager that holds it.
class BaseConnectSettings
{
public:
    BaseConnectSettings() = default;
    BaseConnectSettings(const BaseConnectSettings&) = delete;
    BaseConnectSettings& operator=(const BaseConnectSettings&) = delete;
    virtual ~BaseConnectSettings() = default;
    virtual void SetOwner(OndrelConnectSettings* owner) { m_Owner = owner; }
    virtual void Reset() {}
    /// Called for each record when the manager is destroyed.
    virtual void OnManagerDestroyed() {}
    OndrelConnectSettings* GetOwner() const { return m_Owner; }

private:
    OndrelConnectSettings* m_Owner = nullptr;
};

class CrashReportingSettings final : public BaseConnectSettings
{
public:
    /// Clears only the flag: the endpoints stay.
    void Reset() override { m_Enabled = false; }
    static const char* GetTypeString() { return "CrashReportingSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_Enabled = false;
    core::string m_EventUrl;
    core::string m_NativeEventUrl;
};

class OndrelPurchasingSettings final : public BaseConnectSettings
{
public:
    void Reset() override { m_Enabled = m_TestMode = false; }
    static const char* GetTypeString() { return "OndrelPurchasingSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_Enabled = false;
    bool m_TestMode = false;
};

class OndrelAnalyticsSettings final : public BaseConnectSettings
{
public:
    /// The test endpoints stay.
    void Reset() override;
    static const char* GetTypeString() { return "OndrelAnalyticsSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_Enabled = false;
    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    core::string m_TestEventUrl;
    core::string m_TestConfigUrl;
};

class OndrelAdsSettings final : public BaseConnectSettings
{
public:
    void Reset() override;
    static const char* GetTypeString() { return "OndrelAdsSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_Enabled = false;
    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    core::string m_GameId;
};

class PerformanceReportingSettings final : public BaseConnectSettings
{
public:
    void Reset() override { m_Enabled = false; }
    static const char* GetTypeString() { return "PerformanceReportingSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_Enabled = false;
};

class OndrelConnectSettings final : public GlobalGameManager
{
public:
    static constexpr int kManagerIndex = 21;
    static constexpr int kRecordCount = 5;
    /// "m_TestInitMode" values that act in test mode: clear the analytics archive, or the whole
    /// analytics service folder, when the client starts.
    enum TestInitMode : int32_t
    {
        kTestInitNone = 0,
        kTestInitClearArchive = 1,
        kTestInitClearServiceFolder = 2,
    };

    explicit OndrelConnectSettings(MemLabelId label);
    /// Tells every record, in list order, before the members go.
    ~OndrelConnectSettings() override;
    const TypeRecord* GetType() const override;
    void AfterLoad(int) override {}
    /// The switches and the init mode to their defaults, then every record's Reset; the
    /// manager's test endpoints stay.
    void Reset() override;

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    CrashReportingSettings m_CrashReportingSettings;
    OndrelPurchasingSettings m_OndrelPurchasingSettings;
    OndrelAnalyticsSettings m_OndrelAnalyticsSettings;
    OndrelAdsSettings m_OndrelAdsSettings;
    PerformanceReportingSettings m_PerformanceReportingSettings;
    /// The five records in the order above.
    dynamic_array<BaseConnectSettings*> m_Records{kMemManager};
    bool m_Enabled = false;
    bool m_TestMode = false;
    core::string m_TestEventUrl;
    core::string m_TestConfigUrl;
    int32_t m_TestInitMode = kTestInitNone;

    ONDREL_DECLARE_OBJECT_SERIALIZE(OndrelConnectSettings)
};

/// The settings in slot 21 when they exist (never made by asking).
OndrelConnectSettings* GetOndrelConnectSettingsIfExists();
