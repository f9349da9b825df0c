/*
 * Builds, resets and serializes the connect settings manager and its per-service records. The
 * constructor lists the record members in m_Records and gives each its owner; Reset and the
 * destructor walk that list, while Transfer names the members directly. The Transfer templates
 * define one field order shared by reading, writing and type tree generation.
 */
#include "Runtime/BaseClasses/OndrelConnectSettings.h"

#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// The initialiser does the work: during static initialisation it attaches Produce and the object
// size to the class.
const bool kOndrelConnectSettingsAttached = AttachClassImplementation(ClassType::OndrelConnectSettings,
    ClassImplementation{&OndrelConnectSettings::Produce, static_cast<int32_t>(sizeof(OndrelConnectSettings)), nullptr, nullptr, nullptr});
} // namespace

void OndrelAnalyticsSettings::Reset()
{
    m_Enabled = false;
    m_InitializeOnStartup = true;
    m_TestMode = false;
}

void OndrelAdsSettings::Reset()
{
    m_Enabled = false;
    m_InitializeOnStartup = true;
    m_TestMode = false;
    // Unlike the URL strings of the crash reporting and analytics records, the game id does not
    // survive a Reset.
    m_GameId.clear();
}

template<class TransferFunction>
void CrashReportingSettings::Transfer(TransferFunction& transfer)
{
    // Here the strings come before the flag, the reverse of the analytics and ads records. Call
    // order is the binary layout, so reordering these lines would misread data already stored.
    transfer.Transfer(m_EventUrl, "m_EventUrl");
    transfer.Transfer(m_NativeEventUrl, "m_NativeEventUrl");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}

template<class TransferFunction>
void OndrelPurchasingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
}

template<class TransferFunction>
void OndrelAnalyticsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    // The three flags go out back to back and are padded once, so the string after them starts
    // aligned.
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    transfer.Align();
}

template<class TransferFunction>
void OndrelAdsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_GameId, "m_GameId");
}

template<class TransferFunction>
void PerformanceReportingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}

OndrelConnectSettings::OndrelConnectSettings(MemLabelId label) : GlobalGameManager(label)
{
    // kRecordCount fixes the array length: a count larger than the initialiser list would leave
    // null entries for the loop below to call through, and a smaller one does not compile.
    BaseConnectSettings* const records[kRecordCount] = {&m_CrashReportingSettings, &m_OndrelPurchasingSettings, &m_OndrelAnalyticsSettings,
        &m_OndrelAdsSettings, &m_PerformanceReportingSettings};
    for (BaseConnectSettings* record : records)
    {
        // The list borrows addresses of members of this same object, so nothing is ever deleted
        // through it.
        m_Records.push_back(record);
        record->SetOwner(this);
    }
}

OndrelConnectSettings::~OndrelConnectSettings()
{
    // The destructor body runs before any member is destroyed, so the records and the list are
    // still intact here.
    for (BaseConnectSettings* record : m_Records)
        record->OnManagerDestroyed();
}

const TypeRecord* OndrelConnectSettings::GetType() const
{
    return &ClassType::OndrelConnectSettings;
}

Object* OndrelConnectSettings::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(OndrelConnectSettings, label)(label);
}

void OndrelConnectSettings::Reset()
{
    GlobalGameManager::Reset();
    m_Enabled = false;
    m_TestMode = false;
    m_TestInitMode = kTestInitNone;
    for (BaseConnectSettings* record : m_Records)
        record->Reset();
}

template<class TransferFunction>
void OndrelConnectSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    // Decided at compile time, so the else branch is not even instantiated for remapping. A PPtr
    // field added below would be left out of remapping unless this return goes.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return; // no references below
    else
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_TestMode, "m_TestMode");
        transfer.Align();
        transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
        transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
        transfer.Transfer(m_TestInitMode, "m_TestInitMode");
        transfer.Align();
        // The stored record names have no m_ prefix, unlike the members and the plain fields
        // above.
        transfer.Transfer(m_CrashReportingSettings, "CrashReportingSettings");
        transfer.Transfer(m_OndrelPurchasingSettings, "OndrelPurchasingSettings");
        transfer.Transfer(m_OndrelAnalyticsSettings, "OndrelAnalyticsSettings");
        transfer.Transfer(m_OndrelAdsSettings, "OndrelAdsSettings");
        transfer.Transfer(m_PerformanceReportingSettings, "PerformanceReportingSettings");
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(OndrelConnectSettings)

OndrelConnectSettings* GetOndrelConnectSettingsIfExists()
{
    return GetGameManagerIfExistsAs<OndrelConnectSettings>(OndrelConnectSettings::kManagerIndex, ClassType::OndrelConnectSettings);
}
