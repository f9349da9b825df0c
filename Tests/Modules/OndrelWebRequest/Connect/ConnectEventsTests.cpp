// The application and device events: each class's name, flags and members in writing order,
// the full and advertising device forms, the common header's optional members, the device
// summary hash against the xxhsum tool, the graphics version rule and the time zone offset.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "Modules/OndrelWebRequest/Connect/ConnectEvents.h"
#include "Runtime/Serialize/Json/JsonTextReader.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"

namespace ConnectEventsTest
{
using namespace OndrelEngine::Connect;

// The member names of the event's body as written (version 0: the members follow "type").
std::vector<std::string> Members(const CloudServiceEvent& event)
{
    core::string text;
    OndrelEngine::CloudWebService::WriteEvent(event, text, 0, "analytics");
    JsonDocument document;
    EXPECT_FALSE(ParseJsonCopy(document, text.c_str()).IsError()) << text.c_str();
    std::vector<std::string> names;
    const JsonValue& root = document;
    for (auto member = root.MemberBegin(); member != root.MemberEnd(); ++member)
        names.push_back(member->name.GetString());
    return names;
}

std::string Text(const CloudServiceEvent& event)
{
    core::string text;
    OndrelEngine::CloudWebService::WriteEvent(event, text, 1, "analytics");
    return text.c_str();
}

TEST(ConnectEvents, NamesFlagsAndMemberOrder)
{
    AppStartEvent start;
    AppStopEvent stop;
    AppInstallEvent install;
    AppUpdateEvent update;
    AppRunningEvent running;
    DeviceInfoEvent info;
    XRDeviceInfoEvent xr;
    struct Case
    {
        const CloudServiceEvent& event;
        const char* name;
        uint32_t flags;
        std::vector<std::string> members;
    } cases[] = {
        {start, "appStart", 1, {"type", "ts"}},
        {stop, "appStop", 1, {"type", "ts"}},
        {install, "appInstall", 1, {"type", "ts"}},
        {update, "appUpdate", 1, {"type", "ts"}},
        {running, "appRunning", 0, {"type", "ts", "duration", "local_time_offset"}},
        {xr, "xrDeviceInfo", 2, {"type", "ts"}}, // the defaults fail every condition
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.event.GetName().c_str(), c.name);
        EXPECT_EQ(c.event.GetFlags(), c.flags) << c.name;
        EXPECT_EQ(Members(c.event), c.members) << c.name;
    }
    EXPECT_EQ(info.GetFlags(), 2u);
    update.m_AppVersion = "1.1";
    update.m_TSinceStart = 5;
    EXPECT_EQ(Members(update), (std::vector<std::string>{"type", "ts", "t_since_start", "app_ver"}));
    install.m_EngineVersion = "2026.1.0f1";
    install.m_AppVersion = "1.0";
    EXPECT_EQ(Members(install), (std::vector<std::string>{"type", "ts", "ondrel_ver", "app_ver"}));
    EXPECT_EQ(Text(start).substr(0, 33), "{\"type\":\"analytics.appStart.v1\",\"");
}

TEST(ConnectEvents, DeviceInfoForms)
{
    DeviceInfoEvent info;
    DeviceFacts& f = info.m_Facts;
    f.os_ver = "iOS 17.2";
    f.app_ver = "1.0";
    f.gfx_driver = "Mesa 22.3.6";
    f.gfx_ver = "OpenGL ES 3.2 Mesa 22.3.6";
    // The summary alone, then the full form.
    EXPECT_EQ(Members(info), (std::vector<std::string>{"type", "ts", "os_ver", "app_ver", "rooted_jailbroken", "debug_build", "device_info_hash"}));
    info.m_Full = true;
    f.vr_device_name = "Vive";
    f.vr_devices = {"OpenVR"};
    f.build_tags = {"beta"};
    f.ar_plugin_loaded = true;
    const std::vector<std::string> full{"type", "ts", "os_ver", "app_ver", "rooted_jailbroken", "debug_build", "vr_device_name", "vr_devices",
        "build_tags", "ar_plugin_loaded", "device_info_hash", "model", "device_name", "cpu", "cpu_count", "cpu_freq", "ram", "vram", "screen",
        "app_resolution", "dpi", "lang", "sensors", "flags", "app_name", "app_install_mode", "app_install_store", "app_build_ver",
        "gfx_device_id", "gfx_device_vendor_id", "gfx_name", "gfx_vendor", "gfx_ver", "gfx_driver", "gfx_shader", "gfx_api", "gfx_tex",
        "gfx_rt", "gfx_flags", "max_texture_size", "copy_texture_support", "max_cubemap_size", "render_target_count"};
    EXPECT_EQ(Members(info), full);
    EXPECT_NE(Text(info).find("\"gfx_ver\":\"OpenGL ES 3.2\""), std::string::npos) << Text(info);

    // The jailbreak status: true exactly for 1 (jailbroken); the platform never reports 3.
    for (int32_t status : {0, 1, 2, 3})
    {
        f.jailbreak_status = status;
        EXPECT_EQ(Text(info).find("\"rooted_jailbroken\":true") != std::string::npos, status == 1) << status;
    }

    // The advertising form carries nothing of the device.
    info.m_AdsId = "ads-id";
    info.m_AdsTracking = true;
    EXPECT_EQ(Members(info), (std::vector<std::string>{"type", "ts", "adsid", "ads_tracking"}));
}

TEST(ConnectEvents, XRDeviceMembersWhenSet)
{
    XRDeviceInfoEvent xr;
    VRDeviceFacts& d = xr.m_Device;
    d.deviceName = "Headset";
    d.deviceModel = "H1";
    d.refreshRate = 90.0f;
    d.playAreaDimension = {2.0f, 0.0f, 3.0f};
    d.trackedAreaGeometry = {{1.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 1.0f}};
    d.renderScale = 1.5f;
    d.aspectRatio = 0.0f;
    d.fieldOfView = 100.0f;
    d.userDeviceIPD = 0.064f;
    d.mirrorMode = 0;
    EXPECT_EQ(Members(xr), (std::vector<std::string>{"type", "ts", "xr_device_name", "xr_device_model", "vr_refresh_rate",
                               "vr_play_area_dimension", "vr_tracked_area_geometry", "vr_render_scale", "vr_aspectratio", "vr_field_of_view",
                               "vr_user_device_ipd", "vr_device_mirror_mode"}));
    EXPECT_NE(Text(xr).find("\"vr_tracked_area_geometry\":[{\"x\":1.0,\"y\":0.0,\"z\":1.0},{\"x\":-1.0"), std::string::npos) << Text(xr);
}

TEST(ConnectEvents, CommonHeaderMembersWithTheirConditions)
{
    CommonHeader header;
    header.appid = "local.0123";
    header.userid = "u";
    header.sessionid = 42;
    header.sdk_ver = "u2026.1.0f1";
    EXPECT_STREQ(header.ObjectText().c_str(),
        "{\"appid\":\"local.0123\",\"userid\":\"u\",\"sessionid\":42,\"platform\":\"iPhonePlayer\",\"platformid\":8,\"sdk_ver\":\"u2026.1.0f1\"}");
    header.session_count = 3;
    header.debug_device = true;
    header.localprojectid = "0123";
    header.build_guid = "b";
    header.deviceid = "unknown";
    header.service_disabled = true;
    EXPECT_STREQ(header.CommonText().c_str(),
        "{\"common\":{\"appid\":\"local.0123\",\"userid\":\"u\",\"sessionid\":42,\"platform\":\"iPhonePlayer\",\"platformid\":8,"
        "\"sdk_ver\":\"u2026.1.0f1\",\"session_count\":3,\"debug_device\":true,\"localprojectid\":\"0123\",\"build_guid\":\"b\","
        "\"deviceid\":\"unknown\",\"service_disabled\":true}}");
}

TEST(ConnectEvents, DeviceInfoHashIsXXH32OfTheSummaryText)
{
    DeviceFacts facts;
    facts.os_ver = "iOS 17.2";
    facts.app_ver = "1.0";
    facts.engine_ver = "2026.1.0f1";
    facts.jailbreak_status = 1;
    facts.debug_build = false;
    facts.vr_device_name = "Vive";
    facts.vr_device_model = "";
    EXPECT_STREQ(DeviceInfoHashText(facts).c_str(), "iOS 17.21.02026.1.0f110Vive");
    // The control: seed 0 over the same bytes is what the xxhsum tool prints for them.
    TemporaryFolder folder;
    folder.Write("summary", DeviceInfoHashText(facts).c_str());
    FILE* pipe = ::popen(("xxhsum -H0 " + (folder / "summary")).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof(line), pipe), nullptr) << "xxhsum (package xxhash) is needed";
    ::pclose(pipe);
    EXPECT_EQ(std::strtoul(line, nullptr, 16), DeviceInfoHash(facts, 0));
    EXPECT_NE(DeviceInfoHash(facts), DeviceInfoHash(facts, 0));
    facts.debug_build = true;
    EXPECT_STREQ(DeviceInfoHashText(facts).c_str(), "iOS 17.21.02026.1.0f111Vive");
}

TEST(ConnectEvents, GraphicsVersionInstallModeAndBitSets)
{
    struct Case
    {
        const char* version;
        const char* driver;
        const char* expected;
    } cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", "Mesa 22.3.6", "OpenGL ES 3.2"},
        {"Mesa 22.3.6", "Mesa 22.3.6", "Mesa 22.3.6"}, // at index 0: kept
        {"XMesa", "Mesa", "XMesa"},                    // at index 1: kept
        {"AB-Mesa-C", "Mesa", "AB-C"},
        {"OpenGL ES 3.2", "", "OpenGL ES 3.2"},
        {"OpenGL ES 3.2", "Metal", "OpenGL ES 3.2"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GraphicsVersionWithoutDriver(core::string(c.version), core::string(c.driver)).c_str(), c.expected) << c.version;
    const char* modes[] = {"", "store", "dev_release", "adhoc", "enterprise", "editor", ""};
    for (int32_t mode = 0; mode <= 6; ++mode)
        EXPECT_STREQ(InstallModeName(mode), modes[mode]) << mode;
    EXPECT_STREQ(ScreenText(1334, 750).c_str(), "1334 x 750");
    DeviceFacts facts;
    facts.multi_touch = false;
    EXPECT_EQ(SensorBits(facts), 0x86u);
    facts.model = "iPhone10,6";
    facts.gyroscope = true;
    facts.multi_touch = true;
    facts.touch_pressure = true;
    EXPECT_EQ(SensorBits(facts), 0xf7u);
    facts.gfx_caps_flags = 0xffffffffu;
    EXPECT_EQ(FlagBits(facts), (1u << 6) | (1u << 11) | (1u << 24) | (1u << 25) | (1u << 30) | (1u << 31));
}

TEST(ConnectEvents, LocalTimeOffsetOfAZoneOneHourEast)
{
    const char* saved = std::getenv("TZ");
    const std::string previous = saved != nullptr ? saved : "";
    struct Case
    {
        const char* zone;
        int32_t expected;
    } cases[] = {{"<+01>-1", -3600000}, {"UTC0", 0}, {"<-0530>5:30", 19800000}};
    for (const Case& c : cases)
    {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        EXPECT_EQ(LocalTimeOffsetMilliseconds(), c.expected) << c.zone;
    }
    if (saved != nullptr)
        ::setenv("TZ", previous.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}
} // namespace ConnectEventsTest
