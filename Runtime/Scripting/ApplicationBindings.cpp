// The natives of OndrelEngine.Application's internal calls, and the bridge's log callback that
// forwards engine log entries to Application.CallLogCallback. Main thread, except the log
// callback, which runs on whichever thread logs.
#include "Runtime/Scripting/ApplicationBindings.h"

#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "PlatformDependent/iPhonePlayer/URLOpening.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlatformInfo.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace ApplicationBindings
{
// Builds one managed call for each log entry. The arguments are pushed as message, stack trace,
// type and main-thread flag, and that order has to match the parameters of the managed
// CallLogCallback, since they are added by position and not by name.
void ScriptLogCallback(const LogEntry& entry, LogType type, bool mainThread)
{
    // Both tests come before any managed work. Entries can be logged before the mono manager
    // exists, and from threads the scripting runtime does not know; in either case the entry is
    // dropped for scripts, and the thread is not attached for its sake.
    if (GetMonoManagerPtr() == nullptr || !Scripting::IsThreadAttached())
        return;
    ScriptingMethodCall call(GetCoreScriptingClasses().callLogCallback);
    call.AddString(entry.message);
    call.AddString(entry.stackTrace.c_str());
    call.AddEnum(static_cast<int32_t>(type));
    call.AddBoolean(mainThread);
    // The exception is collected by Invoke and logged explicitly below, so the call itself is told
    // not to log it.
    call.SetLogException(false);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    // An exception thrown by a script's handler ends here as a log entry; the engine code that
    // logged the message does not see it.
    if (exception != nullptr)
        Scripting::LogException(exception, 0, nullptr);
}

// Only files a request with the input manager, so the script that called Quit goes on running
// after this returns. Without an input manager the call does nothing.
void Application_Quit()
{
    if (InputManager* input = GetInputManager())
        input->RequestQuit();
}

bool Application_get_isPlaying()
{
    return IsWorldPlaying();
}

// A constant: these natives belong to the player, so scripts that branch on isEditor take the
// player path.
bool Application_get_isEditor()
{
    return false;
}

// The player's setter: the value is kept in the player settings (which a script may not have
// yet); the player runs in the background as the platform allows either way.
void Application_set_runInBackground(bool value)
{
    if (PlayerSettings* settings = GetPlayerSettingsIfExists())
        settings->SetRunInBackground(value);
}

// The c_str pointer is consumed within the same full expression, so it stays valid even where the
// path getter returns a temporary string. Keep the two calls in one statement.
ScriptingObjectPtr Application_get_dataPath()
{
    return Scripting::NewString(GetDataPath().c_str());
}

ScriptingObjectPtr Application_get_persistentDataPath()
{
    return Scripting::NewString(GetPersistentDataPath().c_str());
}

// The unqualified OpenURL is the engine function and not a recursion, because the native itself
// carries the Application_ prefix.
void Application_OpenURL(ScriptingObjectPtr url)
{
    OpenURL(Scripting::StringArgument(url));
}

// The value is handed on as the script gave it; zero and negative rates are not filtered here.
void Application_set_targetFrameRate(int32_t framesPerSecond)
{
    SetTargetFrameRate(framesPerSecond);
}

int32_t Application_get_systemLanguage()
{
    return GetSystemLanguage();
}

// Switches the forwarding of log entries on or off. Registering only when absent keeps repeated
// calls from doubling the entries: after true, true, false the callback is gone, as one Unregister
// matches one registration.
void Application_SetLogCallbackDefined(bool defined)
{
    // Must stay a reference: with a plain auto the change would go to a local copy of the list.
    auto& list = EngineCallbackLists::Get().logMessage;
    if (defined)
        list.RegisterIfAbsent(&ScriptLogCallback);
    else
        list.Unregister(&ScriptLogCallback, nullptr);
}

int32_t Application_get_internetReachability()
{
    return GetInternetReachability();
}

// Looks up the same pair of function and null user data that Unregister passes above.
bool IsScriptLogCallbackRegistered()
{
    return EngineCallbackLists::Get().logMessage.IsRegistered(&ScriptLogCallback, nullptr);
}
} // namespace ApplicationBindings

// Each registration ties the full managed name, in the form Class::method, to a native's address.
// The string has to match the managed declaration exactly.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Application_get_isEditor, "OndrelEngine.Application::get_isEditor",
    &ApplicationBindings::Application_get_isEditor);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Application_get_isPlaying, "OndrelEngine.Application::get_isPlaying",
    &ApplicationBindings::Application_get_isPlaying);
// This native lives with the player settings bindings; only its registration is here. The same
// goes for get_platform below, which comes from the platform info bindings.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Application_get_absoluteURL, "OndrelEngine.Application::get_absoluteURL",
    &PlayerSettingsBindings::Application_Get_AbsoluteURL);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Application_get_dataPath, "OndrelEngine.Application::get_dataPath",
    &ApplicationBindings::Application_get_dataPath);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Application_get_persistentDataPath, "OndrelEngine.Application::get_persistentDataPath",
    &ApplicationBindings::Application_get_persistentDataPath);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Application_OpenURL, "OndrelEngine.Application::OpenURL", &ApplicationBindings::Application_OpenURL);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Application_Quit, "OndrelEngine.Application::Quit", &ApplicationBindings::Application_Quit);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Application_SetLogCallbackDefined, "OndrelEngine.Application::SetLogCallbackDefined",
    &ApplicationBindings::Application_SetLogCallbackDefined);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Application_set_runInBackground, "OndrelEngine.Application::set_runInBackground",
    &ApplicationBindings::Application_set_runInBackground);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Application_set_targetFrameRate, "OndrelEngine.Application::set_targetFrameRate",
    &ApplicationBindings::Application_set_targetFrameRate);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Application_get_internetReachability, "OndrelEngine.Application::get_internetReachability",
    &ApplicationBindings::Application_get_internetReachability);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Application_get_platform, "OndrelEngine.Application::get_platform",
    &PlatformInfoBindings::Application_Get_Platform);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Application_get_systemLanguage, "OndrelEngine.Application::get_systemLanguage",
    &ApplicationBindings::Application_get_systemLanguage);
