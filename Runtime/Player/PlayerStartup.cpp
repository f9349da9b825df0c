#include "Runtime/Player/PlayerStartup.h"

#include <cctype>

#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/SceneManager/PreloadManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Serialize/PersistentGameManagerLoader.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/GraphicsCapsChecks.h"
#include "Runtime/Shaders/ShaderValueLookup.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"

namespace PlayerStartupDetail
{
constexpr int kPlayerSettingsSlot = 0;
constexpr int kBuildSettingsSlot = 10;
constexpr int kFirstQuitShutdownIndex = 13;
constexpr int kSecondQuitShutdownIndex = 14;
constexpr int kPaused = 2;
constexpr int kIntermediate = 1;

bool g_RuntimeInitialized = false;
int g_PlayerState = 0;
bool g_PlayerFocus = false;
bool g_NativeDebuggerPromptShown = false;

core::string JoinPath(const char* folder, const char* name)
{
    core::string path(folder != nullptr ? folder : "");
    if (!path.empty() && path[path.size() - 1] != '/')
        path += "/";
    path += name;
    return path;
}

// Through the file system, so a file packed in the mounted data archive counts.
bool PlayerStartupFileExists(const core::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.Exists();
}
} // namespace PlayerStartupDetail

void InitializeRuntime()
{
    using namespace PlayerStartupDetail;
    if (g_RuntimeInitialized)
        return;
    SetMainThreadID();
    Scripting::SetMainThreadForScripting();
    g_RuntimeInitialized = true;
    // After the command line was parsed: the memory manager reads its options from it.
    InitializeMemory();
    CreateFileSystem();
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
}

void CleanupRuntime()
{
    using namespace PlayerStartupDetail;
    if (!g_RuntimeInitialized)
        return;
    g_RuntimeInitialized = false;
    RegisterRuntimeInitializeAndCleanup::RunCleanups();
    if (GetFileSystemPtr() != nullptr)
        GetFileSystem().SetCurrentDirectory("");
    DestroyFileSystem();
    // A read worker still running (a tool released the engine without the player's clean-up)
    // stops here: its thread takes memory from the allocators that go next.
    DestroyAsyncReadManager();
    // Last: the log hooks and then every allocator go. Memory freed after this is ignored, and
    // what is allocated later (a second start-up in the same process) comes from the fallback
    // allocator.
    CleanupLogPrintHooks();
    CleanupMemory();
}

bool IsPlayerRuntimeInitialized()
{
    return PlayerStartupDetail::g_RuntimeInitialized;
}

void RegisterDefaultResources(const char* bundlePath)
{
    PersistentManager& persistent = GetPersistentManager();
    persistent.SetPathRemap("library/ondrel default resources", PlayerStartupDetail::JoinPath(bundlePath, "Data/ondrel default resources"));
    core::string extra("Resources/ondrel_builtin_extra");
    core::string lowered(extra);
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    persistent.SetPathRemap(lowered, extra);
}

void WaitForNativeDebugger()
{
    using namespace PlayerStartupDetail;
    if (g_NativeDebuggerPromptShown || !kWaitForNativeDebugger.Get())
        return;
    g_NativeDebuggerPromptShown = true;
    PrintfConsole("DisplayAttachDialog:'%s' not implemented.\n", "You can attach a native debugger now if you want");
}

bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* bundlePath)
{
    using namespace PlayerStartupDetail;
    WaitForNativeDebugger();
    if (dataFolder == nullptr || bundlePath == nullptr)
    {
        PrintfConsole("PlayerInitEngineNoGraphics: no data folder given\n");
        return false;
    }
    GetFileSystem().SetCurrentDirectory(dataFolder);
    CreatePersistentManager();
    InstallPersistentGameManagerLoader();
    RegisterDefaultResources(bundlePath);
    if (!InitializeEngine())
    {
        PrintfConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    const core::string archive = JoinPath(dataFolder, "data.ondrel3d");
    const bool archivePresent = PlayerStartupFileExists(archive);
    GetFileSystem().MountDataArchive(dataFolder, archive.c_str());
    // The mount's console messages (loading, or the archive's failure) end without a line end:
    // finish the line so the next message stands on its own. Loose files still serve the data
    // when the archive does not mount.
    if (archivePresent)
        PrintfConsole("\n");
    const core::string managers = JoinPath(dataFolder, "globalgamemanagers");
    if (!PlayerStartupFileExists(managers))
    {
        PrintfConsole("No GlobalGameManagers file was found at %s, quitting player!\n", dataFolder);
        return false;
    }
    // By the same name as the graphics start-up's load, so both reach one file entry.
    const core::string error = LoadGlobalManagersWithoutGraphics("globalgamemanagers");
    if (!error.empty())
    {
        PrintfConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    EngineCallbackLists::Get().globalManagersLoaded.Invoke();
    return true;
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        PrintfConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    const core::string unsupported = CheckMinimumGraphicsRequirements();
    if (!unsupported.empty())
    {
        PrintfConsole("PlayerInitEngineGraphics: GPU not supported; %s\n", unsupported.c_str());
        return false;
    }
    const core::string error = LoadGlobalManagers("globalgamemanagers", "globalgamemanagers.assets", -1);
    if (!error.empty())
    {
        PrintfConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    SetShaderTimeValues(-1.0f);
    EngineCallbackLists::Get().playerGraphicsInitialized.Invoke();
    return true;
}

namespace
{
core::string g_FirstSceneName; // empty: the build's first scene
} // namespace

void SetPlayerFirstSceneName(const char* name)
{
    g_FirstSceneName = name != nullptr ? name : "";
}

const char* GetPlayerFirstSceneName()
{
    return g_FirstSceneName.c_str();
}

bool PlayerHasScene(const char* name)
{
    BuildSettings* build = GetBuildSettingsIfExists();
    if (build == nullptr || name == nullptr || *name == '\0')
        return false;
    const int index = build->GetSceneIndex(name);
    return index >= 0 && static_cast<size_t>(index) < build->GetScenes().size();
}

void PlayerLoadFirstScene()
{
    EngineCallbackLists::Get().beforeFirstSceneLoad.Invoke();
    if (TimeManager* time = GetTimeManager())
        time->DidLoadLevel();
    core::string path;
    core::string levelFile = "level0";
    core::string sharedAssets = "sharedassets0.assets";
    int index = 0;
    BuildSettings* build = GetBuildSettingsIfExists();
    if (build != nullptr && !build->GetScenes().empty())
        path = build->GetScenes()[0];
    if (!g_FirstSceneName.empty())
    {
        if (PlayerHasScene(g_FirstSceneName.c_str()))
        {
            index = build->GetSceneIndex(g_FirstSceneName);
            path = build->GetScenes()[static_cast<size_t>(index)];
            levelFile = build->GetLevelName(index);
            sharedAssets = Format("sharedassets%d.assets", index);
        }
        else
            ErrorString(Format("The first scene '%s' is not in the build settings; the build's first scene is loaded instead", g_FirstSceneName.c_str()));
    }
    static const uint8_t kNoIdentifier[16] = {};
    GetRuntimeSceneManager().LoadSceneSync(path, levelFile, sharedAssets, kNoIdentifier, index, kSceneLoadFirstScene);
    // The graphics settings' shader variants are drawn once before gameplay.
    EngineCallbackLists::Get().graphicsSettingsShaderWalk.Invoke();
}

bool NotifyPlayerQuit(bool forced)
{
    using namespace PlayerStartupDetail;
    if (!HasGameManager(kPlayerSettingsSlot))
        return true;
    InputManager* input = GetInputManagerIfExists();
    if (input != nullptr)
        input->RequestQuit();
    MessageData data;
    BroadcastMessageToAllGameObjects(kPlayerQuit, data);
    const bool stillQuitting = input == nullptr || input->GetQuitRequested() || input->GetStopRequested();
    if (!forced && !stillQuitting)
        return false;
    for (int index : {kFirstQuitShutdownIndex, kSecondQuitShutdownIndex})
        if (GameManager* manager = GetGameManagerIfExists(index))
            manager->OnApplicationQuitHook();
    PreloadManager::GetInstance().WaitForAllOperations();
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManagerIfExists())
        scenes->DropLoadedScenes();
    return true;
}

bool PlayerCleanup(bool forced)
{
    using namespace PlayerStartupDetail;
    g_PlayerState = kPaused;
    if (!NotifyPlayerQuit(forced))
    {
        g_PlayerState = 0;
        return false;
    }
    if (IAudio* audio = GetIAudio())
        audio->NotifySampleProvidersBeforeQuit();
    EngineCallbackLists::Get().playerQuit.Invoke();
    PreloadManager::Destroy();
    PlayerPrefs::Sync();
    ReleaseEngine();
    CleanupInput();
    DestroyPersistentManager();
    RemovePersistentGameManagerLoader();
    DestroyAsyncReadManager();
    if (Scripting::IsRuntimeInitialized())
        Scripting::CleanupRuntime();
    DestroyJobSystem();
    return true;
}

void SetPlayerState(int state, bool runPauseCallbacks)
{
    using namespace PlayerStartupDetail;
    if (state == g_PlayerState || (state == kIntermediate && g_PlayerState == kPaused))
        return;
    if (!HasGameManager(kBuildSettingsSlot))
        return;
    if (TimeManager* time = GetTimeManager())
        time->DidChangePause(state != 0);
    g_PlayerState = state;
    if (state == 0 || state == kPaused)
    {
        if (IAudio* audio = GetIAudio())
            audio->SetGlobalPause(state == kPaused);
        if (runPauseCallbacks)
            EngineCallbackLists::Get().playerPause.Invoke(state == kPaused);
    }
}

void SetPlayerFocus(bool focused)
{
    if (!HasGameManager(PlayerStartupDetail::kBuildSettingsSlot))
        return;
    PlayerStartupDetail::g_PlayerFocus = focused;
    MessageData data;
    data.type = &MessageParameterType::Bool;
    data.boolValue = focused;
    BroadcastMessageToAllGameObjects(kPlayerFocus, data);
}

bool GetPlayerFocus()
{
    return PlayerStartupDetail::g_PlayerFocus;
}

void PlayerHandleLowMemory()
{
    EngineCallbackLists::Get().lowMemory.Invoke();
    if (GetMonoManagerPtr() == nullptr)
        return;
    if (ScriptingMethodPtr method = GetCoreScriptingClasses().callLowMemory)
    {
        ScriptingMethodCall call(method);
        call.Invoke();
    }
}

void ResetPlayerStartupState()
{
    PlayerStartupDetail::g_PlayerState = 0;
    PlayerStartupDetail::g_PlayerFocus = false;
    PlayerStartupDetail::g_NativeDebuggerPromptShown = false;
}
