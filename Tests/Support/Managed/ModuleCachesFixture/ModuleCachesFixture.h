// Recorder assemblies beside the immediate-mode GUI and online services modules, holding classes
// of the modules' names with some of the methods their class caches look up; each static method
// records its call with the arguments it received, so tests see the order and kind of what was
// passed. RedirectModuleCachesToRecorders points the two caches at them. (The audio module's name
// is the real assembly's, whose hooks the audio cache finds.)
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Managed/OndrelEngine/CoreModule/Object.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace ModuleCachesFixture
{
inline constexpr const char* kIMGUIRecorderAssembly = "IMGUIRecorder.dll";
inline constexpr const char* kConnectRecorderAssembly = "ConnectRecorder.dll";
inline constexpr const char* kAudioAssembly = "OndrelEngine.AudioModule.dll";

/// Run by GUI.CallWindowDelegate after it records (the window function of GUI tests); may be empty.
std::function<void(int32_t id)>& WindowFunction();
/// "Method(arg,arg,…)" per call; objects appear as "o" followed by their index in Objects().
std::vector<std::string>& Calls();
std::vector<void*>& Objects();

/// Fills the IMGUI and online services class caches (their misses logged as usual) and then
/// replaces every entry with the recorder assemblies' class or method of that name (null when a
/// recorder has none). The recorders must be listed in the running script manager.
void RedirectModuleCachesToRecorders();

enum class AnalyticsSessionState : int32_t
{
    kSessionStopped = 0,
    kSessionStarted = 1,
    kSessionPaused = 2,
    kSessionResumed = 3,
};

class Event : public mr::Object
{
    MR_CLASS(Event, mr::Object)
public:
    static void Internal_MakeMasterEventCurrent(int32_t displayIndex);
};
class GUI : public mr::Object
{
    MR_CLASS(GUI, mr::Object)
public:
    static void CallWindowDelegate(mr::Ref<mr::Object> callback, int32_t id, int32_t instanceID, mr::Ref<mr::Object> skin, int32_t forceRect,
        float width, float height, mr::Ref<mr::Object> style);
};
class GUISkin : public mr::Object
{
    MR_CLASS(GUISkin, mr::Object)
};
class GUIUtility : public mr::Object
{
    MR_CLASS(GUIUtility, mr::Object)
public:
    static bool EndGUIFromException(mr::Ref<mr::Object> exception);
    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    static void EndGUI(int32_t layoutType);
    static void RemoveCapture();
    static void TakeCapture();
};
class AnalyticsSessionInfo : public mr::Object
{
    MR_CLASS(AnalyticsSessionInfo, mr::Object)
public:
    static void CallSessionStateChanged(AnalyticsSessionState state, int64_t sessionId, int64_t elapsed, bool changed);
};
} // namespace ModuleCachesFixture
