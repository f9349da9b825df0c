// The online services settings: defaults, the records' owner and order, Reset (which keeps the
// test endpoints and, for crash reporting, the endpoints too), the stored form in its order with
// its alignments, and stored data without the nested records.
#include "Runtime/BaseClasses/OndrelConnectSettings.h"

#include <gtest/gtest.h>

#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/Misc/SettingsTestSupport.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

namespace OndrelConnectSettingsTest
{
namespace
{
// Supplies the root type name that ObjectTransferVia reports. It is the same name ManagerOnly
// reports, so stored data from both carries one root type.
struct SettingsTypeName
{
    static constexpr const char* kTypeName = "OndrelConnectSettings";
};
using SettingsVia = ObjectTransferVia<SettingsTypeName>;

// The manager's own fields as an older build stored them, without any record.
struct ManagerOnly
{
    // Each value differs from what new settings hold (false, empty or 0), so a field that the read
    // skipped would be noticed.
    bool enabled = true;
    bool testMode = true;
    core::string testEventUrl{"http://127.0.0.1:1/events"};
    core::string testConfigUrl{"http://127.0.0.1:1/config"};
    int32_t testInitMode = 2;
    static const char* GetTypeString() { return "OndrelConnectSettings"; }
    template<class T>
    void Transfer(T& t)
    {
        // Names, order and alignments have to follow the manager's own part of the stored form,
        // which the stored-form test pins down.
        t.Transfer(enabled, "m_Enabled");
        t.Transfer(testMode, "m_TestMode");
        // The two flags take one byte each, so padding is needed before the strings.
        t.Align();
        t.Transfer(testEventUrl, "m_TestEventUrl");
        t.Transfer(testConfigUrl, "m_TestConfigUrl");
        t.Transfer(testInitMode, "m_TestInitMode");
        t.Align();
    }
};

class ConnectSettingsTest : public SettingsTest
{
protected:
    OndrelConnectSettings* MakeSettings() { return Make<OndrelConnectSettings>(ClassType::OndrelConnectSettings); }
};
} // namespace

TEST_F(ConnectSettingsTest, DefaultsAndRecords)
{
    OndrelConnectSettings* settings = MakeSettings();
    // Joined with ||, so a single flag that is on fails the check.
    EXPECT_FALSE(settings->m_Enabled || settings->m_TestMode);
    EXPECT_TRUE(settings->m_TestEventUrl.empty() && settings->m_TestConfigUrl.empty());
    EXPECT_EQ(settings->m_TestInitMode, 0);
    EXPECT_FALSE(settings->m_CrashReportingSettings.m_Enabled);
    EXPECT_FALSE(settings->m_OndrelPurchasingSettings.m_Enabled || settings->m_OndrelPurchasingSettings.m_TestMode);
    // The startup flags of analytics and ads are the exceptions among the booleans checked here:
    // they begin as true.
    EXPECT_TRUE(settings->m_OndrelAnalyticsSettings.m_InitializeOnStartup);
    EXPECT_FALSE(settings->m_OndrelAnalyticsSettings.m_Enabled || settings->m_OndrelAnalyticsSettings.m_TestMode);
    EXPECT_TRUE(settings->m_OndrelAdsSettings.m_InitializeOnStartup);
    EXPECT_FALSE(settings->m_PerformanceReportingSettings.m_Enabled);
    // Holds the addresses of the embedded members, so the loop checks that m_Records refers to
    // these very records, not to copies, and in this order.
    const BaseConnectSettings* const order[] = {&settings->m_CrashReportingSettings, &settings->m_OndrelPurchasingSettings,
        &settings->m_OndrelAnalyticsSettings, &settings->m_OndrelAdsSettings, &settings->m_PerformanceReportingSettings};
    // Fatal on a wrong count, because the loop indexes five elements.
    ASSERT_EQ(settings->m_Records.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(settings->m_Records[i], order[i]) << i;
        EXPECT_EQ(settings->m_Records[i]->GetOwner(), settings) << i;
    }
}

TEST_F(ConnectSettingsTest, ResetKeepsTheEndpoints)
{
    OndrelConnectSettings* settings = MakeSettings();
    // Fields are moved off their defaults first, so a value that is back at its default afterwards
    // can be credited to Reset.
    settings->m_Enabled = settings->m_TestMode = true;
    settings->m_TestInitMode = 2;
    settings->m_TestEventUrl.assign("https://events.example");
    settings->m_TestConfigUrl.assign("https://config.example");
    settings->m_CrashReportingSettings.m_Enabled = true;
    settings->m_CrashReportingSettings.m_EventUrl.assign("https://crash.example");
    settings->m_CrashReportingSettings.m_NativeEventUrl.assign("https://native.example");
    settings->m_OndrelAnalyticsSettings.m_Enabled = settings->m_OndrelAnalyticsSettings.m_TestMode = true;
    settings->m_OndrelAnalyticsSettings.m_InitializeOnStartup = false;
    settings->m_OndrelAnalyticsSettings.m_TestEventUrl.assign("https://a.example");
    // Not an endpoint: unlike the URLs, it has to be empty after Reset.
    settings->m_OndrelAdsSettings.m_GameId.assign("game");
    settings->m_OndrelAdsSettings.m_InitializeOnStartup = false;
    settings->m_OndrelPurchasingSettings.m_TestMode = true;
    settings->m_PerformanceReportingSettings.m_Enabled = true;
    settings->Reset();
    EXPECT_FALSE(settings->m_Enabled || settings->m_TestMode);
    EXPECT_EQ(settings->m_TestInitMode, 0);
    EXPECT_STREQ(settings->m_TestEventUrl.c_str(), "https://events.example");
    EXPECT_STREQ(settings->m_TestConfigUrl.c_str(), "https://config.example");
    // Crash reporting is reset in part: the switch goes off while both URLs stay.
    EXPECT_FALSE(settings->m_CrashReportingSettings.m_Enabled);
    EXPECT_STREQ(settings->m_CrashReportingSettings.m_EventUrl.c_str(), "https://crash.example");
    EXPECT_STREQ(settings->m_CrashReportingSettings.m_NativeEventUrl.c_str(), "https://native.example");
    EXPECT_FALSE(settings->m_OndrelAnalyticsSettings.m_Enabled || settings->m_OndrelAnalyticsSettings.m_TestMode);
    // The default is true here, so a Reset that merely zeroed the record would fail.
    EXPECT_TRUE(settings->m_OndrelAnalyticsSettings.m_InitializeOnStartup);
    EXPECT_STREQ(settings->m_OndrelAnalyticsSettings.m_TestEventUrl.c_str(), "https://a.example");
    EXPECT_TRUE(settings->m_OndrelAdsSettings.m_GameId.empty());
    EXPECT_TRUE(settings->m_OndrelAdsSettings.m_InitializeOnStartup);
    EXPECT_FALSE(settings->m_OndrelPurchasingSettings.m_TestMode);
    EXPECT_FALSE(settings->m_PerformanceReportingSettings.m_Enabled);
}

TEST_F(ConnectSettingsTest, StoredFormInOrderWithItsAlignments)
{
    OndrelConnectSettings* settings = MakeSettings();
    settings->m_Enabled = true;
    // The non-empty strings in this test differ from one another, so a value written in the wrong
    // place changes the bytes.
    settings->m_TestEventUrl.assign("abc");
    settings->m_TestInitMode = 1;
    settings->m_CrashReportingSettings.m_EventUrl.assign("e");
    settings->m_CrashReportingSettings.m_Enabled = true;
    settings->m_OndrelAnalyticsSettings.m_TestConfigUrl.assign("cfg");
    settings->m_OndrelAdsSettings.m_GameId.assign("ga");
    settings->m_PerformanceReportingSettings.m_Enabled = true;

    ImageWriter expected;
    // The manager's own part: m_Enabled 1, m_TestMode 0, padding, the event URL, the empty config
    // URL, then the init mode 1.
    expected.Byte(1).Byte(0).Align().String("abc").String("").Int(1).Align();
    // In this record the URLs come before the switch: the event URL, the empty native URL, then
    // m_Enabled.
    expected.String("e").String("").Byte(1).Align();                 // crash reporting
    expected.Byte(0).Byte(0).Align();                                // purchasing
    // The middle byte is 1 though the test never set it: it is the startup flag, on by default.
    // Ads begins with the same three bytes.
    expected.Byte(0).Byte(1).Byte(0).Align().String("").String("cfg").Align(); // analytics
    expected.Byte(0).Byte(1).Byte(0).Align().String("ga");           // ads
    expected.Byte(1).Align();                                        // performance reporting
    EXPECT_EQ(WriteObject(*settings), expected.bytes);

    const TypeTree tree = ObjectTree(*settings);
    const TypeTreeCursor root = tree.Root();
    const char* const kOrder[] = {"m_Enabled", "m_TestMode", "m_TestEventUrl", "m_TestConfigUrl", "m_TestInitMode", "CrashReportingSettings",
        "OndrelPurchasingSettings", "OndrelAnalyticsSettings", "OndrelAdsSettings", "PerformanceReportingSettings"};
    // Starts below position 0. A missing child also yields -1, so it fails the greater-than check
    // and does not slip through.
    int previous = -1;
    for (const char* name : kOrder)
    {
        const int index = root.FindChild(name).IsNull() ? -1 : static_cast<int>(root.FindChild(name).GetPosition());
        EXPECT_GT(index, previous) << name;
        previous = index;
    }
    EXPECT_STREQ(root.FindChild("m_TestEventUrl").Type(), "string");
    // Each record's field name is also its type name, so one list serves both sides of the check.
    for (const char* record : {"CrashReportingSettings", "OndrelPurchasingSettings", "OndrelAnalyticsSettings", "OndrelAdsSettings",
             "PerformanceReportingSettings"})
        EXPECT_STREQ(root.FindChild(record).Type(), record);
    // Present in the tree even though its value is empty here.
    EXPECT_FALSE(root.FindChild("CrashReportingSettings").FindChild("m_NativeEventUrl").IsNull());

    OndrelConnectSettings* read = MakeSettings();
    // The count of bytes read must equal the image size, so a read that stops early fails even if
    // the fields checked below are right.
    EXPECT_EQ(ReadObject(*read, expected.bytes), expected.bytes.size());
    EXPECT_TRUE(read->m_Enabled && read->m_CrashReportingSettings.m_Enabled && read->m_PerformanceReportingSettings.m_Enabled);
    EXPECT_STREQ(read->m_OndrelAnalyticsSettings.m_TestConfigUrl.c_str(), "cfg");
    EXPECT_STREQ(read->m_OndrelAdsSettings.m_GameId.c_str(), "ga");
    // The settings refer to no other objects, so the visit finds nothing.
    EXPECT_TRUE(VisitReferences(*read).empty());
}

TEST_F(ConnectSettingsTest, DataWithoutTheRecordsReadsTheirDefaults)
{
    ManagerOnly old;
    // Store yields the bytes together with the type tree describing them; the checked read takes
    // both, so it can tell that the records are absent.
    StoredObject stored = Store(old);
    OndrelConnectSettings* read = MakeSettings();
    SettingsVia via{read};
    CheckedRead(stored.tree, stored.bytes, via);
    EXPECT_TRUE(read->m_Enabled && read->m_TestMode);
    EXPECT_STREQ(read->m_TestEventUrl.c_str(), "http://127.0.0.1:1/events");
    EXPECT_STREQ(read->m_TestConfigUrl.c_str(), "http://127.0.0.1:1/config");
    EXPECT_EQ(read->m_TestInitMode, 2);
    // No stored value touched the records, so they keep what the new object had: true for the
    // startup flags, false or empty for the others checked here.
    EXPECT_TRUE(read->m_OndrelAnalyticsSettings.m_InitializeOnStartup);
    EXPECT_TRUE(read->m_OndrelAdsSettings.m_InitializeOnStartup);
    EXPECT_FALSE(read->m_OndrelAnalyticsSettings.m_Enabled);
    EXPECT_TRUE(read->m_CrashReportingSettings.m_EventUrl.empty());

    // The full stored form read back through the checked reader.
    read->m_OndrelAdsSettings.m_GameId.assign("id");
    // Set against its default of true, so the second object can get false from nowhere but the
    // stored bytes.
    read->m_OndrelAnalyticsSettings.m_InitializeOnStartup = false;
    StoredObject full = Store(via);
    OndrelConnectSettings* again = MakeSettings();
    SettingsVia againVia{again};
    CheckedRead(full.tree, full.bytes, againVia);
    EXPECT_STREQ(again->m_OndrelAdsSettings.m_GameId.c_str(), "id");
    EXPECT_FALSE(again->m_OndrelAnalyticsSettings.m_InitializeOnStartup);
    // The 2 began in ManagerOnly and has now passed through two stores and two reads.
    EXPECT_EQ(again->m_TestInitMode, 2);
}

TEST_F(ConnectSettingsTest, FoundInItsSlotWithoutBeingMade)
{
    // Asked before the test makes any settings: the getter has to return null and not create the
    // manager.
    EXPECT_EQ(GetOndrelConnectSettingsIfExists(), nullptr);
    OndrelConnectSettings* settings = MakeSettings();
    // The slot is filled explicitly; afterwards the getter has to return this same object, and the
    // name kept for the index has to be the class's own.
    SetGameManager(OndrelConnectSettings::kManagerIndex, settings);
    EXPECT_EQ(GetOndrelConnectSettingsIfExists(), settings);
    EXPECT_STREQ(GetManagerClassName(OndrelConnectSettings::kManagerIndex), "OndrelConnectSettings");
}
} // namespace OndrelConnectSettingsTest
