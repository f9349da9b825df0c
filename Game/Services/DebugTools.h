// DebugTools: the game's watch over its own error log and its small logging and drawing helpers.
// The installed log handler picks out the errors that carry the game's report marker, adds the
// language and scene they happened in, and hands them to the services' error reports
// (ErrorReportSettings). The handler runs on whichever thread logs; the helpers on the main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Math/Ray.h"

namespace Brelloq
{
class DebugTools : public mr::Object
{
    MR_CLASS(DebugTools, mr::Object)
public:
    // A text up to this many characters is logged whole.
    static constexpr int32_t kLongTextChunk = 200;
    // The one object whose messages LogIfWatched passes on.
    static constexpr int32_t kWatchedInstanceId = 67838;
    // A reported error begins with the marker (and is longer) and holds the second literal.
    static constexpr std::u16string_view kReportMarker = u"[report]";
    static constexpr std::u16string_view kReportDetail = u": ";
    static constexpr std::u16string_view kReportPrefix = u"Error: ";
    static constexpr std::u16string_view kReportSeparator = u" | ";
    static constexpr std::u16string_view kNoLanguage = u"(none)";
    // The localisation's stored language choice.
    static constexpr std::u16string_view kLanguagePreferenceKey = u"language.chosen";

    bool enabled; // nothing reads it

    struct Statics
    {
        bool installed;
    };
    MR_STATICS(Statics)
public:
    void ctor()
    {
        Base::ctor();
        enabled = true;
    }
    static void Register() {}
    // Subscribes OnLogMessage to the engine's log messages (once).
    static void InstallLogHandler();
    // A marked error (log type 0) goes to the error reports with its language and scene. Every
    // message the engine logs passes here: the test for a marked error is inline.
    static void OnLogMessage(mr::String message, mr::String stackTrace, OndrelEngine::LogType type)
    {
        if (type == OndrelEngine::LogType::Error && IsReported(message))
            ReportMarked(message, stackTrace);
    }
    // Whether the message is one of the game's marked errors.
    static bool IsReported(mr::String message)
    {
        const std::u16string_view text = message.View();
        return text.size() > kReportMarker.size() && text.starts_with(kReportMarker) && text.find(kReportDetail) != std::u16string_view::npos;
    }
    static void ReportMarked(mr::String message, mr::String stackTrace);
    // A false condition logs an error with the context.
    static void AssertTrue(bool condition, mr::Ref<OndrelEngine::Object> context);
    // Whether an object of that instance identifier is watched.
    static bool IsWatched(int32_t instanceId) { return instanceId == kWatchedInstanceId; }
    // Logs the message (unless empty) and answers true when the context is a watched object.
    static bool LogIfWatched(mr::String message, mr::Ref<OndrelEngine::Object> context);
    static void DrawRay(OndrelEngine::Ray ray, OndrelEngine::Color colour, float duration, bool depthTest);
    static void LogError(mr::String message) { OndrelEngine::Debug::LogError(message); }
    static void Log(mr::String message) { OndrelEngine::Debug::Log(message); }
    // At most kLongTextChunk characters: one line; longer: its length, its first and its last
    // kLongTextChunk characters, each a line. A null text logs as empty.
    static void LogLong(mr::String text);
};
} // namespace Brelloq
