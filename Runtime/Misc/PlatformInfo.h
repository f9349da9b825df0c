// Constant answers that identify the platform to the managed API and the online services: the
// runtime-platform number, the operating-system family, the platform name, two capability bits
// and the language code of a system-language value. Stateless; any thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"

// The system-language enumeration: 0 to 41 one language each, 42 an unknown language.
enum SystemLanguage : int32_t
{
    kSystemLanguageChineseTraditional = 40,
    kSystemLanguageChineseSimplified = 41,
    kSystemLanguageUnknown = 42,
    kSystemLanguageCount = 43,
};

// The runtime-platform number of this player (8).
int GetRuntimePlatform();
// The operating-system family reported to scripts (0 on this platform).
int GetOperatingSystemFamily();
core::string GetPlatformName();
// The two platform capabilities the online services report as bits 1 and 2 of their
// device-capability mask; both are present on this platform.
bool GetPlatformCapabilityBit1();
bool GetPlatformCapabilityBit2();
// The lower-case language code ("zh-hant" and "zh-hans" for 40 and 41); empty for any value
// outside 0..41, the unknown language 42 included.
core::string SystemLanguageToCode(int language);

// Natives of "OndrelEngine.Application::get_platform" and
// "OndrelEngine.SystemInfo::get_operatingSystemFamily".
namespace PlatformInfoBindings
{
int32_t Application_Get_Platform();
int32_t SystemInfo_Get_OperatingSystemFamily();
} // namespace PlatformInfoBindings
