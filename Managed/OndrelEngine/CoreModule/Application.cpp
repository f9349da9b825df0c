// OndrelEngine.Application's members and descriptions, with its two handler delegate types.
#include "Managed/OndrelEngine/CoreModule/Application.h"

#include "Managed/OndrelEngine/CoreModule/BeforeRenderHelper.h"
#include "Managed/OndrelEngine/CoreModule/SceneManagement/Scene.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Platform/ManagedRuntime/Monitor.h"

namespace OndrelEngine
{
// The static bindings take no object, so here the signature string and the pointer type list the
// same parameters.
void Application::Quit()
{
    MR_ICALL("OndrelEngine.Application::Quit()", void (*)())();
}

bool Application::get_isPlaying()
{
    return MR_ICALL("OndrelEngine.Application::get_isPlaying()", bool (*)())();
}

bool Application::get_isEditor()
{
    return MR_ICALL("OndrelEngine.Application::get_isEditor()", bool (*)())();
}

// The platform travels as a bare 32-bit integer. The signature string does not mention return
// types, so only the pointer type here fixes the width; the language and reachability getters work
// alike.
int32_t Application::get_platform()
{
    return MR_ICALL("OndrelEngine.Application::get_platform()", int32_t (*)())();
}

void Application::set_runInBackground(bool value)
{
    MR_ICALL("OndrelEngine.Application::set_runInBackground(System.Boolean)", void (*)(bool))(value);
}

mr::String Application::get_dataPath()
{
    return MR_ICALL("OndrelEngine.Application::get_dataPath()", mr::String (*)())();
}

mr::String Application::get_persistentDataPath()
{
    return MR_ICALL("OndrelEngine.Application::get_persistentDataPath()", mr::String (*)())();
}

mr::String Application::get_absoluteURL()
{
    return MR_ICALL("OndrelEngine.Application::get_absoluteURL()", mr::String (*)())();
}

void Application::OpenURL(mr::String url)
{
    MR_ICALL("OndrelEngine.Application::OpenURL(System.String)", void (*)(mr::String))(url);
}

void Application::set_targetFrameRate(int32_t value)
{
    MR_ICALL("OndrelEngine.Application::set_targetFrameRate(System.Int32)", void (*)(int32_t))(value);
}

int32_t Application::get_systemLanguage()
{
    return MR_ICALL("OndrelEngine.Application::get_systemLanguage()", int32_t (*)())();
}

void Application::SetLogCallbackDefined(bool defined)
{
    MR_ICALL("OndrelEngine.Application::SetLogCallbackDefined(System.Boolean)", void (*)(bool))(defined);
}

int32_t Application::get_internetReachability()
{
    return MR_ICALL("OndrelEngine.Application::get_internetReachability()", int32_t (*)())();
}

// Adds the handler to the chain that CallLogCallback runs for main-thread messages.
void Application::AddLogHandler(mr::Ref<LogHandler> handler)
{
    // Combining gives back the joined chain and leaves the old one as it was, so the result has to
    // be stored.
    S().s_LogCallbackHandler = mr::Combine<LogHandler>(S().s_LogCallbackHandler, handler);
    // Comes after the store, so that the handler is in place by the time the engine is told that
    // one exists.
    SetLogCallbackDefined(true);
}

// Removing the last handler leaves the field null, which CallLogCallback accepts. The engine's
// flag is not touched here.
void Application::RemoveLogHandler(mr::Ref<LogHandler> handler)
{
    S().s_LogCallbackHandler = mr::Remove<LogHandler>(S().s_LogCallbackHandler, handler);
}

// Hands one log message to up to two chains. A main-thread message runs the plain chain and then
// the threaded one; a message from another thread runs the threaded chain alone.
void Application::CallLogCallback(mr::String logString, mr::String stackTrace, LogType type, bool invokedOnMainThread)
{
    // Keeps handlers that expect the main thread from being run on another one.
    if (invokedOnMainThread)
        if (mr::Ref<LogHandler> handler = S().s_LogCallbackHandler)
            handler->Invoke(logString, stackTrace, type);
    // Held in a local, so the chain that was tested is the one invoked even if the field changes
    // in between.
    if (mr::Ref<LogHandler> threaded = S().s_LogCallbackHandlerThreaded)
        threaded->Invoke(logString, stackTrace, type);
}

void Application::CallLowMemory()
{
    if (mr::Ref<LowMemoryHandler> handler = S().lowMemory)
        handler->Invoke();
}

// Runs the before-render callbacks in list order, skipping blocks whose callback is null.
void Application::InvokeOnBeforeRender()
{
    mr::Ref<BeforeRenderHelper::OrderBlockList> blocks = BeforeRenderHelper::OrderBlocks();
    // Held until the loop ends, callbacks included, so another thread that locks this list waits
    // until every callback has run. A callback must therefore not wait for such a thread.
    mr::Lock lock(blocks);
    // The count is read before every step: a callback may append blocks, which then run too.
    for (int32_t i = 0; i < blocks->get_Count(); ++i)
        if (mr::Ref<System::Action<>> callback = blocks->get_Item(i).callback)
            callback->Invoke();
}

// Asks for the active scene on each call and keeps nothing, so the answer follows scene changes.
int32_t Application::GetActiveSceneBuildIndex()
{
    return SceneManagement::SceneManager::GetActiveScene().get_buildIndex();
}

mr::String Application::GetActiveSceneName()
{
    return SceneManagement::SceneManager::GetActiveScene().get_name();
}

// Goes straight to the scene manager's internal loader and reports nothing back, so the caller
// cannot tell from here when the scene is ready.
void Application::LoadSceneByName(mr::String name)
{
    SceneManagement::SceneManager::LoadSceneAsyncNameIndexInternal(name, -1, false, true);
}
} // namespace OndrelEngine

MR_DESCRIBE_DELEGATE(OndrelEngine::Application::LogHandler, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "LogHandler");
}

MR_DESCRIBE_DELEGATE(OndrelEngine::Application::LowMemoryHandler, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "LowMemoryHandler");
}

// Describes Application to the runtime and ties the two handler delegates to it as nested types.
MR_DESCRIBE(OndrelEngine::Application, c)
{
    using OndrelEngine::Application;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Application")
        .Nested<Application::LogHandler>()
        .Nested<Application::LowMemoryHandler>()
        .Sealed();
    MR_STATIC_FIELD(c, lowMemory, mr::Private);
    MR_STATIC_FIELD(c, s_LogCallbackHandler, mr::Private);
    MR_STATIC_FIELD(c, s_LogCallbackHandlerThreaded, mr::Private);
    MR_STATIC_METHOD(c, Quit, mr::Public);
    MR_PROPERTY_GET(c, isPlaying);
    MR_PROPERTY_GET(c, isEditor);
    MR_PROPERTY_GET(c, platform);
    // A write-only property: the getter slot is null, and the setter is registered as a method in
    // the same expression, whose info fills the other slot. targetFrameRate below is built the
    // same way.
    c.Property("runInBackground", nullptr, MR_STATIC_METHOD(c, set_runInBackground, mr::Public).Info());
    MR_PROPERTY_GET(c, dataPath);
    MR_PROPERTY_GET(c, persistentDataPath);
    MR_PROPERTY_GET(c, absoluteURL);
    MR_STATIC_METHOD(c, OpenURL, mr::Public);
    c.Property("targetFrameRate", nullptr, MR_STATIC_METHOD(c, set_targetFrameRate, mr::Public).Info());
    MR_PROPERTY_GET(c, systemLanguage);
    MR_STATIC_METHOD(c, SetLogCallbackDefined, mr::Private);
    MR_PROPERTY_GET(c, internetReachability);
    // Internal, so the engine's own script assemblies can add and remove handlers, while the
    // chains themselves stay private fields.
    MR_STATIC_METHOD(c, AddLogHandler, mr::Internal);
    MR_STATIC_METHOD(c, RemoveLogHandler, mr::Internal);
    // Private to scripts: these three run the registered handlers and are not meant to be called
    // from script code.
    MR_STATIC_METHOD(c, CallLogCallback, mr::Private);
    MR_STATIC_METHOD(c, CallLowMemory, mr::Private);
    MR_STATIC_METHOD(c, InvokeOnBeforeRender, mr::Private);
    MR_STATIC_METHOD(c, GetActiveSceneBuildIndex, mr::Internal);
    MR_STATIC_METHOD(c, GetActiveSceneName, mr::Internal);
    MR_STATIC_METHOD(c, LoadSceneByName, mr::Internal);
}
