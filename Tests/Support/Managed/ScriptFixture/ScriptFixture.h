// Script classes of the test assembly "ScriptFixture.dll" for the script-component tests: every
// lifecycle method, coroutines of each wait kind, message methods, bad signatures and classes that
// cannot back a component. Each records what runs through the test internal call
// "ScriptFixture.Recorder::Record" (as "Class.Method"), which the script harness answers.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Coroutines.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Playables/PlayableHandle.h"
#include "Managed/OndrelEngine/CoreModule/Rendering/RenderPipelineManager.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace ScriptFixture
{
inline constexpr const char* kAssembly = "ScriptFixture.dll";

using EnumeratorRef = mr::Ref<System::Collections::IEnumerator>;

// Records "<tag>" through the internal call.
void Record(const char* tag);

// What Waiter's Start yields.
enum class WaitKind : int
{
    Null,
    Seconds,
    FixedUpdate,
    EndOfFrame,
    Nested,
    Unknown,
    NaNSeconds,
    ThrowAfterYield,
    OwnHandleless, // yields a nested enumerator that throws at once
    Deep,          // nests Deep(depth) enumerators within one step
    Handle,         // the handle of a coroutine it started, which waits a frame
    FinishedHandle, // after two frames, the handle of a coroutine that ended meanwhile
    SecondWaiter,   // a handle another coroutine already waits for
    OwnHandle,      // starts a coroutine that then yields its own handle; Start waits a frame
};
inline WaitKind g_WaitKind = WaitKind::Null;
// The step Thrower throws in: "ctor", "Awake" or "Update".
inline const char* g_ThrowIn = "";
// Called by Lifecycle's Update after it has recorded, when set.
inline void (*g_LifecycleUpdateHook)(mr::Object* self) = nullptr;
// Called by Settings' Awake after it has recorded, when set.
inline void (*g_SettingsAwakeHook)(mr::Object* self) = nullptr;

class Lifecycle : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Lifecycle, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void Awake();
    void OnEnable();
    void Start();
    void FixedUpdate();
    void Update();
    void LateUpdate();
    void OnDisable();
    void OnDestroy();
};

// The same methods, inherited: a second class for a second execution order.
class LifecycleOther : public Lifecycle
{
    MR_CLASS(LifecycleOther, Lifecycle)
public:
    void ctor() { Base::ctor(); }
};

class OnlyStart : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(OnlyStart, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void Start();
};

// Main runs first, then Start as a coroutine (resumed the next frame).
class EnumeratorStart : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(EnumeratorStart, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void Main();
    EnumeratorRef Start();
};

// Throws in the step named by s_ThrowIn ("Awake", "Update", "ctor").
class Thrower : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Thrower, OndrelEngine::MonoBehaviour)
public:
    int32_t constructed;
    void ctor();
    void Awake();
    void OnEnable();
    void Update();
};

// Start yields the object the test picked (s_Yield): null, seconds, fixed update, end of frame,
// a nested enumerator, an unknown object, NaN seconds; then records and ends.
class Waiter : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Waiter, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    EnumeratorRef Start();
    EnumeratorRef Inner();
    EnumeratorRef Throwing();
    EnumeratorRef Loop();
    EnumeratorRef Deep(int32_t depth);
    mr::Ref<OndrelEngine::Coroutine> selfWaiting; // the handle the OwnHandle coroutine yields
};

// Message methods with arguments, and by-name targets with each parameter kind.
class Messages : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Messages, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void OnApplicationPause(bool paused);
    void OnJointBreak(float force);
    void OnAnimatorIK(int32_t layer);
    void OnApplicationQuit();
    void OnParticleCollision(mr::Ref<mr::Object> other);
    void TakeInt(int32_t value);
    void TakeFloat(float value);
    void TakeDouble(double value);
    void TakeString(mr::String value);
    void TakeTwo(int32_t a, int32_t b);
};

// Every kind of bad method the cache reports.
class BadSignatures : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(BadSignatures, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void Update(int32_t value);
    EnumeratorRef LateUpdate();
    EnumeratorRef Start();
    void OnApplicationPause(bool a, bool b);
    void OnApplicationQuit(int32_t value);
    void OnTriggerEnter(int32_t value);
    void OnApplicationFocus(mr::Ref<mr::Object> anything);
    void OnAudioFilterRead(int32_t a);
    static void Awake();
};

// A base and a derived class overriding one method.
class BaseScript : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(BaseScript, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void Update();
    void LateUpdate();
};
class DerivedScript : public BaseScript
{
    MR_CLASS(DerivedScript, BaseScript)
public:
    void ctor() { Base::ctor(); }
    void Update();
};

class AbstractScript : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(AbstractScript, OndrelEngine::MonoBehaviour)
};

class PlainClass : public mr::Object
{
    MR_CLASS(PlainClass, mr::Object)
};

class Settings : public OndrelEngine::ScriptableObject
{
    MR_CLASS(Settings, OndrelEngine::ScriptableObject)
public:
    void ctor() { Base::ctor(); }
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
};
// A state's information as a state-machine behaviour declares it (its first word, the state).
struct StateInfo
{
    int32_t state;
    float normalizedTime;
};

// A state-machine behaviour: OnStateEnter takes the controller playable as well, OnStateExit
// does not; both record "StateBehaviour.<method> <state> <layer>[ <playable version>]" and
// throw when the state is 666.
class StateBehaviour : public OndrelEngine::ScriptableObject
{
    MR_CLASS(StateBehaviour, OndrelEngine::ScriptableObject)
public:
    void ctor() { Base::ctor(); }
    void OnStateEnter(mr::Ref<mr::Object> animator, StateInfo info, int32_t layer, OndrelEngine::Playables::Playable controller);
    void OnStateExit(mr::Ref<mr::Object> animator, StateInfo info, int32_t layer);
};

// OnGUI and OnAudioFilterRead, for the GUI and audio modules' fakes.
class GuiAndAudio : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(GuiAndAudio, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void Start() { Record("GuiAndAudio.Start"); }
    void OnGUI() { Record("GuiAndAudio.OnGUI"); }
    void OnAudioFilterRead(mr::Array<float> data, int32_t channels) {}
};

// Stand-ins for the core module's image-effect attribute classes: tests install them in the core
// class cache for as long as they need them.
class EffectOpaque : public System::Attribute
{
    MR_CLASS(EffectOpaque, System::Attribute)
};
class EffectAfterScale : public System::Attribute
{
    MR_CLASS(EffectAfterScale, System::Attribute)
};
class EffectTransformsToLDR : public System::Attribute
{
    MR_CLASS(EffectTransformsToLDR, System::Attribute)
};

// OnRenderObject and OnRenderImage, for the renderer scene's list and the camera's image filters.
// Runs after each RenderHooks.OnRenderObject is recorded, while set (tests edit the render
// manager's list from inside a pass with it).
inline void (*g_AfterRenderObject)() = nullptr;

class RenderHooks : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(RenderHooks, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void Start() { Record("RenderHooks.Start"); }
    void OnRenderObject()
    {
        Record("RenderHooks.OnRenderObject");
        if (g_AfterRenderObject != nullptr)
            g_AfterRenderObject();
    }
    void OnRenderImage(mr::Ref<mr::Object> source, mr::Ref<mr::Object> destination)
    {
        Record(source || destination ? "RenderHooks.OnRenderImage(textures)" : "RenderHooks.OnRenderImage(null)");
    }
};
// Runs inside each CameraRenderMessages.OnPreRender, after it is recorded, while set (tests
// render, break or destroy the camera from inside its own render with it).
inline void (*g_OnPreRender)() = nullptr;

class CameraRenderMessages : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(CameraRenderMessages, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void OnPreRender()
    {
        Record("CameraRenderMessages.OnPreRender");
        if (g_OnPreRender != nullptr)
            g_OnPreRender();
    }
    void OnPostRender() { Record("CameraRenderMessages.OnPostRender"); }
};
// OnRenderImage marked opaque and transforming to LDR; marked after scale; marked both ways.
class OpaqueLDREffect : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(OpaqueLDREffect, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void OnRenderImage(mr::Ref<mr::Object> source, mr::Ref<mr::Object> destination) {}
};
class AfterScaleEffect : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(AfterScaleEffect, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void OnRenderImage(mr::Ref<mr::Object> source, mr::Ref<mr::Object> destination) {}
};
class OpaqueAndAfterScaleEffect : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(OpaqueAndAfterScaleEffect, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void OnRenderImage(mr::Ref<mr::Object> source, mr::Ref<mr::Object> destination) {}
};

// The benchmarks' script: the same small work per Update and per message.
class BenchCounter : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(BenchCounter, OndrelEngine::MonoBehaviour)
public:
    int32_t count;
    void ctor() { Base::ctor(); }
    void Update() { ++count; }
    void OnApplicationQuit() { ++count; }
};

// A script pipeline asset (a scriptable object). Its pipeline records "Pipeline.Render" with the
// camera count and whether a render context came along, and throws while g_PipelineThrows is
// set; each default-material getter records its name and answers null, except that
// GetDefaultMaterial throws while g_PipelineDefaultMaterialAnswer is 1 and answers an object of
// another class while it is 2. DerivedPipelineAsset inherits every getter.
inline bool g_PipelineThrows = false;
inline int g_PipelineDefaultMaterialAnswer = 0;
class RecordingPipeline : public mr::Object, public OndrelEngine::Experimental::Rendering::IRenderPipeline
{
    MR_CLASS(RecordingPipeline, mr::Object)
public:
    void ctor() { Base::ctor(); }
    bool get_disposed() override { return false; }
    void Render(OndrelEngine::Experimental::Rendering::RenderLoopContext context, OndrelEngine::Experimental::Rendering::CameraArray cameras) override;
};
class PipelineAsset : public OndrelEngine::ScriptableObject, public OndrelEngine::Experimental::Rendering::IRenderPipelineAsset
{
    MR_CLASS(PipelineAsset, OndrelEngine::ScriptableObject)
public:
    void ctor() { Base::ctor(); }
    mr::Ref<OndrelEngine::Experimental::Rendering::IRenderPipeline> CreatePipeline() override;
    void ReleaseCreatedPipelines() override {}
    mr::Ref<mr::Object> GetDefaultMaterial();
    mr::Ref<mr::Object> GetDefaultParticleMaterial();
    mr::Ref<mr::Object> GetDefaultLineMaterial();
    mr::Ref<mr::Object> GetDefaultTerrainMaterial();
    mr::Ref<mr::Object> GetDefaultUIMaterial();
    mr::Ref<mr::Object> GetDefaultUIOverdrawMaterial();
    mr::Ref<mr::Object> GetDefault2DMaterial();
    mr::Ref<mr::Object> GetDefaultUIETC1SupportedMaterial();
};
class DerivedPipelineAsset : public PipelineAsset
{
    MR_CLASS(DerivedPipelineAsset, PipelineAsset)
public:
    void ctor() { Base::ctor(); }
};
} // namespace ScriptFixture
