// OndrelHeadlessRun: runs a player bundle through the engine's entry points without a shell or
// a window, in the order the shell calls them, one player-loop step per frame, then cleans the
// engine up and prints one summary line:
//   "frames: %d, scene: %s, objects: %d, scripts: %d, device: %s, start-up: %.1f ms,
//    mean frame: %.3f ms, frame hash: %s"
// (the active scene's game objects and script components after the first frame).
//
//   OndrelHeadlessRun --bundle DIR [--frames N] [--fps N | --realtime] [--frame-dump N DIR]
//                     [--device FILE] [--scene NAME] [--home DIR] [--cloud DIR] [--events FILE]
//                     [--print-camera NAME] [--print-scene] [--trace] [engine options...]   (--help)
//
// --scene starts the named scene of the data folder instead of the first; --home puts the
// player's documents, library (preferences, saved progress) and caches folders under one folder,
// so that two runs naming it share what they store.
// --cloud names the folder of the simulated cloud key-value store's accounts (the player's is
// "player"); simulated devices (runs with different home folders) that name one folder share it.
// --events reads scripted touches in the shell's event-script form (HeadlessTouches.h), delivered
// after the frame they name; --print-camera prints the named camera after every frame ("camera:
// <name> frame: <n> orthographic size: <s> position: x y z").
//
// The engine draws with its OpenGL ES device into an off-screen screen of the device profile's
// size (--device reads another profile; landscape when the player settings ask for a landscape
// orientation); each frame is
// presented there, and --frame-dump writes every Nth one as a PNG. "-nographics" runs with the
// null device instead (nothing is drawn; the hash is "none"). The display link is virtual: each
// frame advances the game clock by one refresh (1/60 s, or 1/N with --fps), so runs repeat
// exactly; --realtime lets the clock follow the wall clock. The frame hash is a 64-bit hash of
// the last presented frame's pixels.
//
// Engine options (for example -batchmode) go to the engine's command line; batch mode still
// draws and presents. --print-scene also prints the first scene's objects after the first frame
// ("object: <name> parent: <name or -> position: x y z components: <class>, ..."; a script
// component as "MonoBehaviour <class> in <assembly>"), each followed by its 3D colliders' world
// boxes ("collider: <name> <class> center: x y z extents: x y z"), its mesh renderers' meshes and
// materials ("renderer: <name> mesh: <mesh> vertices: n materials: <material> (<shader>,
// supported)"), its sprite renderers' sprites ("sprite renderer: <name> sprite: <sprite> ...") and
// its particle systems' play
// state ("particles: <name> playing: 1 ..."), then the built-in shaders found by name ("shader:
// Standard found, supported") and the clips, and after the last frame the
// game time ("time: <seconds>"), every loaded object's local position and rotation ("final:
// <name> position: x y z rotation: x y z w"), the lights each camera's culling found ("final:
// light <name> seen by <camera>: ...") and the audio output's rate, block length and whether
// its clock moved ("final: audio output <rate> Hz, <n>-frame blocks, clock advanced"), and each
// audio clip ("final: audio clip <name>: loaded, <rate> Hz, <length> s"), the active audio
// listener ("final: audio listener <name>: active, kit listener at x y z, forward x y z"), each audio
// source ("final: audio source <object>: clip <name>, playing, volume v") and each
// particle system's count and cycle ("final: particles <name>: <n> alive, ..."), its state's
// hash ("final: particle state <name>: ...") and the enters and exits its trigger messages carried
// to the driver's own receiver ("final: particle trigger crossings <name>: ..."), the online
// services settings as loaded with the cloud web-services manager beside them ("final: online
// services: enabled 0, ..."), and each mesh renderer's materials as rendering reads them
// ("final: material <renderer>: <material> on <shader>, queue <n>, keywords "...", colour r g b
// a"), and each skinned mesh renderer's skin as the CPU deforms it once more after the last
// frame ("final: skinned mesh <renderer>: <n> vertices, <b> bones from <its bone transforms|the
// animator's skeleton>: x y z ...", the positions relative to its root; "no bones" for a mesh
// without any; "not skinned" when no pass could be made). --trace
// prints "trace: <step>" as the engine reaches each
// step of its start-up and shutdown that a listener can see (its callback lists, the shell's
// entries, the runtime's initialise and clean-up passes), and what per-frame probes saw: a
// main-thread job, a delayed call and a tree wind. Option errors print the reason and the usage
// on standard error and answer 2; a bundle that cannot run answers 1.
#include <malloc.h>
#include <sys/stat.h>
#include <time.h>
#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Classes/Ondrel/WWWConnection.h"
#include "Classes/UI/Keyboard.h"
#include "Game/Save/CloudSaveBridge.h"
#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioKitCalls.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Platform/CloudStore/CloudKeyValueStore.h"
#include "Platform/EGL/EGLDisplayConnection.h"
#include "Platform/Folders/BundlePath.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/QuartzCore/EAGLLayer.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "PlatformDependent/iPhonePlayer/NativeMessages.h"
#include "PlatformDependent/iPhonePlayer/PlayerEngineEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteRenderer.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/OndrelConnectSettings.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/LightManager.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/Skinning.h"
#include "Runtime/Graphics/Mesh/SkinningData.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Utilities/Utf16String.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Runtime/Mono/ScriptOrderTable.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/SceneManager/PreloadManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Runtime/Terrain/Wind.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tools/OndrelHeadlessRun/HeadlessDisplay.h"
#include "Tools/OndrelHeadlessRun/HeadlessOptions.h"
#include "Tools/OndrelHeadlessRun/HeadlessTouches.h"

namespace
{
bool g_QuitRequested = false;
bool g_StopRequested = false;
bool g_Trace = false;
long g_Frame = 0; // the frame the driver is in (1 for the first)
HeadlessDisplay g_Display;
double g_VirtualSeconds = 0.0; // the virtual display link's clock
int g_ScreenWidth = 0;
int g_ScreenHeight = 0;

void Trace(const char* step)
{
    if (g_Trace)
        std::printf("trace: %s\n", step);
}

// The runtime's own passes, seen from a registration of the driver's.
void TraceRuntimeInitialized(void*)
{
    Trace("runtime initialised");
}
void TraceRuntimeCleanedUp(void*)
{
    // The engine's release ran before: the scripting layer's start-up pieces are gone.
    if (GetScriptOrderTable() == nullptr && !IsScriptingPersistenceInstalled())
        Trace("script order table and scripting persistence released");
    Trace("runtime cleaned up");
}
RegisterRuntimeInitializeAndCleanup s_TraceRuntimeRegistration(&TraceRuntimeInitialized, &TraceRuntimeCleanedUp);

void TraceModulesRegistered(CoreCallbackLists&)
{
    // The engine core made these earlier in the same start-up step.
    if (GetScriptOrderTable() != nullptr)
        Trace("script order table made");
    if (IsScriptingPersistenceInstalled())
        Trace("scripting persistence installed");
    Trace("modules registered");
}
void TraceManagersLoaded()
{
    Trace("global managers loaded");
}
void TraceBeforeDevice()
{
    Trace("before device creation");
}
void TraceEngineGraphics()
{
    Trace("engine graphics initialised");
}
void TracePlayerGraphics()
{
    Trace("player graphics initialised");
}
void TraceBeforeFirstScene()
{
    Trace("before first scene");
}
void TraceLevelLoaded()
{
    Trace("scene loaded");
}
void TracePlayerQuit()
{
    Trace("player quit");
}
void TraceBeforeRelease()
{
    Trace("object release");
}
void TraceAfterRelease()
{
    Trace("objects released");
}
void TraceGfxInited()
{
    Trace("device created");
}
void TraceMotionSensors()
{
    Trace("motion sensors started");
}

void RegisterTraceListeners()
{
    EngineCallbackLists::GetCore().afterModulesRegistered.Register(&TraceModulesRegistered);
    EngineCallbackLists& lists = EngineCallbackLists::Get();
    lists.globalManagersLoaded.Register(&TraceManagersLoaded);
    lists.beforeGfxDeviceCreated.Register(&TraceBeforeDevice);
    lists.engineGraphicsInitialized.Register(&TraceEngineGraphics);
    lists.playerGraphicsInitialized.Register(&TracePlayerGraphics);
    lists.beforeFirstSceneLoad.Register(&TraceBeforeFirstScene);
    lists.levelLoaded.Register(&TraceLevelLoaded);
    lists.playerQuit.Register(&TracePlayerQuit);
    lists.beforeReleaseAllObjects.Register(&TraceBeforeRelease);
    lists.afterReleaseAllObjects.Register(&TraceAfterRelease);
}

// A tree wind that remembers the time its manager last gave it.
class TraceTreeWind : public ITreeWind
{
public:
    Vector3f GetTargetDirection() const override { return Vector3f(0.0f, 0.0f, 1.0f); }
    void SetDirectionAndStrength(const Vector3f&, float) override {}
    void Advance(float time, bool) override { lastTime = time; }
    void SetTime(float time) override { lastTime = time; }
    float lastTime = -1.0f;
};
TraceTreeWind g_TraceWind;

void TraceMainThreadJob(void*)
{
    if (g_Trace)
        std::printf("trace: main-thread job ran in frame %ld\n", g_Frame);
}

double g_DelayedCallDue = 0.0;
int32_t TraceDelayedCall(Object*, void*)
{
    TimeManager* time = GetTimeManager();
    const double now = time != nullptr ? time->GetCurTime() : -1.0;
    if (g_Trace)
        std::printf("trace: delayed call ran in frame %ld %s\n", g_Frame, now >= g_DelayedCallDue ? "when due on the game clock" : "before it was due");
    return 0;
}

// After the first scene: a job for the main thread, a delayed call on a scene object and a tree
// wind, each of which the frames must reach.
void StartTraceProbes()
{
    if (!g_Trace)
        return;
    TimeManager* time = GetTimeManager();
    Trace(time != nullptr && GetDelayedCallClock() == static_cast<IDelayedCallClock*>(time) ? "delayed calls on the game clock"
                                                                                               : "delayed calls not on the game clock");
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ScheduleMainThreadJob(&TraceMainThreadJob, nullptr);
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::GameObject, objects, true);
    if (!objects.empty() && time != nullptr)
    {
        const float delay = 0.01f;
        g_DelayedCallDue = time->GetCurTime() + delay;
        CallDelayed(&TraceDelayedCall, objects[0]->GetInstanceID(), nullptr, nullptr, DelayedCallManager::kRunDynamicFrameRate, delay, 0.0f);
    }
    if (TreeWindManager* winds = GetTreeWindManager())
        winds->GetTreeWinds().push_back(TreeWindManager::Entry{&g_TraceWind, true});
}

// Before the clean-up: the tree wind's time against the game clock; the probe leaves.
void StopTraceProbes()
{
    if (!g_Trace)
        return;
    TimeManager* time = GetTimeManager();
    if (time != nullptr)
        std::printf("trace: tree wind %s\n", g_TraceWind.lastTime == static_cast<float>(time->GetCurTime()) ? "at the game time" : "off the game time");
    if (TreeWindManager* winds = GetTreeWindManager())
    {
        dynamic_array<TreeWindManager::Entry>& entries = winds->GetTreeWinds();
        for (size_t i = entries.size(); i-- > 0;)
            if (entries[i].wind == &g_TraceWind)
                entries.erase(entries.begin() + i);
    }
}

double HeadlessMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// A frame here takes microseconds, where a device's lasts a display refresh, in which the loading
// thread reads what it was given. So that an asynchronous load completes on the same frame in
// every run, each frame ends once the loading thread has read what it can read now (or after a
// second, for a reader that never finishes).
void WaitForLoadingThreadRead()
{
    PreloadManager& preload = PreloadManager::GetInstance();
    const double until = HeadlessMilliseconds() + 1000.0;
    while (preload.LoadingThreadHasReadToDo() && HeadlessMilliseconds() < until)
    {
        const timespec pause = {0, 50000};
        nanosleep(&pause, nullptr);
    }
}

double VirtualClock()
{
    return g_VirtualSeconds;
}

int HeadlessRenderingAPI()
{
    return 3; // OpenGL ES 3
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

void HeadlessDisplaySize(void*, int* width, int* height)
{
    *width = g_ScreenWidth;
    *height = g_ScreenHeight;
}

// The screen: the device profile's, turned to landscape when the player settings start there.
void ChooseScreenSize()
{
    const DeviceProfile& profile = GetDeviceProfile();
    int width = profile.screenWidth;
    int height = profile.screenHeight;
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    const int setting = settings != nullptr ? settings->m_DefaultScreenOrientation : 0;
    const bool landscape = setting == 2 || setting == 3;
    if (landscape != (width > height))
        std::swap(width, height);
    g_ScreenWidth = width;
    g_ScreenHeight = height;
    OnScreenOrientationChanged(static_cast<unsigned>(width), static_cast<unsigned>(height), landscape ? kLandscapeLeft : kPortrait);
    SetRenderingSize(width, height);
}

void HeadlessGfxInited()
{
    TraceGfxInited();
    ChooseScreenSize();
    // The null device (-nographics) has no context: nothing is drawn then.
    if (EAGLContext::CurrentContext() != nullptr && !g_Display.Create(g_ScreenWidth, g_ScreenHeight))
        std::fprintf(stderr, "OndrelHeadlessRun: the %d x %d screen could not be made; frames are not shown\n", g_ScreenWidth, g_ScreenHeight);
}

void HeadlessPresent(const void*)
{
    g_Display.Present();
}

void HeadlessStartMotionSensors()
{
    TraceMotionSensors();
}

// The device profile's motion sensors say whether there is a gyroscope.
bool HeadlessGyroAvailable()
{
    return GetDeviceProfile().gyroscope;
}

constexpr uint32_t kHideInHierarchyFlag = 1;

struct SceneSummary
{
    std::string name;
    int objects = 0;
    int scripts = 0;
};

// "Transform, Camera, MonoBehaviour Brelloq.Demo.Lantern in Brelloq.Demo.dll"; counts the scripts.
std::string DescribeComponents(GameObject& gameObject, int& scripts)
{
    std::string text;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        if (!text.empty())
            text += ", ";
        text += component->GetType()->className;
        if (component->GetType() != &ClassType::MonoBehaviour)
            continue;
        ++scripts;
        Object* asset = Object::IDToPointer(static_cast<MonoBehaviour*>(component)->GetScriptReference());
        if (asset != nullptr && asset->IsDerivedFrom(&ClassType::MonoScript))
        {
            MonoScript& script = *static_cast<MonoScript*>(asset);
            text += std::string(" ") + script.GetScriptFullClassName().c_str() + " in " + script.GetAssemblyName().c_str();
            if (script.GetClass() == nullptr)
                text += " (missing)";
        }
        else
            text += " (no script)";
    }
    return text;
}

// After the last frame: each loaded object's local rotation, for checks of what scripts turned.
void PrintFinalPoses()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::GameObject, objects, true);
    for (Object* object : objects)
    {
        GameObject& gameObject = *static_cast<GameObject*>(object);
        Transform* transform = static_cast<Transform*>(gameObject.QueryComponentByType(ClassType::Transform));
        if (transform == nullptr)
            continue;
        const Vector3f position = transform->GetLocalPosition();
        const Quaternionf rotation = transform->GetLocalRotation();
        std::printf("final: %s position: %.9g %.9g %.9g rotation: %.9g %.9g %.9g %.9g\n", gameObject.GetName(), position.x, position.y, position.z,
            rotation.x, rotation.y, rotation.z, rotation.w);
    }
}

// The named camera after a frame: "camera: <name> frame: <n> orthographic|perspective size:
// <orthographic size> position: x y z" (world position), or "camera: <name> frame: <n> not found"
// while no loaded camera's object has that name.
void PrintCamera(const std::string& name)
{
    dynamic_array<Object*> cameras(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::Camera, cameras, false);
    for (Object* object : cameras)
    {
        Camera& camera = *static_cast<Camera*>(object);
        GameObject* gameObject = camera.GetGameObject();
        if (gameObject == nullptr || name != gameObject->GetName())
            continue;
        Transform* transform = static_cast<Transform*>(gameObject->QueryComponentByType(ClassType::Transform));
        const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
        std::printf("camera: %s frame: %ld %s size: %.9g position: %.9g %.9g %.9g\n", name.c_str(), g_Frame,
            camera.GetOrthographic() ? "orthographic" : "perspective", camera.GetOrthographicSize(), position.x, position.y, position.z);
        return;
    }
    std::printf("camera: %s frame: %ld not found\n", name.c_str(), g_Frame);
}

// What each camera's culling made of the scene's lights: per light the camera sees, its type,
// whether it lies on screen with its fade, its range and its final colour ("final: light <name>
// seen by <camera>: type 2, on screen yes, fade 1, range 6, colour r g b").
void PrintCameraLights()
{
    LightManager* manager = GetLightManager();
    if (manager == nullptr)
        return;
    dynamic_array<Object*> cameras(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::Camera, cameras, false);
    for (Object* object : cameras)
    {
        Camera& camera = *static_cast<Camera*>(object);
        // Without "OnPreCull": the listing looks at the scene and runs no script.
        CullingRequest request;
        request.camera = &camera;
        request.cullFlags = kCullLightsAndShadows;
        CullResults results;
        camera.CustomCull(request, results, false);
        for (const ActiveLight& active : results.visibleLights.m_Lights)
        {
            const char* name = "?";
            manager->ForEachLight([&](const Light& light) {
                if (&light.GetLightData() == active.light && light.GetGameObject() != nullptr)
                    name = light.GetGameObject()->GetName();
            });
            const ColorRGBAf& colour = active.light->m_FinalColor;
            std::printf("final: light %s seen by %s: type %d, on screen %s, fade %.9g, range %.9g, colour %.9g %.9g %.9g\n", name,
                camera.GetGameObject() != nullptr ? camera.GetGameObject()->GetName() : "?", active.light->m_Type,
                active.onScreen ? "yes" : "no", active.fade, active.range, colour.r, colour.g, colour.b);
        }
    }
}

// Each loaded audio clip with what the audio kit made of its data ("final: audio clip <name>:
// loaded, <rate> Hz, <length> s", the rate and length those of the kit's sound; else its load state).
void PrintAudioClips()
{
    dynamic_array<Object*> clips(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::AudioClip, clips, true);
    for (Object* object : clips)
    {
        const AudioClip& clip = *static_cast<AudioClip*>(object);
        const int state = clip.GetLoadState();
        if (state == SoundHandle::kLoadStateLoaded)
            std::printf("final: audio clip %s: loaded, %d Hz, %.3f s\n", clip.GetName(), clip.GetSoundHandle()->GetFrequency(),
                clip.GetSoundHandle()->GetLengthMS() * 0.001);
        else
            std::printf("final: audio clip %s: load state %d\n", clip.GetName(), state);
    }
}

// The active audio listener's object and what the kit's listener 0 was given ("final: audio
// listener <name>: active, kit listener at x y z, forward x y z").
void PrintAudioListener()
{
    AudioManager* manager = GetAudioManagerIfExists();
    AudioBehaviour* listener = manager != nullptr ? manager->GetActiveListener() : nullptr;
    if (listener == nullptr)
        return;
    const char* name = listener->GetGameObject() != nullptr ? listener->GetGameObject()->GetName() : "?";
    AudioKitVector position{}, velocity{}, forward{}, up{};
    AudioKitSystem* system = manager->GetAudioKitSystem();
    if (system == nullptr || system->get3DListenerAttributes(0, &position, &velocity, &forward, &up) != AUDIOKIT_OK)
    {
        std::printf("final: audio listener %s: active, no kit listener\n", name);
        return;
    }
    // Adding 0 turns a negative zero into a plain one, so the line does not depend on rounding.
    std::printf("final: audio listener %s: active, kit listener at %.3f %.3f %.3f, forward %.3f %.3f %.3f\n", name, position.x + 0.0f,
        position.y + 0.0f, position.z + 0.0f, forward.x + 0.0f, forward.y + 0.0f, forward.z + 0.0f);
}

// Each audio source with its clip and whether it plays ("final: audio source <object>: clip
// <name>, playing|stopped, volume v").
void PrintAudioSources()
{
    dynamic_array<Object*> sources(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::AudioSource, sources, true);
    for (Object* object : sources)
    {
        const AudioSource& source = *static_cast<AudioSource*>(object);
        const AudioClip* clip = source.GetAudioClip();
        std::printf("final: audio source %s: clip %s, %s, volume %.2f\n", source.GetGameObject() != nullptr ? source.GetGameObject()->GetName() : "?",
            clip != nullptr ? clip->GetName() : "none", source.IsPlaying() ? "playing" : "stopped", source.GetVolume());
    }
}

// The online services settings the project's managers were loaded with, and whether the cloud
// web-services manager came with them ("final: online services: enabled 0, test mode 0, ...").
void PrintOnlineServicesSettings()
{
    const OndrelConnectSettings* settings = GetOndrelConnectSettingsIfExists();
    const GameManager* cloud = GetGameManagerIfExists(19);
    if (settings == nullptr)
    {
        std::printf("final: online services: no settings\n");
        return;
    }
    std::printf("final: online services: enabled %d, test mode %d, test init mode %d, test event url \"%s\", analytics enabled %d, "
                "initialize on startup %d, ads game id \"%s\", crash native url \"%s\", cloud web services %s\n",
        settings->m_Enabled, settings->m_TestMode, settings->m_TestInitMode, settings->m_TestEventUrl.c_str(),
        settings->m_OndrelAnalyticsSettings.m_Enabled, settings->m_OndrelAnalyticsSettings.m_InitializeOnStartup,
        settings->m_OndrelAdsSettings.m_GameId.c_str(), settings->m_CrashReportingSettings.m_NativeEventUrl.c_str(),
        cloud != nullptr ? cloud->GetName() : "none");
}

// A native receiver of the trigger message on every particle system: it adds up the enter and
// exit lists each message carries (the lists are emptied after it), per system in the order the
// systems were first told.
struct ParticleTriggerTally
{
    int32_t instanceID = 0;
    size_t enters = 0;
    size_t exits = 0;
    size_t messages = 0;
};
std::vector<ParticleTriggerTally> g_ParticleTriggerTallies;

void TallyParticleTrigger(Object* receiver, int, MessageData&)
{
    const ParticleSystem& system = *static_cast<ParticleSystem*>(receiver);
    ParticleTriggerTally* tally = nullptr;
    for (ParticleTriggerTally& t : g_ParticleTriggerTallies)
        if (t.instanceID == system.GetInstanceID())
            tally = &t;
    if (tally == nullptr)
    {
        g_ParticleTriggerTallies.emplace_back();
        tally = &g_ParticleTriggerTallies.back();
        tally->instanceID = system.GetInstanceID();
    }
    tally->enters += system.GetParticles().triggerEnter.size();
    tally->exits += system.GetParticles().triggerExit.size();
    ++tally->messages;
}

void ListenToParticleTriggers()
{
    g_ParticleTriggerTallies.reserve(16);
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&ClassType::ParticleSystem, kParticleTriggerEvent, &TallyParticleTrigger, nullptr);
    handler.ResolveCallbacks();
}

// What the receiver heard ("final: particle trigger crossings <name>: enters <n>, exits <n>,
// messages <n>"), for every system it was told of.
void PrintParticleTriggerTallies()
{
    for (const ParticleTriggerTally& tally : g_ParticleTriggerTallies)
    {
        const Object* object = Object::IDToPointer(tally.instanceID);
        const GameObject* go = object != nullptr ? static_cast<const ParticleSystem*>(object)->GetGameObject() : nullptr;
        std::printf("final: particle trigger crossings %s: enters %zu, exits %zu, messages %zu\n", go != nullptr ? go->GetName() : "-",
            tally.enters, tally.exits, tally.messages);
    }
}

// Each particle system's simulation after the last frame ("final: particles <name>: <n> alive,
// cycle <t> s, loops <n>, gravity <y>"): what its update jobs emitted, moved and removed, and the
// vertical pull its main module gives each particle (the physics gravity times its modifier);
// then, with a shape, where it placed them ("final: particle shape <name>: type <n>, across <d>
// to <d> m").
void PrintParticleSimulation()
{
    dynamic_array<Object*> systems(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::ParticleSystem, systems, true);
    for (Object* object : systems)
    {
        const ParticleSystem& system = *static_cast<ParticleSystem*>(object);
        const GameObject* go = system.GetGameObject();
        const InitialModule& initial = system.GetModules().initial;
        const float gravity = initial.GetGravity().y * initial.gravityModifier.scalar;
        std::printf("final: particles %s: %zu alive, cycle %.3f s, loops %d, gravity %.3f\n", go != nullptr ? go->GetName() : "-",
            system.GetParticleCount(), system.GetState().cycleTime, system.GetState().loopCount, gravity == 0.0f ? 0.0f : gravity);
        // The whole state as one hash ("final: particle state <name>: <count> particles, start
        // lifetime <s>, lifetimes <s>-<s>, hash <xxh32>"): count, positions, velocities, ages,
        // colours and seeds in particle order, so that runs on different worker counts can be
        // compared bit for bit.
        const ParticleSystemParticles& p = system.GetParticles();
        {
            XXH32_state_t* state = XXH32_createState();
            XXH32_reset(state, 0);
            const size_t n = p.GetParticleCount();
            const uint64_t count = n;
            XXH32_update(state, &count, sizeof(count));
            for (int axis = 0; axis < 3; ++axis)
            {
                XXH32_update(state, p.position[axis].data(), n * sizeof(float));
                XXH32_update(state, p.velocity[axis].data(), n * sizeof(float));
            }
            XXH32_update(state, p.agePercent.data(), n * sizeof(float));
            XXH32_update(state, p.color.data(), n * sizeof(uint32_t));
            XXH32_update(state, p.randomSeed.data(), n * sizeof(uint32_t));
            // With it the main module's start lifetime now and the range of the particles' own.
            float shortest = INFINITY, longest = 0.0f;
            for (size_t i = 0; i < n; ++i)
            {
                const float lifetime = p.invStartLifetime[i] > 0.0f ? 1.0f / p.invStartLifetime[i] : 0.0f;
                shortest = std::min(shortest, lifetime);
                longest = std::max(longest, lifetime);
            }
            std::printf("final: particle state %s: %zu particles, start lifetime %.3f s, lifetimes %.3f-%.3f s, hash %08x\n",
                go != nullptr ? go->GetName() : "-", n, initial.startLifetime.scalar, n > 0 ? shortest : 0.0f, longest,
                static_cast<unsigned>(XXH32_digest(state)));
            XXH32_freeState(state);
        }
        // Where the shape placed them: the nearest and farthest particle across the emitter's
        // horizontal plane (simulation space).
        if (system.GetModules().shape.enabled && p.GetParticleCount() > 0)
        {
            float nearest = INFINITY, farthest = 0.0f;
            for (size_t i = 0; i < p.GetParticleCount(); ++i)
            {
                const float d = std::sqrt(p.position[0][i] * p.position[0][i] + p.position[2][i] * p.position[2][i]);
                nearest = std::min(nearest, d);
                farthest = std::max(farthest, d);
            }
            std::printf("final: particle shape %s: type %d, across %.3f to %.3f m\n", go != nullptr ? go->GetName() : "-",
                system.GetModules().shape.type, nearest, farthest);
        }
        // With a trigger module: the colliders its stored references stand for and how many
        // particles were inside them at the last test ("final: particle trigger <name>: 3D n, 2D
        // n, inside n").
        if (system.GetModules().trigger.enabled)
        {
            ParticleSystemUpdateData resolved(kMemTempAlloc);
            system.GetModules().trigger.ResolveColliders(resolved);
            size_t inside = 0;
            if (p.hasTriggerBits)
                for (size_t i = 0; i < p.GetParticleCount() && i < p.triggerWasInside.size(); ++i)
                    inside += p.triggerWasInside.test(i) ? 1 : 0;
            std::printf("final: particle trigger %s: 3D %zu, 2D %zu, inside %zu\n", go != nullptr ? go->GetName() : "-",
                resolved.triggerColliders.size(), resolved.triggerColliders2D.size(), inside);
        }
        // How the velocity over lifetime and limit velocity modules moved them: the range of
        // heights above the emitter and the fastest total speed (velocity + animated velocity)
        // of the particles that have lived through a step (those born at its end, of age 0, have
        // not been limited yet).
        const ParticleSystemModules& m = system.GetModules();
        if ((m.velocity.enabled || m.clampVelocity.enabled) && p.GetParticleCount() > 0)
        {
            float low = INFINITY, high = -INFINITY, fastest = 0.0f;
            for (size_t i = 0; i < p.GetParticleCount(); ++i)
            {
                low = std::min(low, p.position[1][i]);
                high = std::max(high, p.position[1][i]);
                if (!(p.agePercent[i] > 0.0f))
                    continue;
                float squared = 0.0f;
                for (int axis = 0; axis < 3; ++axis)
                {
                    const float v = p.velocity[axis][i] + p.animatedVelocity[axis][i];
                    squared += v * v;
                }
                fastest = std::max(fastest, std::sqrt(squared));
            }
            std::printf("final: particle motion %s: velocity %d limit %d, heights %.3f to %.3f m, fastest %.3f m/s\n",
                go != nullptr ? go->GetName() : "-", m.velocity.enabled ? 1 : 0, m.clampVelocity.enabled ? 1 : 0, low, high, fastest);
        }
    }
}

// Each particle system's looks after the last frame ("final: particle looks <name>: colour <0|1>
// size <0|1> noise <0|1>, oldest r g b a, sizes <low>-<high>"): which of the colour over lifetime,
// size over lifetime and noise modules are on, the oldest particle's colour as the renderer gets
// it (its stored colour times the lifetime gradient) and the range of the sizes the size pass wrote.
void PrintParticleLooks()
{
    dynamic_array<Object*> systems(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::ParticleSystem, systems, true);
    for (Object* object : systems)
    {
        const ParticleSystem& system = *static_cast<ParticleSystem*>(object);
        const ParticleSystemModules& m = system.GetModules();
        const ParticleSystemParticles& p = system.GetParticles();
        const size_t n = p.GetParticleCount();
        std::vector<ColorRGBA32> colors(n);
        size_t oldest = 0;
        float low = 0.0f, high = 0.0f;
        for (size_t i = 0; i < n; ++i)
        {
            colors[i].SetUInt32(p.color[i]);
            if (p.agePercent[i] > p.agePercent[oldest])
                oldest = i;
            const float size = p.hasSize ? p.size[0][i] : p.startSize[0][i];
            low = i == 0 ? size : std::min(low, size);
            high = i == 0 ? size : std::max(high, size);
        }
        if (m.color.enabled && n > 0)
            m.color.UpdateColors(p, colors.data());
        const ColorRGBA32 c = n > 0 ? colors[oldest] : ColorRGBA32();
        const GameObject* go = system.GetGameObject();
        std::printf("final: particle looks %s: colour %d size %d noise %d, oldest %d %d %d %d, sizes %.3f-%.3f\n", go != nullptr ? go->GetName() : "-",
            m.color.enabled ? 1 : 0, m.size.enabled ? 1 : 0, m.noise.enabled ? 1 : 0, c.r, c.g, c.b, c.a, low, high);
    }
}

// Each particle system's collisions and texture sheet after the last frame: with the collision
// module on, "final: particle collisions <name>: type <n>, events <e>, bodies <b>, highest <y> m"
// (the events of the last step, the bodies they hit and the highest particle in simulation space); with the
// texture-sheet module on, "final: particle sheet <name>: <x> x <y> tiles, frames of the oldest
// and newest <f> <f>" (their frame positions as the renderer's geometry gets them).
void PrintParticleCollisionsAndSheets()
{
    dynamic_array<Object*> systems(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::ParticleSystem, systems, true);
    for (Object* object : systems)
    {
        const ParticleSystem& system = *static_cast<ParticleSystem*>(object);
        const ParticleSystemModules& m = system.GetModules();
        const ParticleSystemParticles& p = system.GetParticles();
        const size_t n = p.GetParticleCount();
        const GameObject* go = system.GetGameObject();
        const char* name = go != nullptr ? go->GetName() : "-";
        size_t oldest = 0, newest = 0;
        float highest = -INFINITY;
        for (size_t i = 0; i < n; ++i)
        {
            if (p.agePercent[i] > p.agePercent[oldest])
                oldest = i;
            if (p.agePercent[i] < p.agePercent[newest])
                newest = i;
            highest = std::max(highest, p.position[1][i]);
        }
        if (m.collision.enabled)
        {
            // The events come sorted by body: count the distinct ones.
            size_t bodies = 0;
            for (size_t e = 0; e < p.collisionEvents.size(); ++e)
                if (e == 0 || p.collisionEvents[e].bodyInstanceID != p.collisionEvents[e - 1].bodyInstanceID)
                    ++bodies;
            std::printf("final: particle collisions %s: type %d, events %zu, bodies %zu, highest %.4f m\n", name, m.collision.type,
                p.collisionEvents.size(), bodies, n > 0 ? highest : 0.0f);
        }
        if (m.uv.NeedsFrames() && n > 0)
        {
            std::vector<float> frames((n + 3) / 4 * 4);
            m.uv.UpdateUVs(p, frames.data());
            std::printf("final: particle sheet %s: %d x %d tiles, frames of the oldest and newest %.4f %.4f\n", name, m.uv.tilesX, m.uv.tilesY,
                frames[oldest], frames[newest]);
        }
    }
}

// Each TextMesh's mesh after the last frame ("final: text mesh <name>: <n> characters, <v>
// vertices, <t> triangles, size w x h"): what its font and generator made of its text.
void PrintTextMeshes()
{
    dynamic_array<Object*> meshes(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::TextMesh, meshes, true);
    for (Object* object : meshes)
    {
        TextRenderingPrivate::TextMesh& text = *static_cast<TextRenderingPrivate::TextMesh*>(object);
        const GameObject* go = text.GetGameObject();
        const Mesh* mesh = text.GetMesh();
        const Utf16String units = Utf16String::FromUtf8(text.GetText().c_str(), kMemTempAlloc);
        const AABB& bounds = mesh->GetLocalAABB();
        std::printf("final: text mesh %s: %d characters, %u vertices, %u triangles, size %.3f x %.3f\n", go != nullptr ? go->GetName() : "-",
            units.length(), mesh->GetVertexCount(), mesh->GetTotalIndexCount() / 3, 2.0f * bounds.m_Extent.x, 2.0f * bounds.m_Extent.y);
    }
}

// Each mesh renderer's materials after the last frame as rendering reads them ("final: material
// <renderer>: <material> on <shader>, queue <n>, keywords "<names>", colour r g b a"; the colour is
// the runtime value of "_Color", "-" when the shader has none).
void PrintFinalMaterials()
{
    dynamic_array<Object*> renderers(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::MeshRenderer, renderers, true);
    const FastPropertyName colour = MakePropertyNameNow("_Color");
    for (Object* object : renderers)
    {
        const MeshRenderer& renderer = *static_cast<MeshRenderer*>(object);
        const GameObject* go = renderer.GetGameObject();
        for (int m = 0; m < renderer.GetMaterialCount(); ++m)
        {
            Material* material = dynamic_cast<Material*>(Object::IDToPointer(renderer.GetMaterial(m)));
            if (material == nullptr)
                continue;
            const Shader* shader = material->GetShader();
            char value[64] = "-";
            if (material->HasProperty(colour))
            {
                const ColorRGBAf c = material->GetColor(colour);
                std::snprintf(value, sizeof(value), "%.3g %.3g %.3g %.3g", double(c.r), double(c.g), double(c.b), double(c.a));
            }
            std::printf("final: material %s: %s on %s, queue %d, keywords \"%s\", colour %s\n", go != nullptr ? go->GetName() : "-", material->GetName(),
                shader != nullptr ? shader->GetName() : "-", material->GetActualRenderQueue(), material->GetShaderKeywords().c_str(), value);
        }
    }
}

// Each skinned mesh renderer skinned once more on the CPU after the last frame: the positions
// relative to its root show whether its bone matrices (from bone transforms, or from an
// animator's skeleton pose) followed the animation.
void PrintSkinnedMeshes()
{
    dynamic_array<Object*> renderers(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::SkinnedMeshRenderer, renderers, true);
    for (Object* object : renderers)
    {
        SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(object);
        const GameObject* go = renderer.GetGameObject();
        const char* name = go != nullptr ? go->GetName() : "-";
        const Mesh* mesh = renderer.GetMesh();
        SkinningData* data = renderer.PrepareSkin(SkinnedMeshRenderer::kSkinNoVertexBuffer | SkinnedMeshRenderer::kSkinToCPUVertices);
        if (data == nullptr || mesh == nullptr)
        {
            SkinningData::ReleaseIfNotNull(data);
            std::printf("final: skinned mesh %s: not skinned\n", name);
            continue;
        }
        DeformSkinnedMesh(*data);
        const int bones = data->GetBoneCount();
        const uint32_t stride = data->outputStride;
        const int32_t count = data->vertexCount;
        data->Release();
        const ChannelInfo& position = mesh->GetVertexData().GetChannel(kShaderChannelVertex);
        const dynamic_array<uint8_t>& skinned = renderer.GetCPUVertices();
        std::string text;
        char number[48];
        for (int32_t v = 0; v < count && size_t(v + 1) * stride <= skinned.size(); ++v)
        {
            float p[3];
            std::memcpy(p, skinned.data() + size_t(v) * stride + position.offset, sizeof(p));
            std::snprintf(number, sizeof(number), " %.6f %.6f %.6f", double(p[0]), double(p[1]), double(p[2]));
            text += number;
        }
        if (bones == 0)
            std::printf("final: skinned mesh %s: %d vertices, no bones:%s\n", name, count, text.c_str());
        else
            std::printf("final: skinned mesh %s: %d vertices, %d bones from %s:%s\n", name, count, bones,
                renderer.GetBones().empty() ? "the animator's skeleton" : "its bone transforms", text.c_str());
    }
}

// Each 2D custom render texture after the last frame, read back from the device: its size and
// the texels at its first zone's centre and at its corner (0, 0) ("final: custom texture <name>
// <w>x<h>: zone texel r g b a, corner texel r g b a"), which show its initialisation and its
// updates ran.
void PrintCustomTextures()
{
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::CustomRenderTexture, textures, true);
    std::sort(textures.begin(), textures.end(), [](Object* a, Object* b) { return std::strcmp(a->GetName(), b->GetName()) < 0; });
    GfxDevice* device = GetUncheckedGfxDevice();
    for (Object* object : textures)
    {
        CustomRenderTexture& texture = *static_cast<CustomRenderTexture*>(object);
        const int width = texture.GetWidth();
        const int height = texture.GetHeight();
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
        bool read = false;
        if (device != nullptr && texture.IsCreated() && texture.GetDimension() == kTexDim2D)
        {
            RenderTexture* previous = RenderTexture::GetActive();
            if (RenderTexture::SetActive(&texture))
            {
                ImageRef image(width, height, width * 4, kTexFormatRGBA32, pixels.data());
                read = device->ReadbackImage(image, RectInt{0, 0, width, height}, 0, 0);
            }
            RenderTexture::SetActive(previous);
        }
        if (!read)
        {
            std::printf("final: custom texture %s %dx%d: not read back\n", texture.GetName(), width, height);
            continue;
        }
        int zx = width / 2, zy = height / 2;
        if (!texture.GetUpdateZones().empty())
        {
            const CustomRenderTextureUpdateZone& zone = texture.GetUpdateZones()[0];
            const bool pixelSpace = texture.m_UpdateZoneSpace == 1;
            const float x = pixelSpace ? zone.centerX : zone.centerX * static_cast<float>(width);
            const float y = pixelSpace ? zone.centerY : zone.centerY * static_cast<float>(height);
            zx = std::isfinite(x) ? std::clamp(static_cast<int>(x), 0, width - 1) : 0;
            zy = std::isfinite(y) ? std::clamp(static_cast<int>(y), 0, height - 1) : 0;
        }
        const uint8_t* z = &pixels[(static_cast<size_t>(zy) * static_cast<size_t>(width) + static_cast<size_t>(zx)) * 4];
        const uint8_t* c = pixels.data();
        std::printf("final: custom texture %s %dx%d: zone texel %d %d %d %d, corner texel %d %d %d %d\n", texture.GetName(), width, height, z[0], z[1],
            z[2], z[3], c[0], c[1], c[2], c[3]);
    }
}

// Each 3D collider's world box as the physics module reports it ("collider: <name> <class>
// center: x y z extents: x y z"; a zero box at its transform while it has no shape).
void PrintColliderBounds(GameObject& gameObject)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        Vector3f center;
        Vector3f extents;
        if (component == nullptr || !component->IsDerivedFrom(&ClassType::Collider) || !physics->GetColliderBounds(*component, center, extents))
            continue;
        std::printf("collider: %s %s center: %.9g %.9g %.9g extents: %.9g %.9g %.9g\n", gameObject.GetName(), component->GetType()->className,
            center.x, center.y, center.z, extents.x, extents.y, extents.z);
    }
}

// Each mesh renderer's mesh and materials ("renderer: <name> mesh: <mesh> vertices: n materials:
// <material> (<shader>, supported|unsupported), ..."; "-" for none).
void PrintMeshRenderers(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->IsDerivedFrom(&ClassType::MeshRenderer))
            continue;
        const MeshRenderer& renderer = *static_cast<MeshRenderer*>(component);
        const Mesh* mesh = renderer.GetCachedMesh();
        std::string materials;
        for (int m = 0; m < renderer.GetMaterialCount(); ++m)
        {
            const Material* material = dynamic_cast<Material*>(Object::IDToPointer(renderer.GetMaterial(m)));
            const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
            materials += std::string(m == 0 ? "" : ", ") + (material != nullptr ? material->GetName() : "-");
            if (material != nullptr)
                materials += std::string(" (") + (shader != nullptr ? shader->GetName() : "-") +
                    (shader != nullptr && shader->IsSupported() ? ", supported)" : ", unsupported)");
        }
        std::printf("renderer: %s mesh: %s vertices: %u materials: %s\n", gameObject.GetName(), mesh != nullptr ? mesh->GetName() : "-",
            mesh != nullptr ? mesh->GetVertexCount() : 0u, materials.empty() ? "-" : materials.c_str());
    }
}

// Each sprite renderer's sprite, texture and material ("sprite renderer: <name> sprite: <sprite>
// <w> x <h> px at <ppu> px/unit texture: <texture> vertices: n material: <material> (<shader>,
// supported|unsupported) colour: r g b a flip: x y"; "-" for none).
void PrintSpriteRenderers(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->IsDerivedFrom(&ClassType::SpriteRenderer))
            continue;
        const SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(component);
        const Sprite* sprite = renderer.GetCachedSprite();
        const Texture* texture = sprite != nullptr ? sprite->GetRenderData().GetUsableTexture() : nullptr;
        const SharedMeshData* mesh = sprite != nullptr ? sprite->GetRenderData().GetSharedMeshData() : nullptr;
        const Material* material = renderer.GetMaterialCount() > 0 ? dynamic_cast<Material*>(Object::IDToPointer(renderer.GetMaterial(0))) : nullptr;
        const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
        const Rectf rect = sprite != nullptr ? sprite->GetRect() : Rectf{0.0f, 0.0f, 0.0f, 0.0f};
        const ColorRGBAf& colour = renderer.GetColor();
        std::printf("sprite renderer: %s sprite: %s %g x %g px at %g px/unit texture: %s vertices: %u material: %s (%s, %s) colour: %g %g %g %g "
                    "flip: %d %d\n",
            gameObject.GetName(), sprite != nullptr ? sprite->GetName() : "-", rect.width, rect.height, sprite != nullptr ? sprite->GetPixelsToUnits() : 0.0f,
            texture != nullptr ? texture->GetName() : "-", mesh != nullptr ? mesh->GetVertexCount() : 0u, material != nullptr ? material->GetName() : "-",
            shader != nullptr ? shader->GetName() : "-", shader != nullptr && shader->IsSupported() ? "supported" : "unsupported", colour.r, colour.g,
            colour.b, colour.a, renderer.GetFlipX() ? 1 : 0, renderer.GetFlipY() ? 1 : 0);
    }
}

// Each particle system's play state ("particles: <name> playing: 0|1 looping: 0|1 duration: s
// max: n particles: n managed: 0|1", managed when the particle manager updates it).
void PrintParticleSystems(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->IsDerivedFrom(&ClassType::ParticleSystem))
            continue;
        const ParticleSystem& system = *static_cast<ParticleSystem*>(component);
        const ParticleSystemMainSettings& settings = system.GetMainSettings();
        std::printf("particles: %s playing: %d looping: %d duration: %g max: %d particles: %zu managed: %d\n", gameObject.GetName(),
            system.IsPlaying() ? 1 : 0, settings.looping ? 1 : 0, settings.lengthInSec, system.GetModules().initial.GetMaxNumParticles(),
            system.GetParticleCount(), system.GetManagerIndex() >= 0 ? 1 : 0);
    }
}

// The device the frames went to.
// The audio kit calls of a run with --audio-capture: the no-sound output the audio manager asks
// for becomes the kit's offline output, written to the capture file, so that the mix follows the
// virtual clock (PumpCapturedAudio) instead of real time. Every other call goes to the kit as it is.
class CaptureAudioKit final : public AudioKitCalls
{
public:
    std::string path;
    AudioKitResult setOutput(AudioKitSystem* self, AudioKitOutputType output) override
    {
        if (output != AUDIOKIT_OUTPUTTYPE_NOSOUND)
            return self->setOutput(output);
        const AudioKitResult result = self->setOutput(AUDIOKIT_OUTPUTTYPE_OFFLINE);
        return result != AUDIOKIT_OK ? result : self->setCaptureWavFile(path.c_str());
    }
};
CaptureAudioKit g_CaptureKit;
uint64_t g_PumpedAudioBlocks = 0;

// Restarts the audio manager's kit on the offline output writing to path; false when the project
// has no audio (disabled or not started) or the file was not opened.
bool CaptureAudio(const std::string& path)
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (manager == nullptr || manager->GetAudioKitSystem() == nullptr)
        return false;
    g_CaptureKit.path = path;
    manager->SetKit(&g_CaptureKit);
    manager->ReloadSoundSystem(false);
    struct stat info{};
    return manager->GetAudioKitSystem() != nullptr && stat(path.c_str(), &info) == 0;
}

// Mixes the blocks that fall inside the virtual clock's seconds so far. The frames kept for the
// capture buffer are let go at once (the file has them), so a long run's memory stays flat.
void PumpCapturedAudio(double seconds)
{
    AudioManager* manager = GetAudioManagerIfExists();
    IAudio* audio = GetIAudio();
    AudioKitSystem* system = manager != nullptr ? manager->GetAudioKitSystem() : nullptr;
    if (system == nullptr || audio == nullptr || audio->GetDSPBufferSize() <= 0)
        return;
    const uint64_t due = static_cast<uint64_t>(seconds * audio->GetOutputSampleRate() / audio->GetDSPBufferSize());
    if (due <= g_PumpedAudioBlocks)
        return;
    system->pump(static_cast<unsigned int>(due - g_PumpedAudioBlocks));
    system->clearCaptureBuffer();
    g_PumpedAudioBlocks = due;
}

std::string DescribeDevice()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return "none";
    return "renderer " + std::to_string(device->GetRenderer());
}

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
        // Engine-made objects hidden from the hierarchy (the renderers' identity transform) are
        // no part of the scene.
        if ((gameObject.GetHideFlags() & kHideInHierarchyFlag) != 0)
            continue;
        ++summary.objects;
        const std::string components = DescribeComponents(gameObject, summary.scripts);
        if (!print)
            continue;
        Transform* transform = static_cast<Transform*>(gameObject.QueryComponentByType(ClassType::Transform));
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        const Vector3f position = transform != nullptr ? transform->GetLocalPosition() : Vector3f(0.0f, 0.0f, 0.0f);
        std::printf("object: %s parent: %s position: %g %g %g components: %s\n", gameObject.GetName(),
            parent != nullptr && parent->GetGameObject() != nullptr ? parent->GetGameObject()->GetName() : "-", position.x, position.y, position.z,
            components.c_str());
        PrintColliderBounds(gameObject);
        PrintMeshRenderers(gameObject);
        PrintSpriteRenderers(gameObject);
        PrintParticleSystems(gameObject);
    }
    if (print)
    {
        // The built-in shaders the engine finds by name through the shader name map.
        for (const char* name : {"Standard", "Hidden/BlitCopy", "Hidden/Internal-StencilWrite"})
        {
            ScriptMapper* mapper = GetScriptMapper();
            const Shader* shader = mapper != nullptr ? mapper->FindShader(name) : nullptr;
            std::printf("shader: %s %s\n", name, shader == nullptr ? "not found" : shader->IsSupported() ? "found, supported" : "found, unsupported");
        }
        // The clip assets the scene brought, by name: their time range and float curve count.
        dynamic_array<Object*> clips(kMemTempAlloc);
        Object::FindObjectsOfType(&ClassType::AnimationClip, clips, true);
        std::sort(clips.begin(), clips.end(), [](Object* a, Object* b) { return std::strcmp(a->GetName(), b->GetName()) < 0; });
        for (Object* object : clips)
        {
            AnimationClip& clip = *static_cast<AnimationClip*>(object);
            const std::pair<float, float> range = clip.GetRange();
            std::printf("clip: %s range: %g %g curves: %d\n", clip.GetName(), range.first, range.second,
                static_cast<int>(clip.GetFloatCurves().size()));
        }
        // The avatars: their skeleton's node count, whether they are humanoid, the root-motion
        // bone and how many names they keep; with the root's child named in node 1.
        dynamic_array<Object*> avatars(kMemTempAlloc);
        Object::FindObjectsOfType(&ClassType::Avatar, avatars, true);
        std::sort(avatars.begin(), avatars.end(), [](Object* a, Object* b) { return std::strcmp(a->GetName(), b->GetName()) < 0; });
        for (Object* object : avatars)
        {
            const Avatar& avatar = *static_cast<Avatar*>(object);
            const quorrel::AvatarConstant* constant = avatar.GetAvatarConstant();
            const quorrel::Skeleton* skeleton = constant != nullptr ? constant->m_AvatarSkeleton.Get() : nullptr;
            const UInt32 nodes = skeleton != nullptr ? skeleton->m_NodeCount : 0;
            std::printf("avatar: %s nodes: %u human: %s root-motion bone: %d names: %d first child: %s\n", avatar.GetName(), nodes,
                avatar.IsHuman() ? "yes" : "no", constant != nullptr ? constant->m_RootMotionBoneIndex : -1, static_cast<int>(avatar.GetNameTable().size()),
                nodes > 1 ? avatar.NameFromHash(skeleton->m_ID[1]) : "-");
        }
        // The animator controllers: their layers, state machines and states, the parameters,
        // the clips with how many resolved, whether their animation set was built, and the names
        // they keep, in hash order.
        dynamic_array<Object*> controllers(kMemTempAlloc);
        Object::FindObjectsOfType(&ClassType::AnimatorController, controllers, true);
        std::sort(controllers.begin(), controllers.end(), [](Object* a, Object* b) { return std::strcmp(a->GetName(), b->GetName()) < 0; });
        for (Object* object : controllers)
        {
            AnimatorController& controller = *static_cast<AnimatorController*>(object);
            const quorrel::ControllerConstant* constant = controller.GetControllerConstant(1);
            UInt32 states = 0;
            for (UInt32 m = 0; constant != nullptr && m < constant->m_StateMachineCount; ++m)
                states += constant->m_StateMachineArray[m]->m_StateConstantCount;
            int resolved = 0;
            for (const PPtr<AnimationClip>& clip : controller.GetClipReferences())
                resolved += clip.Dereference() != nullptr ? 1 : 0;
            std::string names;
            for (const auto& entry : controller.GetNameTable())
                names += (names.empty() ? "" : " ") + std::string(entry.second.c_str());
            std::printf("controller: %s layers: %u state machines: %u states: %u parameters: %u clips: %d resolved: %d set: %s names: %s\n",
                controller.GetName(), constant != nullptr ? constant->m_LayerCount : 0, constant != nullptr ? constant->m_StateMachineCount : 0, states,
                constant != nullptr && !constant->m_Values.IsNull() ? constant->m_Values->m_ValueCount : 0, static_cast<int>(controller.GetClipReferences().size()),
                resolved, controller.GetAnimationSet() != nullptr ? "yes" : "no", names.c_str());
        }
    }
    return summary;
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder that is there or was made (its parent must be there).
bool MakeFolder(const std::string& path)
{
    return IsFolder(path) || (mkdir(path.c_str(), 0755) == 0 && IsFolder(path));
}

int OptionError(const std::string& problem)
{
    std::fprintf(stderr, "OndrelHeadlessRun: %s\n%s", problem.c_str(), HeadlessUsage().c_str());
    return 2;
}
// The platform's cloud key-value store, simulated: the account "player" in the cloud folder, with
// this device's copy of it in the user's library folder, so that the store reports at start what
// other devices changed since this one last ran; the reports reach the game's callback object
// through the native message queue, delivered on the main thread.
void OpenCloudStore(const std::string& cloudFolder)
{
    const std::string library = PlatformGetUserLibraryFolder();
    CloudKeyValueStore::SetMessageSink(&SendMessageFromNative, Brelloq::CloudSaveBridge::CallbackObjectName().ToUtf8().c_str());
    const std::string folder = !cloudFolder.empty() ? cloudFolder : library.empty() ? std::string() : library + "/CloudKeyValueStore/accounts";
    if (folder.empty() || !CloudKeyValueStoreOpen(folder.c_str(), "player"))
        return; // no store, as on a device without a cloud account
    if (!library.empty())
        CloudKeyValueStore::SynchronizeDevice(library + "/CloudKeyValueStore/player.seen.json");
}
} // namespace

int main(int argc, char** argv)
{
    // Fixed heap thresholds: blocks of 128 KiB and more get pages of their own and go back to the
    // system when freed, and a free top of the heap is given back. Left to adjust themselves, the
    // thresholds rise after the first large block is freed, and from then on the GL library's
    // one-megabyte upload buffer, recycled every few minutes of play, takes a fresh stretch of the
    // heap each time while small blocks settle in the hole it left: the resident set steps up a
    // megabyte at a time with nothing leaked.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    HeadlessOptions options;
    std::string error;
    if (!ParseHeadlessOptions(std::vector<std::string>(argv + 1, argv + argc), options, error))
        return OptionError(error);
    if (options.help)
    {
        std::fputs(HeadlessUsage().c_str(), stdout);
        return 0;
    }
    g_Trace = options.trace;
    if (!options.home.empty())
    {
        // As the shell's --home: the player's three folders under one, so that runs naming the
        // same folder share their preferences and saved progress.
        const std::string& home = options.home;
        if (!MakeFolder(home) || !MakeFolder(home + "/Documents") || !MakeFolder(home + "/Library") || !MakeFolder(home + "/Library/Caches"))
            return OptionError("cannot make the folders under --home \"" + home + "\"");
        PlatformSetUserDocumentsFolder((home + "/Documents").c_str());
        PlatformSetUserLibraryFolder((home + "/Library").c_str());
        PlatformSetUserCachesFolder((home + "/Library/Caches").c_str());
    }
    if (!options.eventsFile.empty())
    {
        std::vector<std::string> errors;
        // A script that cannot be read is an option error; its lines that cannot be used are
        // reported and skipped, as the shell does.
        if (!HeadlessTouches::Load(options.eventsFile, errors))
            return OptionError(errors.empty() ? options.eventsFile + ": cannot be read" : errors.back());
        for (const std::string& line : errors)
            std::fprintf(stderr, "OndrelHeadlessRun: %s\n", line.c_str());
    }
    if (!options.audioCapture.empty())
    {
        // The capture file is made now, so that a path that cannot be written is an option error
        // before anything of the engine starts; the audio kit writes it again from the start.
        FILE* file = std::fopen(options.audioCapture.c_str(), "wb");
        if (file == nullptr)
            return OptionError(options.audioCapture + ": cannot be written");
        std::fclose(file);
    }
    if (!options.deviceProfile.empty())
    {
        DeviceProfile profile = DeviceProfile::Defaults();
        std::vector<std::string> errors;
        const bool read = LoadDeviceProfile(options.deviceProfile.c_str(), profile, errors);
        for (const std::string& line : errors)
            std::fprintf(stderr, "OndrelHeadlessRun: %s\n", line.c_str());
        if (!read)
            return 2;
        SetDeviceProfile(profile);
    }
    std::string bundle = options.bundle;
    if (!IsFolder(bundle))
    {
        std::fprintf(stderr, "   the bundle folder %s does not exist\n", bundle.c_str());
        return 1;
    }
    if (!IsFolder(bundle + "/Data"))
    {
        std::fprintf(stderr, "   the data folder %s/Data does not exist\n", bundle.c_str());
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
    shell.NotifyGfxInited = &HeadlessGfxInited;
    shell.NotifyPresent = &HeadlessPresent;
    shell.GetDisplaySystemSize = &HeadlessDisplaySize;
    shell.GetDisplayRenderingSize = &HeadlessDisplaySize;
    shell.RefreshAutorotationOrientations = &HeadlessNothing;
    shell.StartMotionSensors = &HeadlessStartMotionSensors;
    shell.IsGyroAvailable = &HeadlessGyroAvailable;
    shell.StopGyroUpdates = &HeadlessNothing;
    shell.UpdateMotionSensors = &HeadlessNothing;
    shell.UpdateGameControllers = &HeadlessNothing;
    // Web requests (and the online services) connect through the shell's own connections, and
    // the on-screen keyboard is the shell's (typed into by the event script).
    InstallWWWConnectionShellEntries(shell);
    InstallKeyboardShellEntries(shell);
    SetShellInterface(shell);
    if (options.frameDumpEvery > 0)
        SetEAGLFrameDump(static_cast<int>(options.frameDumpEvery), options.frameDumpFolder);

    std::vector<char*> engineArguments{argv[0]};
    for (std::string& argument : options.engineArguments)
        engineArguments.push_back(argument.data());
    const int engineArgc = static_cast<int>(engineArguments.size());
    engineArguments.push_back(nullptr);

    if (g_Trace)
        RegisterTraceListeners();
    const double start = HeadlessMilliseconds();
    // The device is made on the EGL display; loading the driver behind it overlaps the engine's
    // start-up up to the device's creation instead of adding to it.
    if (std::find(options.engineArguments.begin(), options.engineArguments.end(), "-nographics") == options.engineArguments.end())
        BeginEGLDisplayInitialization(nullptr);
    PlayerEngineEntryPoints& engine = GetPlayerEngineEntryPoints();
    if (!options.realtime)
        engine.SetGameClock(&VirtualClock);
    const double refresh = 1.0 / static_cast<double>(options.framesPerSecond);
    engine.InitStartupTime();
    Trace("InitRuntime");
    engine.InitRuntime(engineArgc, engineArguments.data());
    if (g_Trace)
        Trace(Scripting::IsMainThreadForScripting() ? "main thread recorded for scripting" : "no main thread for scripting");
    Trace("InitEngineNoGraphics");
    engine.InitEngineNoGraphics(bundle.c_str());
    if (!options.scene.empty())
    {
        // The build settings came with the engine's managers: a scene they do not hold ends the
        // run before anything of a scene is loaded.
        if (!PlayerHasScene(options.scene.c_str()))
        {
            std::fprintf(stderr, "   the data folder holds no scene \"%s\"\n", options.scene.c_str());
            engine.CleanupEngine();
            return 1;
        }
        SetPlayerFirstSceneName(options.scene.c_str());
    }
    Trace("InitEngineGraphics");
    engine.InitEngineGraphics();
    ListenToParticleTriggers();
    OpenCloudStore(options.cloudFolder);
    if (!options.audioCapture.empty() && !CaptureAudio(options.audioCapture))
    {
        std::fprintf(stderr, "   the run's audio cannot be captured to %s\n", options.audioCapture.c_str());
        engine.CleanupEngine();
        return 1;
    }
    Trace("LoadFirstScene");
    engine.LoadFirstScene();
    if (g_Trace)
    {
        GfxDevice* device = GetGfxDevice();
        Trace(device != nullptr && device->GetFrameStats().IsTimingActive() ? "frame statistics started" : "no frame statistics");
    }
    engine.SetPlayerFocus(true);
    StartTraceProbes();
    const double startup = HeadlessMilliseconds() - start;

    SceneSummary summary;
    bool summarized = false;
    int64_t ran = 0;
    if (!options.eventsFile.empty())
    {
        // The screen is chosen when graphics start; without them (-nographics), the profile's.
        const DeviceProfile& profile = GetDeviceProfile();
        HeadlessTouches::OpenWindow(g_ScreenWidth > 0 ? g_ScreenWidth : profile.screenWidth, g_ScreenHeight > 0 ? g_ScreenHeight : profile.screenHeight);
    }
    const double loopStart = HeadlessMilliseconds();
    for (int64_t frame = 0; frame < options.frames && !g_QuitRequested && !g_StopRequested; ++frame)
    {
        g_Frame = static_cast<long>(frame + 1);
        g_VirtualSeconds += refresh; // the display link's tick
        engine.UpdateInputForFrame();
        // As the shell does: frames are drawn and presented in batch mode too.
        engine.PlayerLoopStep(false);
        engine.DeliverDeferredUIRequests();
        if (!IsEngineCleanedUp())
            WaitForLoadingThreadRead();
        if (!options.audioCapture.empty() && !IsEngineCleanedUp())
            PumpCapturedAudio(g_VirtualSeconds);
        ++ran;
        if (!options.printCamera.empty() && !IsEngineCleanedUp())
            PrintCamera(options.printCamera);
        HeadlessTouches::AfterFrame(g_Frame, g_VirtualSeconds);
        if (frame == 0 && !IsEngineCleanedUp())
        {
            summary = SummarizeActiveScene(options.printScene);
            summarized = true;
        }
    }
    const double loopTime = HeadlessMilliseconds() - loopStart;
    HeadlessTouches::CloseWindow();
    if (!summarized && !IsEngineCleanedUp())
        summary = SummarizeActiveScene(options.printScene); // no frame ran: the loaded scene
    if (options.printScene && !IsEngineCleanedUp())
    {
        if (TimeManager* time = GetTimeManager())
            std::printf("time: %.6f\n", time->GetCurTime());
        PrintFinalPoses();
        PrintCameraLights();
        // The audio output the run played through: its rate, block length, and whether its
        // clock moved (it counts mixed frames from the start, on its own thread).
        if (IAudio* audio = GetIAudio())
            std::printf("final: audio output %d Hz, %d-frame blocks, clock %s\n", audio->GetOutputSampleRate(), audio->GetDSPBufferSize(),
                audio->GetDSPClock() > 0 ? "advanced" : "stopped");
        PrintAudioClips();
        PrintAudioListener();
        PrintAudioSources();
        PrintParticleSimulation();
        PrintParticleTriggerTallies();
        PrintParticleLooks();
        PrintParticleCollisionsAndSheets();
        PrintTextMeshes();
        PrintOnlineServicesSettings();
        PrintFinalMaterials();
        PrintSkinnedMeshes();
        PrintCustomTextures();
        // Out before the clean-up starts: a reader of a pipe (the start-up benchmark) learns here
        // that the frames are done.
        std::fflush(stdout);
    }
    const std::string deviceName = DescribeDevice();
    char hash[24] = "none";
    uint64_t value = 0;
    if (!IsEngineCleanedUp() && g_Display.HashLastFrame(value))
        std::snprintf(hash, sizeof(hash), "%016llx", static_cast<unsigned long long>(value));
    if (!IsEngineCleanedUp())
        StopTraceProbes();
    g_Display.Destroy();
    Trace("CleanupEngine");
    engine.CleanupEngine();
    if (g_Trace)
        Trace(GetDelayedCallClock() == nullptr ? "game clocks released" : "game clocks still set");
    // The termination after a quit from inside a frame asks again; a frame after it runs nothing.
    engine.CleanupEngine();
    engine.PlayerLoopStep(false);
    CloudKeyValueStoreClose();
    std::printf("frames: %lld, scene: %s, objects: %d, scripts: %d, device: %s, start-up: %.1f ms, mean frame: %.3f ms, frame hash: %s\n",
        static_cast<long long>(ran), summary.name.c_str(), summary.objects, summary.scripts, deviceName.c_str(), startup,
        ran > 0 ? loopTime / static_cast<double>(ran) : 0.0, hash);
    return 0;
}
