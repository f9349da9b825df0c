// The engine's description of the application and device in crash reports: values gathered
// ahead of time (at set-up, once the graphics device is known, and when the online services
// report a session) and appended to the crash-reporter kit's live report from inside its crash
// callback as one protocol-buffers message (field 1000 of the report), with plain system calls.
// Set-up, the graphics callback and the managed-exception record: main thread. The session
// callback: the online services' thread. The crash callback: the crashing thread.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/String.h"
#include "Runtime/Mono/ScriptingTypes.h"

/// The prepared texts of the engine crash message.
enum CrashReportText : int
{
    kCrashAppBundleIdentifier,   // application info 1
    kCrashAppDisplayName,        // 2: "CFBundleDisplayName"
    kCrashAppShortVersion,       // 3: "CFBundleShortVersionString"
    kCrashAppCloudProjectID,     // 4: "OndrelCloudProjectID"
    kCrashAppBundleVersion,      // 5: "CFBundleVersion"
    kCrashAppBuildGUID,          // 6
    kCrashAppDeviceIdentifier,   // 8
    kCrashAppCloudUserID,        // 9
    kCrashAppEngineVersion,      // 10: "u" and the engine version
    kCrashEngineVersion,         // engine info 1
    kCrashExceptionText1,        // exception info 1–3
    kCrashExceptionText2,
    kCrashExceptionText3,
    kCrashDeviceOperatingSystem, // device info 1–4
    kCrashDeviceModel,
    kCrashDeviceArchitecture,
    kCrashDeviceGraphicsName,
    kCrashReportTextCount,
};

/// The platform number the crash message carries.
inline constexpr uint64_t kCrashReportPlatform = 8;
/// The live report's field holding the engine crash message.
inline constexpr uint32_t kEngineCrashMessageField = 1000;

/// caches folder/"CrashReports": where the shell saves pending reports.
std::string GetCrashReportsFolder();
/// caches folder/<kit data folder>/<bundle identifier, '/' → '_'>/"live_report.plcrash".
std::string GetLiveReportPath();

/// Registers the crash callback with the kit and prepares the values; once per process (a
/// second call logs "Crash callback already added!").
void InstallCrashCallback();
/// Keeps the three texts of the last unhandled managed exception for the crash report.
void RecordUnhandledManagedException(ScriptingStringPtr text1, ScriptingStringPtr text2, ScriptingStringPtr text3);
void RecordUnhandledExceptionTexts(const char* text1, const char* text2, const char* text3);

/// The graphics device's name, once the graphics capabilities are known.
void CrashReportGraphicsCallback();
/// What the online services client tells of a session.
struct CrashReportSessionValues
{
    core::string buildGUID;
    core::string deviceIdentifier; // the vendor identifier, or "unknown" when withheld
    core::string cloudUserID;
};
using CrashReportSessionSource = void (*)(CrashReportSessionValues& values);
/// Where the session callback reads its values (the online services client installs it).
void SetCrashReportSessionSource(CrashReportSessionSource source);
void CrashReportSessionCallback(int state, uint64_t sessionId, uint64_t elapsedTime);

/// Publishes a new copy of a prepared text (the old copy stays allocated: a crash may read it).
void PublishCrashReportText(CrashReportText which, const char* text);
void PublishCrashReportSessionID(uint64_t sessionId);
/// The text published last ("" when none); whether an unhandled exception was recorded.
/// Async-signal-safe.
const char* GetCrashReportText(CrashReportText which);
bool IsUnhandledExceptionRecorded();

/// Writes the engine crash message (application, engine, exception when recorded, device) to
/// fd, or only counts with fd < 0; answers its size. Async-signal-safe.
size_t WriteEngineCrashMessage(int fd);
/// Forgets the installation and the recorded exception, as at process start (tests).
void ResetCrashReportStateForTests();

/// The kit's crash callback: appends key 8002, the size and the message to the live report.
void EngineCrashCallback(siginfo_t* info, ucontext_t* context, void* unused);
