// The class caches of the engine modules that call into their own managed API module (text
// rendering, canvas UI, immediate-mode GUI, online services, audio): one record of class and
// method handles per module, looked up once on first use (a null entry means missing), refilled
// and released with the other class caches, and the call helpers for the methods the modules
// call often. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

// X(kind, logs when missing, namespace, class, method or null, member), in record order.
#define ONDREL_TEXT_RENDERING_SCRIPTING_CLASSES(X) \
    X(Class, false, "OndrelEngine", "CharacterInfo", nullptr, characterInfo) \
    X(Method, true, "OndrelEngine", "Font", "InvokeTextureRebuilt_Internal", invokeFontTextureRebuilt) \
    X(Class, false, "OndrelEngine", "TextGenerator", nullptr, textGenerator) \
    X(Class, false, "OndrelEngine", "UICharInfo", nullptr, uiCharInfo) \
    X(Class, false, "OndrelEngine", "UILineInfo", nullptr, uiLineInfo) \
    X(Class, false, "OndrelEngine", "UIVertex", nullptr, uiVertex)

#define ONDREL_UI_SCRIPTING_CLASSES(X) \
    X(Method, true, "OndrelEngine", "Canvas", "SendWillRenderCanvases", sendWillRenderCanvases)

#define ONDREL_IMGUI_SCRIPTING_CLASSES(X) \
    X(Method, true, "OndrelEngine", "Event", "Internal_MakeMasterEventCurrent", makeMasterEventCurrent) \
    X(Method, true, "OndrelEngine", "GUI", "CallWindowDelegate", callWindowDelegate) \
    X(Class, true, "OndrelEngine", "GUISkin", nullptr, guiSkin) \
    X(Class, true, "OndrelEngine", "GUIStyle", nullptr, guiStyle) \
    X(Method, true, "OndrelEngine", "GUITargetAttribute", "GetGUITargetAttrValue", getGUITargetAttributeValue) \
    X(Method, true, "OndrelEngine", "GUIUtility", "EndContainerGUIFromException", endContainerGUIFromException) \
    X(Method, true, "OndrelEngine", "GUIUtility", "EndGUIFromException", endGUIFromException) \
    X(Method, true, "OndrelEngine", "GUIUtility", "ProcessEvent", processEvent) \
    X(Method, true, "OndrelEngine", "GUIUtility", "BeginGUI", beginGUI) \
    X(Method, true, "OndrelEngine", "GUIUtility", "EndGUI", endGUI) \
    X(Method, true, "OndrelEngine", "GUIUtility", "RemoveCapture", removeCapture) \
    X(Method, true, "OndrelEngine", "GUIUtility", "TakeCapture", takeCapture) \
    X(Class, false, "OndrelEngine", "StylePainter", nullptr, stylePainter)

#define ONDREL_CONNECT_SCRIPTING_CLASSES(X) \
    X(Class, true, "OndrelEngine.Analytics", "AnalyticsSessionInfo", nullptr, analyticsSessionInfo) \
    X(Method, true, "OndrelEngine.Analytics", "AnalyticsSessionInfo", "CallSessionStateChanged", callSessionStateChanged) \
    X(Class, true, "OndrelEngine.Analytics", "AnalyticsSessionState", nullptr, analyticsSessionState) \
    X(Method, true, "OndrelEngine", "RemoteSettings", "CallOnUpdate", remoteSettingsCallOnUpdate)

#define ONDREL_AUDIO_SCRIPTING_CLASSES(X) \
    X(Class, true, "OndrelEngine.Audio", "AudioClipPlayable", nullptr, audioClipPlayable) \
    X(Class, true, "OndrelEngine.Audio", "AudioMixerPlayable", nullptr, audioMixerPlayable) \
    X(Class, true, "OndrelEngine.Audio", "AudioPlayableOutput", nullptr, audioPlayableOutput) \
    X(Method, true, "OndrelEngine", "AudioClip", "InvokePCMReaderCallback_Internal", invokePCMReaderCallback) \
    X(Method, true, "OndrelEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal", invokePCMSetPositionCallback) \
    X(Method, true, "OndrelEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged", invokeOnAudioConfigurationChanged) \
    X(Method, true, "OndrelEngine", "AudioSettings", "InvokeOnAudioManagerUpdate", invokeOnAudioManagerUpdate) \
    X(Method, true, "OndrelEngine", "AudioSettings", "InvokeOnAudioSourcePlay", invokeOnAudioSourcePlay) \
    X(Class, false, "OndrelEngine", "WebCamDevice", nullptr, webCamDevice)

#define ONDREL_MODULE_SCRIPTING_MEMBER_Class(member) ScriptingClassPtr member;
#define ONDREL_MODULE_SCRIPTING_MEMBER_Method(member) ScriptingMethodPtr member;
#define ONDREL_MODULE_SCRIPTING_MEMBER(kind, logs, nameSpace, className, methodName, member) ONDREL_MODULE_SCRIPTING_MEMBER_##kind(member)

struct TextRenderingScriptingClasses
{
    ONDREL_TEXT_RENDERING_SCRIPTING_CLASSES(ONDREL_MODULE_SCRIPTING_MEMBER)
};
struct UIScriptingClasses
{
    ONDREL_UI_SCRIPTING_CLASSES(ONDREL_MODULE_SCRIPTING_MEMBER)
};
struct IMGUIScriptingClasses
{
    ONDREL_IMGUI_SCRIPTING_CLASSES(ONDREL_MODULE_SCRIPTING_MEMBER)
};
struct ConnectScriptingClasses
{
    ONDREL_CONNECT_SCRIPTING_CLASSES(ONDREL_MODULE_SCRIPTING_MEMBER)
};
struct AudioScriptingClasses
{
    ONDREL_AUDIO_SCRIPTING_CLASSES(ONDREL_MODULE_SCRIPTING_MEMBER)
};

#undef ONDREL_MODULE_SCRIPTING_MEMBER
#undef ONDREL_MODULE_SCRIPTING_MEMBER_Class
#undef ONDREL_MODULE_SCRIPTING_MEMBER_Method

/// Each: the module's record, filled (and its fill/release pair registered) on first use.
TextRenderingScriptingClasses* GetTextRenderingScriptingClasses();
UIScriptingClasses* GetUIScriptingClasses();
IMGUIScriptingClasses* GetIMGUIScriptingClasses();
ConnectScriptingClasses* GetConnectScriptingClasses();
AudioScriptingClasses* GetAudioScriptingClasses();

/// The fill and release steps of each record (the class-cache callbacks).
void FillTextRenderingScriptingClasses();
void ReleaseTextRenderingScriptingClasses();
void FillUIScriptingClasses();
void ReleaseUIScriptingClasses();
void FillIMGUIScriptingClasses();
void ReleaseIMGUIScriptingClasses();
void FillConnectScriptingClasses();
void ReleaseConnectScriptingClasses();
void FillAudioScriptingClasses();
void ReleaseAudioScriptingClasses();

// Call helpers of cached static methods. Without an exception out-parameter the exception is
// only logged; each answers the invocation's result.
namespace ModuleScripting
{
ScriptingObjectPtr MakeMasterEventCurrent(int32_t displayIndex, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr CallWindowDelegate(ScriptingObjectPtr callback, int32_t id, int32_t instanceID, ScriptingObjectPtr skin,
    int32_t forceRect, float width, float height, ScriptingObjectPtr style, ScriptingExceptionPtr* exception = nullptr);
bool EndGUIFromException(ScriptingObjectPtr managedException, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr EndGUI(int32_t layoutType, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr RemoveCapture(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr TakeCapture(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr CallSessionStateChanged(int32_t state, int64_t sessionId, int64_t sessionElapsedTime, bool sessionChanged,
    ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeOnAudioManagerUpdate(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeOnAudioSourcePlay(ScriptingObjectPtr source, ScriptingExceptionPtr* exception = nullptr);
} // namespace ModuleScripting
