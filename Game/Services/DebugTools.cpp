/*
 * Hooks into the engine's log and turns marked errors into reports with their context.
 * InstallLogHandler subscribes the inline OnLogMessage, which passes a message on to ReportMarked
 * only if it is an error and carries the marker. ReportMarked builds one line of text and records
 * it with the stack trace in the log forwarder. The remaining methods are direct debugging helpers
 * outside this path.
 */
#include "Game/Services/DebugTools.h"

#include "Game/Localization/LocalizationManager.h"
#include "Game/Services/AppServiceRoot.h"
#include "Game/Services/CentralSettings.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Object.h"
#include "Managed/OndrelEngine/CoreModule/PlayerPrefs.h"

namespace Brelloq
{
void DebugTools::InstallLogHandler()
{
    if (S().installed)
        return;
    // Set before subscribing; a second handler would record each marked error twice.
    S().installed = true;
    OndrelEngine::Application::AddLogHandler(mr::New<OndrelEngine::Application::LogHandler>(
        mr::FromLambda([](mr::String message, mr::String stackTrace, OndrelEngine::LogType type) { OnLogMessage(message, stackTrace, type); })));
}

void DebugTools::ReportMarked(mr::String message, mr::String stackTrace)
{
    mr::String language = LocalizationManager::get_CurrentLanguage();
    mr::String stored = OndrelEngine::PlayerPrefs::GetString(TextOf(kLanguagePreferenceKey), u""_ms);
    mr::String central = CentralSettings::SingletonExists() ? CentralSettings::LockedSingletonInstance()->DebugText() : mr::String::Empty();
    mr::String separator = TextOf(kReportSeparator);
    // With the message "[report] Shop: no price", language English, scene Main and the other two
    // parts empty, the result is "Error: [report] Shop: no price | English |  | Main | ". Empty
    // parts keep their separators, so each part stays in its place.
    mr::String text = mr::String::Concat(TextOf(kReportPrefix), message, separator, language ? language : TextOf(kNoLanguage));
    text = mr::String::Concat(text, separator, stored, separator);
    text = mr::String::Concat(text, GameUtil::GetActiveSceneName(), separator, central ? central : mr::String::Empty());
    // Read straight from the statics: get_Settings would try to load a missing configuration while
    // a log message is being handled.
    AppServiceRoot::S().settings->logForwarder->Record(text, stackTrace, 0);
}

void DebugTools::AssertTrue(bool condition, mr::Ref<OndrelEngine::Object> context)
{
    if (!condition)
        OndrelEngine::Debug::LogError(u"DebugTools: an assertion failed"_ms, context);
}

bool DebugTools::LogIfWatched(mr::String message, mr::Ref<OndrelEngine::Object> context)
{
    // The object test comes first, since GetInstanceID is called through the reference.
    if (!OndrelEngine::Object::op_Implicit(context) || !IsWatched(context->GetInstanceID()))
        return false;
    if (!mr::String::IsNullOrEmpty(message))
        OndrelEngine::Debug::Log(message, context);
    return true;
}

void DebugTools::DrawRay(OndrelEngine::Ray ray, OndrelEngine::Color colour, float duration, bool depthTest)
{
    OndrelEngine::Debug::DrawRay(ray.get_origin(), ray.get_direction(), colour, duration, depthTest);
}

void DebugTools::LogLong(mr::String text)
{
    if (!text)
        text = u""_ms;
    const int32_t length = text.get_Length();
    if (length <= kLongTextChunk)
    {
        OndrelEngine::Debug::Log(text);
        return;
    }
    // At 201 characters the two pieces overlap by 199, at 400 they just meet, and at 500 the
    // characters at 200 to 299 are left out.
    OndrelEngine::Debug::Log(mr::String::Format(u"Long text of {0} characters"_ms, length));
    OndrelEngine::Debug::Log(mr::String::Concat(u"First: "_ms, text.Substring(0, kLongTextChunk)));
    OndrelEngine::Debug::Log(mr::String::Concat(u"Last: "_ms, text.Substring(length - kLongTextChunk, kLongTextChunk)));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::DebugTools, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "DebugTools");
    MR_FIELD(c, enabled, mr::Private);
    MR_STATIC_FIELD(c, installed, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Register, mr::Public);
    MR_STATIC_METHOD(c, InstallLogHandler, mr::Public);
    MR_STATIC_METHOD(c, OnLogMessage, mr::Public);
    MR_STATIC_METHOD(c, IsReported, mr::Public);
    // Private, as OnLogMessage checks the log type and the marker before calling it.
    MR_STATIC_METHOD(c, ReportMarked, mr::Private);
    MR_STATIC_METHOD(c, IsWatched, mr::Public);
    MR_STATIC_METHOD(c, AssertTrue, mr::Public);
    MR_STATIC_METHOD(c, LogIfWatched, mr::Public);
    MR_STATIC_METHOD(c, DrawRay, mr::Public);
    MR_STATIC_METHOD(c, LogError, mr::Public);
    MR_STATIC_METHOD(c, Log, mr::Public);
    MR_STATIC_METHOD(c, LogLong, mr::Public);
}
