// OndrelEngine.Application: the running application as scripts see it (quitting, play state,
// platform, folders, URLs, frame rate, language, reachability), the three chains the engine
// drives into managed code (log messages, low memory, before-render callbacks) and the active
// scene shortcuts. Main thread, except CallLogCallback, which runs on any attached thread that logs.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Delegate.h"

namespace OndrelEngine
{
class Application : public mr::Object
{
    MR_CLASS(Application, mr::Object)
public:
    class LogHandler : public mr::Delegate<void(mr::String, mr::String, LogType)>
    {
        MR_CLASS(LogHandler, MulticastDelegate)
    };
    class LowMemoryHandler : public mr::Delegate<void()>
    {
        MR_CLASS(LowMemoryHandler, MulticastDelegate)
    };

private:
    struct Statics
    {
        mr::Ref<LowMemoryHandler> lowMemory;
        mr::Ref<LogHandler> s_LogCallbackHandler;
        mr::Ref<LogHandler> s_LogCallbackHandlerThreaded;
    };
    MR_STATICS(Statics)

public:
    static void Quit();
    static bool get_isPlaying();
    static bool get_isEditor();
    static int32_t get_platform();
    static void set_runInBackground(bool value);
    static mr::String get_dataPath();
    static mr::String get_persistentDataPath();
    static mr::String get_absoluteURL();
    static void OpenURL(mr::String url);
    static void set_targetFrameRate(int32_t value);
    static int32_t get_systemLanguage();
    static void SetLogCallbackDefined(bool defined);
    static int32_t get_internetReachability();

    static void AddLogHandler(mr::Ref<LogHandler> handler);
    // The engine callback stays registered, also when no handler is left.
    static void RemoveLogHandler(mr::Ref<LogHandler> handler);

    // Called by the engine by name.
    static void CallLogCallback(mr::String logString, mr::String stackTrace, LogType type, bool invokedOnMainThread);
    static void CallLowMemory();
    static void InvokeOnBeforeRender();

    static int32_t GetActiveSceneBuildIndex();
    static mr::String GetActiveSceneName();
    static void LoadSceneByName(mr::String name);

    // The handler fields as they are (tests; nothing else sets the low-memory one).
    static Statics& Handlers() { return S(); }
};
} // namespace OndrelEngine
