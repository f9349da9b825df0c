// The messages the online services client sends about the application and the device, the
// common header that goes with them, the device facts they carry and the device summary hash.
// Value types; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Modules/OndrelWebRequest/CloudWebService/EventFormats.h"
#include "Runtime/Core/String.h"
#include "Runtime/Interfaces/IVRDevice.h"

namespace OndrelEngine::Connect
{
using CloudWebService::CloudServiceEvent;

/// The header of every batch ("common"): what identifies the application, user and session.
struct CommonHeader
{
    core::string appid;
    core::string userid;
    uint64_t sessionid = 0;
    core::string platform{"iPhonePlayer"};
    uint32_t platformid = 8;
    core::string sdk_ver;
    uint64_t session_count = 0;
    bool debug_device = false;
    core::string localprojectid;
    core::string build_guid;
    core::string deviceid;
    bool service_disabled = false;

    /// The members into the writer's current object; the optional ones only when set.
    void Write(JsonWriteTransfer& writer) const;
    /// The header object's own text ({"appid":...}).
    core::string ObjectText() const;
    /// {"common":{...}}: the body of the configuration request.
    core::string CommonText() const;
};

class AppStartEvent final : public CloudServiceEvent
{
public:
    AppStartEvent() : CloudServiceEvent("appStart", 1) {}
};

class AppStopEvent final : public CloudServiceEvent
{
public:
    AppStopEvent() : CloudServiceEvent("appStop", 1) {}
};

class AppInstallEvent : public CloudServiceEvent
{
public:
    AppInstallEvent() : CloudServiceEvent("appInstall", 1) {}
    void WriteBody(JsonWriteTransfer& writer) const override;

    core::string m_EngineVersion; // "ondrel_ver", when not empty
    core::string m_AppVersion;    // "app_ver", when not empty

protected:
    explicit AppInstallEvent(const char* name) : CloudServiceEvent(name, 1) {}
};

class AppUpdateEvent final : public AppInstallEvent
{
public:
    AppUpdateEvent() : AppInstallEvent("appUpdate") {}
};

class AppRunningEvent final : public CloudServiceEvent
{
public:
    AppRunningEvent() : CloudServiceEvent("appRunning", 0) {}
    void WriteBody(JsonWriteTransfer& writer) const override;

    uint32_t m_Duration = 0;        // seconds of play in this session
    int32_t m_LocalTimeOffset = 0;  // milliseconds
};

/// The device and application facts of a full "deviceInfo".
struct DeviceFacts
{
    core::string os_ver;
    core::string app_ver;
    core::string engine_ver;
    int32_t jailbreak_status = 2; // 1 jailbroken, 2 not
    bool debug_build = false;
    core::string vr_device_name;
    core::string vr_device_model;
    std::vector<core::string> vr_devices;
    std::vector<core::string> build_tags;
    bool ar_plugin_loaded = false;
    core::string model;
    core::string device_name;
    core::string cpu{"UNKNOWN"};
    uint32_t cpu_count = 0;
    uint32_t ram = 0;
    uint32_t vram = 0;
    uint32_t screen_width = 0;
    uint32_t screen_height = 0;
    uint32_t dpi = 0;
    core::string lang;
    bool gyroscope = false;
    bool multi_touch = true;
    bool touch_pressure = false;
    uint32_t gfx_caps_flags = 0; // bits 24 and 25 of "flags"
    core::string app_name;
    int32_t app_install_mode = 0;
    core::string app_install_store;
    core::string app_build_ver;
    int32_t gfx_device_id = 0;
    int32_t gfx_device_vendor_id = 0;
    core::string gfx_name;
    core::string gfx_vendor;
    core::string gfx_ver;
    core::string gfx_driver;
    uint32_t gfx_shader = 0;
    uint32_t gfx_api = 0;
    uint32_t gfx_tex = 1;
    uint32_t gfx_rt = 1;
    uint32_t gfx_flags = 0;
    int32_t max_texture_size = 0;
    uint32_t copy_texture_support = 0;
    int32_t max_cubemap_size = 0;
    int32_t render_target_count = 0;

    /// True exactly for status 1 (the platform reports 1 jailbroken, 2 not).
    bool RootedJailbroken() const { return jailbreak_status == 1; }
};

/// The facts of this device and build as the shell, the settings and the graphics device give them.
void GatherDeviceFacts(DeviceFacts& facts);

class DeviceInfoEvent final : public CloudServiceEvent
{
public:
    DeviceInfoEvent() : CloudServiceEvent("deviceInfo", 2) {}
    void WriteBody(JsonWriteTransfer& writer) const override;

    /// The advertising form: when set, only "adsid" and "ads_tracking" follow the base members.
    core::string m_AdsId;
    bool m_AdsTracking = false;
    /// The full form: the summary members always, the rest only when m_Full.
    DeviceFacts m_Facts;
    uint32_t m_Hash = 0;
    bool m_Full = false;
};

class XRDeviceInfoEvent final : public CloudServiceEvent
{
public:
    XRDeviceInfoEvent() : CloudServiceEvent("xrDeviceInfo", 2) {}
    void WriteBody(JsonWriteTransfer& writer) const override;

    VRDeviceFacts m_Device;
};

/// The seed of the device summary hash.
constexpr uint32_t kDeviceInfoHashSeed = 0x8f37154bu;
/// The text the device summary hash is taken over ("%s%s%s%d%d%s%s").
core::string DeviceInfoHashText(const DeviceFacts& facts);
uint32_t DeviceInfoHash(const DeviceFacts& facts, uint32_t seed = kDeviceInfoHashSeed);

/// "%u x %u".
core::string ScreenText(uint32_t width, uint32_t height);
/// The version text without the driver text (and the character before it) when the driver
/// text occurs at index 2 or later.
core::string GraphicsVersionWithoutDriver(const core::string& version, const core::string& driver);
/// "store", "dev_release", "adhoc", "enterprise", "editor" for modes 1 to 5; else empty.
const char* InstallModeName(int32_t mode);
/// The "sensors" and "flags" bit sets.
uint32_t SensorBits(const DeviceFacts& facts);
uint32_t FlagBits(const DeviceFacts& facts);
/// (UTC broken-down time read as local) minus (local broken-down time read as local), in
/// milliseconds: a zone one hour east of UTC gives -3600000.
int32_t LocalTimeOffsetMilliseconds();
} // namespace OndrelEngine::Connect
