// Application through the script harness: its answers over the shell's stand-ins, the log chain
// from the engine log to managed handlers, the before-render walk and the engine-called handlers.
#include <filesystem>
#include <thread>

#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/BeforeRenderHelper.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/ManagedRuntime/Monitor.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/URLOpening.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Scripting/ApplicationBindings.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"

namespace
{
using OndrelEngine::Application;
using OndrelEngine::Debug;
using ScriptLogType = OndrelEngine::LogType;
using namespace ObjectModelTestSupport;

// What the managed handlers saw, as "name:message:type" lines.
std::vector<std::string> g_HandlerCalls;
// The hooks given to the shell are lambdas without captures, so they record into this list and the
// next.
std::vector<std::string> g_OpenedURLs;
std::vector<int> g_FrameRates;

// Builds a handler that notes its name, the message and the type number, and leaves the second
// text out. A warning "one" seen by handler "a" is kept as "a:one:2". The name is held as a bare
// pointer, so pass a literal.
mr::Ref<Application::LogHandler> RecordingHandler(const char* name)
{
    return mr::New<Application::LogHandler>(mr::FromLambda([name](mr::String message, mr::String, ScriptLogType type) {
        g_HandlerCalls.push_back(std::string(name) + ":" + message.ToUtf8() + ":" + std::to_string(static_cast<int>(type)));
    }));
}

class ApplicationTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        SetMainThreadID(); // the log tells handlers whether a message came from this thread
        g_HandlerCalls.clear();
    }
    // The handlers, the log registration and the block list are shared by all tests here. Without
    // this, a later test would not find the callback unregistered or the block list empty, as some
    // of them check first. It runs before the base class takes its own part down.
    void TearDown() override
    {
        Application::Handlers().s_LogCallbackHandler = nullptr;
        Application::Handlers().lowMemory = nullptr;
        Application::SetLogCallbackDefined(false);
        OndrelEngine::BeforeRenderHelper::OrderBlocks()->Clear();
        ObjectModelTest::TearDown();
    }
};

TEST_F(ApplicationTest, AnswersComeFromTheStandIns)
{
    EXPECT_EQ(Application::get_isPlaying(), IsWorldPlaying());
    EXPECT_FALSE(Application::get_isEditor());
    EXPECT_EQ(Application::get_platform(), 8);
    Application::set_runInBackground(true); // without player settings: nothing to keep it in
    {
        // With them, the value is kept there.
        PlayerSettings* settings = static_cast<PlayerSettings*>(
            Object::Produce(&ClassType::PlayerSettings, &ClassType::PlayerSettings, 0, kMemManager, kCreateObjectDefault));
        settings->Reset();
        // The setter now finds settings to write to, and the value is read back from the object
        // itself.
        SetGameManager(0, settings);
        Application::set_runInBackground(true);
        EXPECT_TRUE(settings->GetRunInBackground());
        Application::set_runInBackground(false);
        EXPECT_FALSE(settings->GetRunInBackground());
        // The slot is emptied before the object is deleted, so the manager table never points at
        // freed settings.
        SetGameManager(0, nullptr);
        DeleteObjectInternal(settings);
    }
    EXPECT_EQ(Application::get_absoluteURL().ToUtf8(), "");

    // The process id in the name keeps test runs at the same time out of each other's folders.
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("i50-app-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    // Remembers whether the file system was made here; one that existed before is left alone at
    // the end.
    const bool ownFileSystem = GetFileSystemPtr() == nullptr;
    if (ownFileSystem)
        CreateFileSystem();
    PlatformSetBundleFolder((root / "Brelloq.app").c_str());
    PlatformSetUserDocumentsFolder((root / "docs/deep").c_str());
    // The data path is the bundle folder with "/Data" added, and it is answered although no such
    // folder has been created.
    EXPECT_EQ(Application::get_dataPath().ToUtf8(), (root / "Brelloq.app/Data").string());
    EXPECT_EQ(Application::get_persistentDataPath().ToUtf8(), (root / "docs/deep").string());
    // The root was removed above, yet both folder levels exist once the path has been asked for.
    EXPECT_TRUE(std::filesystem::is_directory(root / "docs/deep"));
    std::filesystem::create_directories(root);
    { std::FILE* f = std::fopen((root / "blocker").c_str(), "w"); std::fclose(f); }
    // "blocker" is a regular file, so no folder can be made below it, and the answer is an empty
    // text instead of a path that cannot be used.
    PlatformSetUserDocumentsFolder((root / "blocker/sub").c_str());
    EXPECT_EQ(Application::get_persistentDataPath().ToUtf8(), "");
    // The folder overrides are withdrawn before the tree they point into is removed.
    PlatformSetBundleFolder(nullptr);
    PlatformSetUserDocumentsFolder(nullptr);
    if (ownFileSystem)
        DestroyFileSystem();
    std::filesystem::remove_all(root);

    // The frame-rate target is stored and handed to the shell's hook.
    g_FrameRates.clear();
    const int previousRate = GetTargetFrameRate();
    FrameRateChangeHook previousHook = SetFrameRateChangeHook([](int rate) { g_FrameRates.push_back(rate); });
    Application::set_targetFrameRate(30);
    EXPECT_EQ(GetTargetFrameRate(), 30);
    EXPECT_EQ(g_FrameRates, std::vector<int>{30});
    // The hook goes back first, so restoring the old rate no longer calls the recording lambda.
    SetFrameRateChangeHook(previousHook);
    SetTargetFrameRate(previousRate);
}

TEST_F(ApplicationTest, QuitSetsBothFlagsOfTheInputManager)
{
    auto* input = static_cast<InputManager*>(
        Object::Produce(&ClassType::InputManager, &ClassType::InputManager, 0, kMemManager, kCreateObjectDefault));
    GameManager* previous = GetGameManager(kInputManagerIndex);
    SetGameManager(kInputManagerIndex, input);
    Application::Quit();
    EXPECT_TRUE(input->GetQuitRequested());
    EXPECT_TRUE(input->GetStopRequested());
    // The previous manager returns to its slot before the temporary one is deleted.
    SetGameManager(kInputManagerIndex, previous);
    DeleteObjectInternal(input);
}

TEST_F(ApplicationTest, OpenURLHandsOverOnlyTextThatFormsAURL)
{
    g_OpenedURLs.clear();
    URLOpenHandler previous = SetURLOpenHandler([](const char* url) { g_OpenedURLs.push_back(url); });
    // Only the first text is a well-formed URL. The others have plain spaces, nothing at all, an
    // escape cut short after one digit, a second "#", or letters outside ASCII, and they are
    // dropped without a call to the handler.
    for (const char* text : {"https://example.org/a?b=c%20d#e", "not a url", "", "a%2", "x#y#z", "https://ünïcode"})
        Application::OpenURL(mr::String::FromUtf8(text));
    // A null string is dropped in the same way as an empty one.
    Application::OpenURL(nullptr);
    SetURLOpenHandler(previous);
    EXPECT_EQ(g_OpenedURLs, std::vector<std::string>{"https://example.org/a?b=c%20d#e"});
}

// The device facts read again from a profile with these languages (none for an empty list).
void UseLanguages(const std::vector<std::string>& languages)
{
    DeviceProfile profile = DeviceProfile::Defaults();
    // Set even for an empty list, so the profile says that there are no languages, which differs
    // from not saying anything about them.
    profile.hasLanguages = true;
    profile.languages = languages;
    SetDeviceProfile(profile);
    // The caches are reset after the new profile is in place; in the other order a read in between
    // could fill them from the old one.
    ResetDeviceInfoCaches();
    ResetApplicationInfoCaches();
    NSUserDefaults::ResetStandardUserDefaults();
}

TEST_F(ApplicationTest, SystemLanguageOfThePreferredLanguage)
{
    const std::filesystem::path library = std::filesystem::temp_directory_path() / ("i50-lib-" + std::to_string(::getpid()));
    PlatformSetUserLibraryFolder(library.c_str());
    // For Chinese the script or region decides: Hans gives 40, Hant and HK give 41, and the bare
    // language gives 6. An unknown language, a single letter and an empty list all end at 42.
    const std::pair<std::vector<std::string>, int32_t> cases[] = {
        {{"zh-Hans-CN"}, 40}, {{"zh-Hant-TW"}, 41}, {{"zh-HK"}, 41}, {{"zh"}, 6}, {{"pt-BR"}, 28}, {{"hr"}, 31}, {{"xx-YY"}, 42}, {{"e"}, 42}, {{}, 42}};
    for (const auto& [languages, expected] : cases)
    {
        UseLanguages(languages);
        EXPECT_EQ(Application::get_systemLanguage(), expected) << (languages.empty() ? "none" : languages[0]);
    }
    // Computed once: the device's later languages are not seen.
    SetDeviceProfile(DeviceProfile::Defaults());
    NSUserDefaults::ResetStandardUserDefaults();
    ResetDeviceInfoCaches();
    // ResetApplicationInfoCaches is not among the calls above, so the 42 worked out for the last
    // case still stands.
    EXPECT_EQ(Application::get_systemLanguage(), 42);
    ResetDeviceProfile();
    // This drops the computed language for the tests that follow. It also installs a profile of
    // its own, so the profile is reset once more after it.
    UseLanguages({});
    ResetDeviceProfile();
    PlatformSetUserLibraryFolder(nullptr);
    std::filesystem::remove_all(library);
}

TEST_F(ApplicationTest, ReachabilityIsAskedOnEveryCall)
{
    // An unreadable state gives 0 whatever the flags are. With 0x2 alone the answer is 2; adding
    // 0x4 turns it into 0, while 0x40000 gives 1 with or without 0x4.
    const struct
    {
        bool readable;
        uint32_t flags;
        int32_t expected;
    } flagCases[] = {{false, 0x2, 0}, {true, 0, 0}, {true, 0x2 | 0x4, 0}, {true, 0x2 | 0x40000, 1}, {true, 0x2 | 0x4 | 0x40000, 1}, {true, 0x2, 2}};
    for (const auto& c : flagCases)
        EXPECT_EQ(InternetReachabilityFromFlags(c.readable, c.flags), c.expected) << c.flags;
    // The value goes up and then back to 1 with no cache reset in between, so an answer kept from
    // an earlier call would fail.
    for (int reachability : {0, 1, 2, 1})
    {
        DeviceProfile profile;
        profile.reachability = reachability;
        SetDeviceProfile(profile);
        EXPECT_EQ(Application::get_internetReachability(), reachability);
    }
    ResetDeviceProfile();
}

TEST_F(ApplicationTest, LogHandlersChainAndRegisterTheCallbackOnce)
{
    // Holds only because the previous test's TearDown unregistered the callback.
    EXPECT_FALSE(ApplicationBindings::IsScriptLogCallbackRegistered());
    mr::Ref<Application::LogHandler> a = RecordingHandler("a");
    Application::AddLogHandler(a);
    Application::AddLogHandler(a);
    Application::AddLogHandler(RecordingHandler("b"));
    EXPECT_TRUE(ApplicationBindings::IsScriptLogCallbackRegistered());
    // Counted after three handlers were added; defining the callback again must leave this number
    // as it is, or each message would be delivered twice.
    const uint32_t registered = EngineCallbackLists::Get().logMessage.GetNumRegistered();
    Application::SetLogCallbackDefined(true);
    EXPECT_EQ(EngineCallbackLists::Get().logMessage.GetNumRegistered(), registered);

    Debug::LogWarning(mr::String::FromUtf8("one"));
    // The same handler added twice is called twice, and calls follow the order of adding.
    EXPECT_EQ(g_HandlerCalls, (std::vector<std::string>{"a:one:2", "a:one:2", "b:one:2"}));
    g_HandlerCalls.clear();
    // One removal takes out one of the two entries, so "a" is still heard once for the next
    // message.
    Application::RemoveLogHandler(a);
    ErrorString("two"); // an engine entry reaches the handlers too
    EXPECT_EQ(g_HandlerCalls, (std::vector<std::string>{"a:two:0", "b:two:0"}));

    // Removing every handler leaves the callback registered.
    Application::RemoveLogHandler(a);
    // Removing the chain from itself takes out whatever is left, here "b", whose delegate was not
    // kept in a variable.
    Application::Handlers().s_LogCallbackHandler = mr::Remove<Application::LogHandler>(Application::Handlers().s_LogCallbackHandler,
        Application::Handlers().s_LogCallbackHandler);
    EXPECT_TRUE(ApplicationBindings::IsScriptLogCallbackRegistered());
    // Unregistering takes this explicit call; an empty chain is not enough.
    Application::SetLogCallbackDefined(false);
    EXPECT_FALSE(ApplicationBindings::IsScriptLogCallbackRegistered());
}

TEST_F(ApplicationTest, WorkerThreadMessagesSkipThePlainHandler)
{
    Application::AddLogHandler(RecordingHandler("a"));
    // The thread attaches to the root domain before it makes a managed string and detaches before
    // it ends.
    std::thread attached([] {
        Scripting::AttachCurrentThread(Scripting::GetRootDomain());
        Debug::Log(mr::String::FromUtf8("attached"));
        Scripting::DetachCurrentThread();
    });
    attached.join();
    // This thread never attaches, so it logs through the engine's own entry with a plain C string
    // and touches no managed object.
    std::thread unattached([] { LogString("unattached"); });
    unattached.join();
    // SetUp made the test's thread the main one, so both messages count as coming from elsewhere;
    // they still reach the log itself.
    EXPECT_TRUE(g_HandlerCalls.empty());
    EXPECT_TRUE(LogContains("attached"));
    EXPECT_TRUE(LogContains("unattached"));
}

TEST_F(ApplicationTest, ReLoggingAndThrowingHandlers)
{
    // A handler that logs from inside reaches the handlers once more, not for ever.
    Application::AddLogHandler(mr::New<Application::LogHandler>(mr::FromLambda([](mr::String message, mr::String, ScriptLogType) {
        g_HandlerCalls.push_back(message.ToUtf8());
        Debug::Log(mr::String::FromUtf8("inner"));
    })));
    Debug::Log(mr::String::FromUtf8("outer"));
    // The handler for "outer" logs "inner", which is delivered. Handling that logs "inner" again,
    // and this third message is no longer passed on. The text is noted before the nested call,
    // which puts "outer" first.
    EXPECT_EQ(g_HandlerCalls, (std::vector<std::string>{"outer", "inner"}));

    // A throwing handler's exception is logged (instance 0) and the message still reaches the log.
    Application::Handlers().s_LogCallbackHandler = mr::New<Application::LogHandler>(mr::FromLambda(
        [](mr::String, mr::String, ScriptLogType) { mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("handler failed")); }));
    // Cleared so that the entries counted below come only from the next message.
    harness.Log().Clear();
    Debug::Log(mr::String::FromUtf8("plain"));
    EXPECT_TRUE(LogContains("plain"));
    int exceptions = 0;
    for (const auto& entry : harness.Log().Entries())
        if (entry.message.find("handler failed") != std::string::npos)
        {
            ++exceptions;
            EXPECT_EQ(entry.instanceID, 0);
        }
    // How often the exception is logged is left open; it must appear at least once, and each entry
    // naming it must carry instance 0.
    EXPECT_GE(exceptions, 1);
}

TEST_F(ApplicationTest, BeforeRenderWalkRunsAppendedBlocksAndLeavesTheMonitorOnThrow)
{
    using OrderBlock = OndrelEngine::BeforeRenderHelper::OrderBlock;
    mr::Ref<OndrelEngine::BeforeRenderHelper::OrderBlockList> blocks = OndrelEngine::BeforeRenderHelper::OrderBlocks();
    // The list is shared, so this also checks that no earlier test left a block in it.
    EXPECT_EQ(blocks->get_Count(), 0);
    auto record = [](const char* name) {
        return mr::New<System::Action<>>(mr::FromLambda([name] { g_HandlerCalls.push_back(name); }));
    };
    mr::Ref<System::Action<>> appended = record("appended");
    // This callback adds a block while the list is being walked. The walk has to look at the count
    // again on each step; one fixed at the start would stop after two blocks and miss "appended".
    blocks->Add(OrderBlock{0, mr::New<System::Action<>>(mr::FromLambda([appended] {
        g_HandlerCalls.push_back("first");
        OndrelEngine::BeforeRenderHelper::OrderBlocks()->Add(OrderBlock{2, appended});
    }))});
    // A block without a callback is passed over, and the walk goes on to the one after it.
    blocks->Add(OrderBlock{1, nullptr});
    Application::InvokeOnBeforeRender();
    EXPECT_EQ(g_HandlerCalls, (std::vector<std::string>{"first", "appended"}));

    blocks->Clear();
    blocks->Add(OrderBlock{0, mr::New<System::Action<>>(mr::FromLambda(
                                  [] { mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("callback failed")); }))});
    // Taken before the throwing walk; the same number afterwards shows that the exception left no
    // monitor record behind.
    const size_t monitors = mr::Monitor::RecordCount();
    EXPECT_EQ(ThrownMessage([] { Application::InvokeOnBeforeRender(); }), "InvalidOperationException: callback failed");
    EXPECT_EQ(mr::Monitor::RecordCount(), monitors);
    bool entered = false;
    // The attempt is made from another thread because a monitor can be entered again by the thread
    // that holds it, so trying here would succeed even if the lock had leaked. The zero timeout
    // makes it return at once instead of waiting.
    std::thread other([&] {
        Scripting::AttachCurrentThread(Scripting::GetRootDomain());
        entered = mr::Monitor::TryEnter(mr::Ref<mr::Object>(blocks), 0);
        if (entered)
            mr::Monitor::Exit(mr::Ref<mr::Object>(blocks));
        Scripting::DetachCurrentThread();
    });
    // The result is written through a reference by the other thread, so it is read only after the
    // join.
    other.join();
    EXPECT_TRUE(entered);
}

TEST_F(ApplicationTest, EngineCalledHandlersAndSceneShortcuts)
{
    Application::CallLowMemory(); // no handler: nothing
    Application::Handlers().lowMemory =
        mr::New<Application::LowMemoryHandler>(mr::FromLambda([] { g_HandlerCalls.push_back("low memory"); }));
    Application::CallLowMemory();
    EXPECT_EQ(g_HandlerCalls, std::vector<std::string>{"low memory"});

    // Static, because the fake below has no captures and could not reach an ordinary local.
    static std::string s_Load;
    ScriptingTestHarness::FakeInternalCall load("OndrelEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
        +[](ScriptingObjectPtr name, int32_t index, bool keepLoaded, bool nextFrame) -> ScriptingObjectPtr {
            // Written as name, index, keepLoaded, nextFrame, with the flags as 0 or 1.
            s_Load = Scripting::StringArgument(name).c_str() + std::string(",") + std::to_string(index) + "," + std::to_string(keepLoaded) +
                     "," + std::to_string(nextFrame);
            return nullptr;
        });
    Application::LoadSceneByName(mr::String::FromUtf8("Level2"));
    // Loading by name passes -1 as the index, does not keep the loaded scenes, and asks for the
    // next frame. The null that the fake returns does not disturb the shortcut.
    EXPECT_EQ(s_Load, "Level2,-1,0,1");
}
} // namespace
