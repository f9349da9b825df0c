/*
 * Stands in for the script side of the GUI and session modules: static methods append a line of
 * text to Calls() instead of doing work. RedirectModuleCachesToRecorders overwrites the entries of
 * the two native class caches so that calls made through them land here. Object arguments are
 * stored in Objects() and appear in the text by index, which ties the two lists together. The
 * descriptions at the end register the classes under the recorder assemblies' names, where the
 * redirect looks them up.
 */
#include "Tests/Support/Managed/ModuleCachesFixture/ModuleCachesFixture.h"

#include "Runtime/Mono/ModuleScriptingClasses.h"
#include "Runtime/Mono/ScriptingClassLookup.h"

namespace ModuleCachesFixture
{
// The list is created on first use and shared by reference. Nothing here empties it, so lines pile
// up until the caller clears it.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::function<void(int32_t id)>& WindowFunction()
{
    static std::function<void(int32_t id)> function;
    return function;
}

// Holds raw object addresses, without a managed reference. The "oN" texts in Calls() are positions
// in this list, so clearing it restarts the numbering at o0 and leaves older texts pointing at
// nothing.
std::vector<void*>& Objects()
{
    static std::vector<void*> objects;
    return objects;
}

// Works on the caches in place, and nothing here restores the earlier entries.
void RedirectModuleCachesToRecorders()
{
    auto classIn = [](const char* assembly, const char* nameSpace, const char* className) {
        return Scripting::FindClassInAssembly(assembly, nameSpace, className);
    };
    auto methodIn = [](const char* assembly, const char* nameSpace, const char* className, const char* method) {
        return Scripting::FindMethodInAssembly(assembly, nameSpace, className, method);
    };
// The kind column of the class lists, Class or Method, is pasted onto the macro name to choose the
// lookup. A Class row drops its method argument, since only the class is searched for.
#define ONDREL_RECORDER_ENTRY_Class(assembly, nameSpace, className, method) classIn(assembly, nameSpace, className)
#define ONDREL_RECORDER_ENTRY_Method(assembly, nameSpace, className, method) methodIn(assembly, nameSpace, className, method)
// The logs column is accepted because the list passes it, but has no effect on the assignment. The
// expansion relies on the local names imgui and methodIn or classIn being in scope.
#define ONDREL_RECORDER_IMGUI(kind, logs, nameSpace, className, method, member) \
    imgui->member = ONDREL_RECORDER_ENTRY_##kind(kIMGUIRecorderAssembly, nameSpace, className, method);
#define ONDREL_RECORDER_CONNECT(kind, logs, nameSpace, className, method, member) \
    connect->member = ONDREL_RECORDER_ENTRY_##kind(kConnectRecorderAssembly, nameSpace, className, method);
    // The getter comes first because the redirect needs the cache's own structure to write into;
    // entries filled before this point are then replaced one by one.
    IMGUIScriptingClasses* imgui = GetIMGUIScriptingClasses();
    ONDREL_IMGUI_SCRIPTING_CLASSES(ONDREL_RECORDER_IMGUI)
    ConnectScriptingClasses* connect = GetConnectScriptingClasses();
    ONDREL_CONNECT_SCRIPTING_CLASSES(ONDREL_RECORDER_CONNECT)
#undef ONDREL_RECORDER_CONNECT
#undef ONDREL_RECORDER_IMGUI
#undef ONDREL_RECORDER_ENTRY_Method
#undef ONDREL_RECORDER_ENTRY_Class
}

namespace ModuleCachesFixtureDetail
{
// A non-null object is appended on each call without a search for duplicates, so the same object
// passed twice gets two numbers. Null yields "null" and takes no index.
std::string ObjectText(const mr::Ref<mr::Object>& object)
{
    if (!object.ObjectStart())
        return "null";
    Objects().push_back(object.ObjectStart());
    return "o" + std::to_string(Objects().size() - 1);
}

// std::to_string writes six decimals and the loop strips trailing zeros up to the point, which
// itself stays: 1.5 becomes "1.5" and 100 becomes "100.". Expected strings in tests must include
// that final point.
std::string FloatText(float value)
{
    std::string text = std::to_string(value);
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    return text;
}
} // namespace ModuleCachesFixtureDetail

void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
{
    Calls().push_back("MakeMasterEventCurrent(" + std::to_string(displayIndex) + ")");
}

// The object texts are made in separate statements because the operands of + have no fixed
// evaluation order, and ObjectText changes Objects() as it runs.
void GUI::CallWindowDelegate(mr::Ref<mr::Object> callback, int32_t id, int32_t instanceID, mr::Ref<mr::Object> skin, int32_t forceRect,
    float width, float height, mr::Ref<mr::Object> style)
{
    // Objects are numbered in parameter order.
    const std::string callbackText = ModuleCachesFixtureDetail::ObjectText(callback);
    const std::string skinText = ModuleCachesFixtureDetail::ObjectText(skin);
    const std::string styleText = ModuleCachesFixtureDetail::ObjectText(style);
    // With Objects() empty, a callback, id 7, instance 42, a skin, forceRect 1, size 100 by 50 and
    // a null style give "CallWindowDelegate(o0,7,42,o1,1,100.,50.,null)".
    Calls().push_back("CallWindowDelegate(" + callbackText + "," + std::to_string(id) + "," + std::to_string(instanceID) + "," + skinText + "," +
                      std::to_string(forceRect) + "," + ModuleCachesFixtureDetail::FloatText(width) + "," +
                      ModuleCachesFixtureDetail::FloatText(height) + "," + styleText + ")");
    // Runs after the line above is stored, so calls made by the window function are listed after
    // the one that caused them.
    if (WindowFunction())
        WindowFunction()(id);
}

// The result depends only on the argument: true for an exception object, false for null. The call
// is recorded in both cases.
bool GUIUtility::EndGUIFromException(mr::Ref<mr::Object> exception)
{
    Calls().push_back("EndGUIFromException(" + ModuleCachesFixtureDetail::ObjectText(exception) + ")");
    return exception.ObjectStart() != nullptr;
}

void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    Calls().push_back("BeginGUI(" + std::to_string(skinMode) + "," + std::to_string(instanceID) + "," + std::to_string(useGUILayout) + ")");
}

void GUIUtility::EndGUI(int32_t layoutType)
{
    Calls().push_back("EndGUI(" + std::to_string(layoutType) + ")");
}

void GUIUtility::RemoveCapture()
{
    Calls().push_back("RemoveCapture()");
}

void GUIUtility::TakeCapture()
{
    Calls().push_back("TakeCapture()");
}

// The state is written as its number and the flag as a word: kSessionStarted, 5, 10 and true give
// "CallSessionStateChanged(1,5,10,true)".
void AnalyticsSessionInfo::CallSessionStateChanged(AnalyticsSessionState state, int64_t sessionId, int64_t elapsed, bool changed)
{
    Calls().push_back("CallSessionStateChanged(" + std::to_string(static_cast<int32_t>(state)) + "," + std::to_string(sessionId) + "," +
                      std::to_string(elapsed) + "," + (changed ? "true" : "false") + ")");
}

} // namespace ModuleCachesFixture

using namespace ModuleCachesFixture;

MR_DESCRIBE_ENUM(AnalyticsSessionState, c)
{
    c.Name(kConnectRecorderAssembly, "OndrelEngine.Analytics", "AnalyticsSessionState")
        .Value("kSessionStopped", AnalyticsSessionState::kSessionStopped)
        .Value("kSessionStarted", AnalyticsSessionState::kSessionStarted)
        .Value("kSessionPaused", AnalyticsSessionState::kSessionPaused)
        .Value("kSessionResumed", AnalyticsSessionState::kSessionResumed);
}
MR_DESCRIBE(Event, c)
{
    c.Name(kIMGUIRecorderAssembly, "OndrelEngine", "Event");
    MR_STATIC_METHOD(c, Internal_MakeMasterEventCurrent, mr::Private);
}
MR_DESCRIBE(GUI, c)
{
    c.Name(kIMGUIRecorderAssembly, "OndrelEngine", "GUI");
    MR_STATIC_METHOD(c, CallWindowDelegate, mr::Private);
}
// Described without methods, so only a lookup of the class itself can succeed here.
MR_DESCRIBE(GUISkin, c)
{
    c.Name(kIMGUIRecorderAssembly, "OndrelEngine", "GUISkin");
}
MR_DESCRIBE(GUIUtility, c)
{
    c.Name(kIMGUIRecorderAssembly, "OndrelEngine", "GUIUtility");
    MR_STATIC_METHOD(c, EndGUIFromException, mr::Private);
    MR_STATIC_METHOD(c, BeginGUI, mr::Private);
    MR_STATIC_METHOD(c, EndGUI, mr::Private);
    MR_STATIC_METHOD(c, RemoveCapture, mr::Private);
    MR_STATIC_METHOD(c, TakeCapture, mr::Private);
}
MR_DESCRIBE(AnalyticsSessionInfo, c)
{
    c.Name(kConnectRecorderAssembly, "OndrelEngine.Analytics", "AnalyticsSessionInfo");
    MR_STATIC_METHOD(c, CallSessionStateChanged, mr::Private);
}
