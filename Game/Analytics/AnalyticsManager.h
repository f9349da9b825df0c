// AnalyticsManager: the scene component that carries the analytics switches a designer sets per
// game: whether its object survives scene loads, which automatic reports run (start-up messages,
// session time, frame rate, low frame rate), whether engine log messages are forwarded as Message
// events and how, and the two switches of the feedback console on the same object. One manager
// per process; while it lives it keeps the engine's main-thread log event hooked to the log
// forwarder. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class AnalyticsManager : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(AnalyticsManager, OndrelEngine::MonoBehaviour)
public:
    static constexpr std::u16string_view kObjectName = u"AnalyticsManager";

    bool keepAcrossScenes;
    bool sendStartupMessages;
    bool reportSessionTime;
    bool forwardLogs;
    int32_t maxLogMessages;
    bool logStackTraces;
    bool logContextMessages;
    bool reportFrameRate;
    bool reportLowFrameRate;
    int32_t lowFrameRateThreshold;
    int32_t lowFrameRateInterval; // seconds; a negative one counts as 0
    bool consoleButton;
    bool consoleScreenshot;
    bool editorFlag;                                        // kept for the stored layout; not read
    mr::Ref<OndrelEngine::Application::LogHandler> logHook; // the handler this manager added

    struct Statics
    {
        mr::Ref<AnalyticsManager> instance;
    };
    MR_STATICS(Statics)
public:
    void ctor();
    static mr::Ref<AnalyticsManager> get_Instance();
    void Awake();
    void Start();
    void OnDestroy();
    // Makes an object with the manager, the feedback console and the performance monitor, unless
    // a manager exists (then a warning).
    static void CreateManagerObject();
    // Points the event pipeline's two callouts at the usage milestone tracker's notification and
    // the performance monitor's frame-rate report (once; the behaviours that need them call it).
    static void InstallCallouts();
    // The engine's log event, handed to the services' log forwarder.
    void OnLogMessage(mr::String message, mr::String stackTrace, OndrelEngine::LogType type);
};
} // namespace Brelloq
