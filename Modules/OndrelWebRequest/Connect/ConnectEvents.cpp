/*
 * Gathers facts about the device and application and writes them, with the other event fields, as
 * JSON. GatherDeviceFacts fills a DeviceFacts from the platform, the build settings, the screen
 * and the graphics device; DeviceInfoEvent writes those facts out, deriving its sensor and flag
 * masks only at that point. Each WriteBody calls the base class first and then adds its own
 * members. Many optional members are left out when they hold their default, so a reader of the
 * JSON has to treat absence as that default. DeviceInfoHash condenses a few identifying facts into
 * the number sent beside them.
 */
#include "Modules/OndrelWebRequest/Connect/ConnectEvents.h"

#include <xxhash.h>

#include <cstdio>
#include <ctime>

#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlatformInfo.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"
#include "Runtime/Utilities/EngineVersion.h"

namespace OndrelEngine::Connect
{
namespace
{
void WriteText(JsonWriteTransfer& writer, const core::string& text, const char* name)
{
    writer.WriteString(text.c_str(), text.size(), name);
}

void WriteTexts(JsonWriteTransfer& writer, const std::vector<core::string>& texts, const char* name)
{
    writer.WriteMember(name, 0, [&](JsonValue& array) {
        // The value has to become an array before elements are added; the elements carry an empty
        // name because array entries have no key.
        array.SetArray();
        for (const core::string& text : texts)
            WriteText(writer, text, "");
    });
}

// Unlike the list writers, this does not call SetArray and writes named members x, y and z.
// WritePoints passes an empty name to use it for array elements.
void WritePoint(JsonWriteTransfer& writer, const VRDeviceFacts::Point& point, const char* name)
{
    writer.WriteMember(name, 0, [&](JsonValue&) {
        writer.WriteFloat(point.x, "x");
        writer.WriteFloat(point.y, "y");
        writer.WriteFloat(point.z, "z");
    });
}

void WritePoints(JsonWriteTransfer& writer, const std::vector<VRDeviceFacts::Point>& points, const char* name)
{
    writer.WriteMember(name, 0, [&](JsonValue& array) {
        array.SetArray();
        for (const VRDeviceFacts::Point& point : points)
            WritePoint(writer, point, "");
    });
}

// The comparison is exact, so even a tiny non-zero coordinate makes the point count as set and get
// written.
bool IsZero(const VRDeviceFacts::Point& point)
{
    return point.x == 0.0f && point.y == 0.0f && point.z == 0.0f;
}

// Building a string from a null pointer is not allowed, so a null text from the platform becomes
// an empty one.
core::string OrEmpty(const char* text)
{
    return core::string(text != nullptr ? text : "");
}
} // namespace

// The first six members are written even when empty or zero; those after them appear only when
// set. Both text forms below go through here, so a member added here shows up in both.
void CommonHeader::Write(JsonWriteTransfer& writer) const
{
    WriteText(writer, appid, "appid");
    WriteText(writer, userid, "userid");
    writer.WriteUInt64(sessionid, "sessionid");
    WriteText(writer, platform, "platform");
    writer.WriteUInt32(platformid, "platformid");
    WriteText(writer, sdk_ver, "sdk_ver");
    if (session_count != 0)
        writer.WriteUInt64(session_count, "session_count");
    if (debug_device)
        writer.WriteBool(true, "debug_device");
    if (!localprojectid.empty())
        WriteText(writer, localprojectid, "localprojectid");
    if (!build_guid.empty())
        WriteText(writer, build_guid, "build_guid");
    if (!deviceid.empty())
        WriteText(writer, deviceid, "deviceid");
    if (service_disabled)
        writer.WriteBool(true, "service_disabled");
}

// Gives the header as a bare object, {"appid":...}, whereas CommonText wraps the same members as
// {"common":{...}}.
core::string CommonHeader::ObjectText() const
{
    JsonWriteTransfer writer(0);
    Write(writer);
    core::string out;
    writer.WriteToString(out, false);
    return out;
}

core::string CommonHeader::CommonText() const
{
    JsonWriteTransfer writer(0);
    writer.WriteMember("common", 0, [&](JsonValue&) { Write(writer); });
    core::string out;
    writer.WriteToString(out, false);
    return out;
}

void AppInstallEvent::WriteBody(JsonWriteTransfer& writer) const
{
    CloudServiceEvent::WriteBody(writer);
    if (!m_EngineVersion.empty())
        WriteText(writer, m_EngineVersion, "ondrel_ver");
    if (!m_AppVersion.empty())
        WriteText(writer, m_AppVersion, "app_ver");
}

void AppRunningEvent::WriteBody(JsonWriteTransfer& writer) const
{
    CloudServiceEvent::WriteBody(writer);
    writer.WriteUInt32(m_Duration, "duration");
    writer.WriteInt32(m_LocalTimeOffset, "local_time_offset");
}

// Produces one of three shapes: the advertising id with its tracking flag, a short set of facts
// with the hash, or that short set followed by the full hardware description.
void DeviceInfoEvent::WriteBody(JsonWriteTransfer& writer) const
{
    CloudServiceEvent::WriteBody(writer);
    // A non-empty id ends the event early, so the advertising id never shares a body with the
    // device facts or their hash.
    if (!m_AdsId.empty())
    {
        WriteText(writer, m_AdsId, "adsid");
        writer.WriteBool(m_AdsTracking, "ads_tracking");
        return;
    }
    const DeviceFacts& f = m_Facts;
    WriteText(writer, f.os_ver, "os_ver");
    WriteText(writer, f.app_ver, "app_ver");
    writer.WriteBool(f.RootedJailbroken(), "rooted_jailbroken");
    writer.WriteBool(f.debug_build, "debug_build");
    if (!f.vr_device_name.empty())
        WriteText(writer, f.vr_device_name, "vr_device_name");
    if (!f.vr_device_model.empty())
        WriteText(writer, f.vr_device_model, "vr_device_model");
    if (!f.vr_devices.empty())
        WriteTexts(writer, f.vr_devices, "vr_devices");
    if (!f.build_tags.empty())
        WriteTexts(writer, f.build_tags, "build_tags");
    if (f.ar_plugin_loaded)
        writer.WriteBool(true, "ar_plugin_loaded");
    // Written before the test of m_Full, so the short and the full shape both carry the hash.
    writer.WriteUInt32(m_Hash, "device_info_hash");
    if (!m_Full)
        return;
    WriteText(writer, f.model, "model");
    WriteText(writer, f.device_name, "device_name");
    WriteText(writer, f.cpu, "cpu");
    writer.WriteUInt32(f.cpu_count, "cpu_count");
    writer.WriteUInt32(0, "cpu_freq");
    writer.WriteUInt32(f.ram, "ram");
    writer.WriteUInt32(f.vram, "vram");
    // One text serves both members below, so "screen" and "app_resolution" are always equal.
    const core::string screen = ScreenText(f.screen_width, f.screen_height);
    WriteText(writer, screen, "screen");
    WriteText(writer, screen, "app_resolution");
    writer.WriteUInt32(f.dpi, "dpi");
    WriteText(writer, f.lang, "lang");
    writer.WriteUInt32(SensorBits(f), "sensors");
    writer.WriteUInt32(FlagBits(f), "flags");
    WriteText(writer, f.app_name, "app_name");
    // strlen needs a real string: InstallModeName returns "" rather than null for a mode it does
    // not know.
    writer.WriteString(InstallModeName(f.app_install_mode), std::strlen(InstallModeName(f.app_install_mode)), "app_install_mode");
    WriteText(writer, f.app_install_store, "app_install_store");
    WriteText(writer, f.app_build_ver, "app_build_ver");
    writer.WriteInt32(f.gfx_device_id, "gfx_device_id");
    writer.WriteInt32(f.gfx_device_vendor_id, "gfx_device_vendor_id");
    WriteText(writer, f.gfx_name, "gfx_name");
    WriteText(writer, f.gfx_vendor, "gfx_vendor");
    // The driver version is cut out of this text because it is sent as a member of its own just
    // after.
    WriteText(writer, GraphicsVersionWithoutDriver(f.gfx_ver, f.gfx_driver), "gfx_ver");
    WriteText(writer, f.gfx_driver, "gfx_driver");
    writer.WriteUInt32(f.gfx_shader, "gfx_shader");
    writer.WriteUInt32(f.gfx_api, "gfx_api");
    writer.WriteUInt32(f.gfx_tex, "gfx_tex");
    writer.WriteUInt32(f.gfx_rt, "gfx_rt");
    writer.WriteUInt32(f.gfx_flags, "gfx_flags");
    writer.WriteInt32(f.max_texture_size, "max_texture_size");
    writer.WriteUInt32(f.copy_texture_support, "copy_texture_support");
    writer.WriteInt32(f.max_cubemap_size, "max_cubemap_size");
    writer.WriteInt32(f.render_target_count, "render_target_count");
}

void XRDeviceInfoEvent::WriteBody(JsonWriteTransfer& writer) const
{
    CloudServiceEvent::WriteBody(writer);
    const VRDeviceFacts& d = m_Device;
    if (!d.deviceName.empty())
        WriteText(writer, d.deviceName, "xr_device_name");
    if (!d.deviceModel.empty())
        WriteText(writer, d.deviceModel, "xr_device_model");
    if (d.refreshRate != 0.0f)
        writer.WriteFloat(d.refreshRate, "vr_refresh_rate");
    if (!IsZero(d.playAreaDimension))
        WritePoint(writer, d.playAreaDimension, "vr_play_area_dimension");
    if (!IsZero(d.trackedAreaDimension))
        WritePoint(writer, d.trackedAreaDimension, "vr_tracked_area_dimension");
    if (!d.playAreaGeometry.empty())
        WritePoints(writer, d.playAreaGeometry, "vr_play_area_geometry");
    if (!d.trackedAreaGeometry.empty())
        WritePoints(writer, d.trackedAreaGeometry, "vr_tracked_area_geometry");
    if (d.renderScale != 0.0f)
        writer.WriteFloat(d.renderScale, "vr_render_scale");
    // The omitted value differs by member: an aspect ratio of 0 is written and only a negative one
    // is left out, while a refresh rate or field of view of 0 is left out. For the mirror mode, -1
    // is the omitted value and 0 is written.
    if (d.aspectRatio >= 0.0f)
        writer.WriteFloat(d.aspectRatio, "vr_aspectratio");
    if (d.fieldOfView != 0.0f)
        writer.WriteFloat(d.fieldOfView, "vr_field_of_view");
    if (d.userDeviceIPD != 0.0f)
        writer.WriteFloat(d.userDeviceIPD, "vr_user_device_ipd");
    if (d.mirrorMode != -1)
        writer.WriteInt32(d.mirrorMode, "vr_device_mirror_mode");
}

// The order and form of the parts are part of the hash: changing either gives an unchanged device
// a new value. With os_ver "17.0", app_ver "1.2", engine_ver "5", no jailbreak, a debug build and
// no VR device, the text is "17.01.2501".
core::string DeviceInfoHashText(const DeviceFacts& facts)
{
    core::string text(facts.os_ver);
    text.append(facts.app_ver.c_str(), facts.app_ver.size());
    text.append(facts.engine_ver.c_str(), facts.engine_ver.size());
    text.append(facts.RootedJailbroken() ? "1" : "0");
    text.append(facts.debug_build ? "1" : "0");
    text.append(facts.vr_device_name.c_str(), facts.vr_device_name.size());
    text.append(facts.vr_device_model.c_str(), facts.vr_device_model.size());
    return text;
}

// The seed shapes the result, so two hashes can be compared only when they were made with the same
// seed.
uint32_t DeviceInfoHash(const DeviceFacts& facts, uint32_t seed)
{
    const core::string text = DeviceInfoHashText(facts);
    return XXH32(text.c_str(), text.size(), seed);
}

core::string ScreenText(uint32_t width, uint32_t height)
{
    // Two 10-digit numbers, the three characters between them and the final NUL take 24 bytes, so
    // the text is never cut short.
    char text[32];
    std::snprintf(text, sizeof(text), "%u x %u", width, height);
    return core::string(text);
}

// Removes the first occurrence of the driver text together with the one character before it.
// Version "A 12 B" with driver "12" is found at 2, which keeps "A" and appends " B", giving "A B".
// A driver that is empty, absent or found before index 2 leaves the version whole.
core::string GraphicsVersionWithoutDriver(const core::string& version, const core::string& driver)
{
    if (driver.empty())
        return version;
    const std::string_view text(version.c_str(), version.size());
    const size_t found = text.find(std::string_view(driver.c_str(), driver.size()));
    if (found == std::string_view::npos || found < 2)
        return version;
    core::string out(version.c_str(), found - 1);
    out.append(version.c_str() + found + driver.size(), version.size() - found - driver.size());
    return out;
}

const char* InstallModeName(int32_t mode)
{
    static const char* const kNames[] = {"store", "dev_release", "adhoc", "enterprise", "editor"};
    // Modes count from 1 and the table from 0: mode 1 gives "store", mode 3 gives "adhoc", and 0
    // or 6 gives "".
    return mode >= 1 && mode <= 5 ? kNames[mode - 1] : "";
}

uint32_t SensorBits(const DeviceFacts& facts)
{
    // Bits 1, 2 and 7 are set whatever the facts say, so the lowest result is 134. An iPhone model
    // with a gyroscope and neither of the other two features adds 32 and 1, giving 167.
    uint32_t bits = (1u << 1) | (1u << 2) | (1u << 7);
    if (facts.gyroscope)
        bits |= 1u << 0;
    if (facts.multi_touch)
        bits |= 1u << 4;
    // The size test has to come first, since memcmp reads six bytes. Only the start of the model
    // is compared, so any model beginning with "iPhone" matches.
    if (facts.model.size() >= 6 && std::memcmp(facts.model.c_str(), "iPhone", 6) == 0)
        bits |= 1u << 5;
    if (facts.touch_pressure)
        bits |= 1u << 6;
    return bits;
}

uint32_t FlagBits(const DeviceFacts& facts)
{
    // Four bits are fixed, which makes the base 0xC0000840; the mask lets only bits 24 and 25
    // through from the capabilities. A device with just bit 24 gives 0xC1000840. The constants are
    // unsigned because bit 31 does not fit a signed int.
    return (1u << 6) | (1u << 11) | (1u << 30) | (1u << 31) | (facts.gfx_caps_flags & ((1u << 24) | (1u << 25)));
}

// mktime reads both broken-down times as local, so their difference is UTC minus local time. The
// sign is therefore negative east of Greenwich: at UTC+2, 10:00 minus 12:00 gives -7200 seconds,
// returned as -7200000.
int32_t LocalTimeOffsetMilliseconds()
{
    const time_t now = std::time(nullptr);
    tm utc = {};
    tm local = {};
    gmtime_r(&now, &utc);
    localtime_r(&now, &local);
    utc.tm_isdst = local.tm_isdst; // read the UTC fields as a time of the same season
    const time_t utcAsLocal = mktime(&utc);
    const time_t localAsLocal = mktime(&local);
    return static_cast<int32_t>((utcAsLocal - localAsLocal) * 1000);
}

// Fields are overwritten only where their source exists: without build settings, a VR device, a
// screen manager or a graphics device, the fields they supply keep what the caller passed in.
void GatherDeviceFacts(DeviceFacts& facts)
{
    static ApplicationInformation info;
    facts.os_ver = GetOperatingSystem();
    facts.app_ver = GetAppVersion(info);
    facts.engine_ver = ONDREL_VERSION_TEXT;
    facts.jailbreak_status = GetSandboxType(info);
    facts.ar_plugin_loaded = IsARKitLoaded();
    facts.model = OrEmpty(GetDeviceModel());
    facts.device_name = OrEmpty(GetDeviceName());
    facts.cpu = GetProcessorArchitectureName();
    const int processors = GetProcessorCountFromSysctl();
    // Counts and sizes are checked before the cast, because a negative number turned unsigned
    // would be reported as a huge one.
    facts.cpu_count = processors > 0 ? static_cast<uint32_t>(processors) : 0;
    const int32_t memory = GetSystemMemoryMB();
    facts.ram = memory > 0 ? static_cast<uint32_t>(memory) : 0;
    facts.lang = SystemLanguageToCode(GetSystemLanguage());
    // Keeps the two leading letters, so a code such as "zh-CN" becomes "zh"; shorter text is left
    // alone, as resize would lengthen it.
    if (facts.lang.size() > 2)
        facts.lang.resize(2);
    facts.gyroscope = IsGyroscopeFeatureEnabled();
    facts.touch_pressure = DeviceSupportsStylus();
    facts.app_name = GetBundleIdentifier(info);
    facts.app_install_mode = GetInstallMode(info);
    facts.app_install_store = GetInstallerName(info);
    if (const BuildSettings* build = GetBuildSettingsIfExists())
    {
        facts.debug_build = build->GetIsDebugBuild();
        facts.vr_devices = build->GetEnabledVRDevices();
        facts.build_tags = build->GetBuildTags();
        facts.app_build_ver = build->GetVersion();
    }
    if (IVRDevice* device = GetVRDevice())
    {
        VRDeviceFacts vr;
        if (device->GetDeviceFacts(vr))
        {
            // These two names also go into DeviceInfoHashText, so connecting or removing a VR
            // device changes the hash.
            facts.vr_device_name = vr.deviceName;
            facts.vr_device_model = vr.deviceModel;
        }
    }
    if (ScreenManager* screen = GetScreenManager())
    {
        facts.screen_width = static_cast<uint32_t>(std::max(0, screen->GetWidth()));
        facts.screen_height = static_cast<uint32_t>(std::max(0, screen->GetHeight()));
        const float dpi = screen->GetDPI();
        // The fraction is dropped, so 326.5 becomes 326. The comparison also sends NaN to 0, which
        // has no defined conversion to an integer.
        facts.dpi = dpi > 0.0f ? static_cast<uint32_t>(dpi) : 0;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    facts.vram = caps.videoMemoryMB > 0.0f ? static_cast<uint32_t>(caps.videoMemoryMB) : 0;
    facts.gfx_name = caps.rendererString;
    facts.gfx_vendor = caps.vendorString;
    facts.gfx_ver = caps.versionString;
    facts.gfx_driver = caps.driverVersionString;
    facts.gfx_shader = caps.shaderCaps;
    if (GfxDevice* device = GetGfxDevice())
        facts.gfx_api = static_cast<uint32_t>(std::max(0, device->GetRenderer()));
    // Texture support: bit n+1 for each of the first nine texture formats the device takes;
    // render targets likewise over eight render-texture formats.
    uint32_t tex = 1;
    // Bit 0 is set from the start and index 0 of the table is never looked at. Support for formats
    // 1 and 3 alone gives 1 + 2 + 8 = 11. The render-target mask below is built the same way.
    for (int i = 0; i < 9; ++i)
        if (caps.supportsTextureFormat[i + 1])
            tex |= 1u << (i + 1);
    uint32_t rt = 1;
    for (int i = 0; i < 8; ++i)
        if (caps.supportsRenderTextureFormat[i + 1])
            rt |= 1u << (i + 1);
    facts.gfx_tex = tex;
    facts.gfx_rt = rt;
    // Each capability has a fixed bit, so instancing with 3D textures alone gives 1 + 8 = 9.
    facts.gfx_flags = (caps.hasInstancing ? 1u : 0u) | (caps.hasComputeShaders ? 2u : 0u) | (caps.hasMultiSample ? 4u : 0u) |
                      (caps.has3DTextures ? 8u : 0u) | (caps.hasNativeShadowMaps ? 16u : 0u);
    // The positions must match the mask in FlagBits, which drops every other bit of this field.
    facts.gfx_caps_flags = (caps.hasNativeDepthTexture ? 1u << 24 : 0u) | (caps.hasSRGBReadWrite ? 1u << 25 : 0u);
    facts.max_texture_size = caps.maxTextureSize;
    facts.copy_texture_support = static_cast<uint32_t>(caps.copyTextureSupport);
    facts.max_cubemap_size = caps.maxCubeMapSize;
    facts.render_target_count = caps.maxMRTs;
}
} // namespace OndrelEngine::Connect
