// OndrelHeadlessRun: runs a player bundle through the engine's entry points without a shell or
// a screen, in the order the shell calls them, one player-loop step per frame, then cleans the
// engine up and prints one summary line:
//   "frames: %d, scene: %s, objects: %d, start-up: %.1f ms, mean frame: %.3f ms"
//
//   OndrelHeadlessRun --bundle DIR [--frames N] [--print-scene] [engine options...]
//
// Engine options (for example -batchmode) go to the engine's command line. --print-scene also
// prints the first scene's objects after the first frame ("object: <name> parent: <name or ->
// position: x y z") and the game time after the last frame ("time: <seconds>").
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Folders/BundlePath.h"
#include "PlatformDependent/iPhonePlayer/PlayerEngineEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
bool g_QuitRequested = false;
bool g_StopRequested = false;

double HeadlessMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) * 1e-6;
}

int HeadlessRenderingAPI()
{
    return 3; // OpenGL ES 3 on the recording device
}

void HeadlessQuit()
{
    g_QuitRequested = true;
}

void HeadlessStop()
{
    g_StopRequested = true;
}

// No window, sensors or controllers: the shell's entries that would report them do nothing.
void HeadlessNothing()
{
}

struct SceneSummary
{
    std::string name;
    int objects = 0;
};

SceneSummary SummarizeActiveScene(bool print)
{
    SceneSummary summary;
    RuntimeSceneManager* scenes = GetRuntimeSceneManagerIfExists();
    SceneRecord* scene = scenes != nullptr ? scenes->GetActiveSceneRecord() : nullptr;
    if (scene == nullptr)
        return summary;
    summary.name = scene->GetPath().c_str();
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::GameObject, objects, true);
    for (Object* object : objects)
    {
        GameObject& gameObject = *static_cast<GameObject*>(object);
        ++summary.objects;
        if (!print)
            continue;
        Transform* transform = static_cast<Transform*>(gameObject.QueryComponentByType(ClassType::Transform));
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        const Vector3f position = transform != nullptr ? transform->GetLocalPosition() : Vector3f(0.0f, 0.0f, 0.0f);
        std::printf("object: %s parent: %s position: %g %g %g\n", gameObject.GetName(),
            parent != nullptr && parent->GetGameObject() != nullptr ? parent->GetGameObject()->GetName() : "-", position.x, position.y, position.z);
    }
    return summary;
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int HeadlessUsage(const char* problem)
{
    std::fprintf(stderr, "OndrelHeadlessRun: %s\nusage: OndrelHeadlessRun --bundle DIR [--frames N] [--print-scene] [engine options...]\n", problem);
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    std::string bundle;
    long frames = 600;
    bool printScene = false;
    std::vector<char*> engineArguments{argv[0]};
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--bundle" && i + 1 < argc)
            bundle = argv[++i];
        else if (argument == "--frames" && i + 1 < argc)
        {
            char* end = nullptr;
            frames = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || frames < 0)
                return HeadlessUsage("--frames needs a whole number of frames");
        }
        else if (argument == "--print-scene")
            printScene = true;
        else if (argument.rfind("--", 0) == 0)
            return HeadlessUsage(("unknown option " + argument).c_str());
        else
            engineArguments.push_back(argv[i]);
    }
    if (bundle.empty())
        return HeadlessUsage("--bundle is required");
    if (!IsFolder(bundle))
    {
        std::printf("   the bundle folder %s does not exist\n", bundle.c_str());
        return 1;
    }
    if (!IsFolder(bundle + "/Data"))
    {
        std::printf("   the data folder %s/Data does not exist\n", bundle.c_str());
        return 1;
    }
    // The engine works from the data folder: give it the bundle as an absolute path, as the
    // shell does.
    if (char* absolute = realpath(bundle.c_str(), nullptr))
    {
        bundle = absolute;
        std::free(absolute);
    }
    SetBundlePath(bundle.c_str());
    ShellInterface shell;
    shell.OndrelSelectedRenderingAPI = &HeadlessRenderingAPI;
    shell.QuitApplication = &HeadlessQuit;
    shell.DestroyAppDisplayLink = &HeadlessStop;
    shell.NotifyGfxInited = &HeadlessNothing;
    shell.RefreshAutorotationOrientations = &HeadlessNothing;
    shell.StartMotionSensors = &HeadlessNothing;
    shell.UpdateMotionSensors = &HeadlessNothing;
    shell.UpdateGameControllers = &HeadlessNothing;
    SetShellInterface(shell);
    ScopedRealGfxDeviceFactory device(&RecordingGfxDevice::Create);

    const double start = HeadlessMilliseconds();
    PlayerEngineEntryPoints& engine = GetPlayerEngineEntryPoints();
    const int engineArgc = static_cast<int>(engineArguments.size());
    engineArguments.push_back(nullptr);
    engine.InitStartupTime();
    engine.InitRuntime(engineArgc, engineArguments.data());
    engine.InitEngineNoGraphics(bundle.c_str());
    engine.InitEngineGraphics();
    engine.LoadFirstScene();
    engine.SetPlayerFocus(true);
    const double startup = HeadlessMilliseconds() - start;

    const bool batchMode = IsBatchMode();
    SceneSummary summary;
    int ran = 0;
    const double loopStart = HeadlessMilliseconds();
    for (long frame = 0; frame < frames && !g_QuitRequested && !g_StopRequested; ++frame)
    {
        engine.UpdateInputForFrame();
        engine.PlayerLoopStep(batchMode);
        engine.DeliverDeferredUIRequests();
        ++ran;
        if (frame == 0 && !IsEngineCleanedUp())
            summary = SummarizeActiveScene(printScene);
    }
    const double loopTime = HeadlessMilliseconds() - loopStart;
    if (printScene && !IsEngineCleanedUp())
        if (TimeManager* time = GetTimeManager())
            std::printf("time: %.3f\n", time->GetCurTime());
    engine.CleanupEngine();
    // The termination after a quit from inside a frame asks again; a frame after it runs nothing.
    engine.CleanupEngine();
    engine.PlayerLoopStep(batchMode);
    std::printf("frames: %d, scene: %s, objects: %d, start-up: %.1f ms, mean frame: %.3f ms\n", ran, summary.name.c_str(), summary.objects,
        startup, ran > 0 ? loopTime / ran : 0.0);
    return 0;
}
