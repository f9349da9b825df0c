/*
 * Gives managed script classes bodies that log what the runtime runs, so tests can compare the
 * order of calls with what they expect. Method bodies send a tag to Record, which passes it to one
 * internal call; the MR_DESCRIBE blocks further down give the classes the names, methods and
 * attributes by which the runtime finds them. Coroutine methods return enumerators built by the
 * free functions in the unnamed namespace, whose tags appear as the enumerators are stepped.
 * Globals declared in the header (g_WaitKind, g_ThrowIn, the hooks and the pipeline switches)
 * choose the behaviour, so a test sets them before the step that reads them.
 */
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/Enumerator.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace ScriptFixture
{
void Record(const char* tag)
{
    // The function type has to match the handler registered under this name, which takes one
    // managed string, hence the conversion from UTF-8.
    MR_ICALL("ScriptFixture.Recorder::Record", void (*)(mr::String))(mr::String::FromUtf8(tag));
}

namespace
{
// Takes the name from the object's runtime class, so a method inherited from Lifecycle and run on
// a LifecycleOther gives "LifecycleOther.Update".
std::string ClassTag(mr::Object* self, const char* method)
{
    return std::string(self->GetClass()->m_Name) + "." + method;
}

void RecordOn(mr::Object* self, const char* method)
{
    // The temporary string lives until the end of this statement, so the pointer stays valid while
    // Record converts it.
    Record(ClassTag(self, method).c_str());
}

mr::Enumerator EnumeratorStartBody()
{
    Record("EnumeratorStart.Start0");
    co_yield nullptr;
    Record("EnumeratorStart.Start1");
}

mr::Enumerator InnerBody()
{
    Record("Waiter.Inner0");
    co_yield nullptr;
    Record("Waiter.Inner1");
}

// The yield after the throw is never reached, but it is what makes this function a coroutine.
// Without it the exception would leave the call to Throwing() itself instead of a step of the
// enumerator.
mr::Enumerator ThrowingBody()
{
    Record("Waiter.Throwing");
    mr::Throw<System::InvalidOperationException>(u"nested failed"_ms);
    co_yield nullptr;
}

// Never ends by itself: each step logs one "Waiter.Loop" and suspends, so whoever runs it has to
// stop it.
mr::Enumerator LoopBody()
{
    for (;;)
    {
        Record("Waiter.Loop");
        co_yield nullptr;
    }
}

// Each level creates the next and yields it: Deep(0) yields Deep(1), which yields Deep(2). Nothing
// here tests depth, so the chain has no bottom and a limit must come from whatever runs it. It
// relies on a body not running until it is first stepped; otherwise creating one level would
// recurse without end.
mr::Enumerator DeepBody(mr::Ref<Waiter> self, int32_t depth)
{
    EnumeratorRef next = self->Deep(depth + 1);
    co_yield next;
    Record("Waiter.DeepDone");
}

// The handle is taken by value, so the coroutine frame holds its own reference after the starter's
// local is gone.
mr::Enumerator WaitOnBody(mr::Ref<OndrelEngine::Coroutine> handle)
{
    co_yield handle;
    Record("Waiter.WaitOnDone");
}

// selfWaiting is assigned once StartCoroutine has returned, so the first yield puts off reading it
// to a later step. Reading it in the first step could find the field not yet set.
mr::Enumerator SelfWaitingBody(mr::Ref<Waiter> self)
{
    co_yield nullptr;
    co_yield self->selfWaiting;
    Record("Waiter.SelfDone");
}

// g_WaitKind is read when the body reaches the switch, not when Start() is called, and changing it
// later does not affect a body already past that point. "Waiter.Start1" is logged only if the body
// is resumed after its last yield, so its absence shows a wait that never finished. A value with
// no case would log both tags in one step.
mr::Enumerator WaiterBody(mr::Ref<Waiter> self)
{
    Record("Waiter.Start0");
    switch (g_WaitKind)
    {
        case WaitKind::Null:
            co_yield nullptr;
            break;
        case WaitKind::Seconds:
            co_yield mr::New<OndrelEngine::WaitForSeconds>(0.5f);
            break;
        case WaitKind::NaNSeconds:
            // Comparisons such as < and >= with NaN are false, so a delay of NaN never counts as
            // reached, nor as still ahead, by a plain comparison.
            co_yield mr::New<OndrelEngine::WaitForSeconds>(std::numeric_limits<float>::quiet_NaN());
            break;
        case WaitKind::FixedUpdate:
            co_yield mr::New<OndrelEngine::WaitForFixedUpdate>();
            break;
        case WaitKind::EndOfFrame:
            co_yield mr::New<OndrelEngine::WaitForEndOfFrame>();
            break;
        case WaitKind::Nested:
            co_yield self->Inner();
            break;
        case WaitKind::Unknown:
            // Settings is a ScriptableObject: neither a wait instruction, an enumerator nor a
            // coroutine handle.
            co_yield mr::New<Settings>();
            break;
        case WaitKind::ThrowAfterYield:
            co_yield nullptr;
            // Thrown in the second step, so the exception comes out of a resume and not out of
            // starting the coroutine; "Waiter.Start1" is then never logged.
            mr::Throw<System::InvalidOperationException>(u"coroutine failed"_ms);
            break;
        case WaitKind::OwnHandleless:
            // The enumerator is yielded directly, without StartCoroutine, so the script holds no
            // handle for the part that throws. "Waiter.Throwing" is logged before the exception.
            co_yield self->Throwing();
            break;
        case WaitKind::Deep:
            co_yield self->Deep(0);
            break;
        case WaitKind::Handle:
            // Unlike the Nested case, the script starts Inner itself and yields the resulting
            // handle, not the enumerator.
            co_yield self->StartCoroutine(self->Inner());
            break;
        case WaitKind::FinishedHandle:
        {
            // Its coroutine ends in the second step; the handle is yielded in the third.
            mr::Ref<OndrelEngine::Coroutine> inner = self->StartCoroutine(self->Inner());
            co_yield nullptr;
            co_yield nullptr;
            co_yield inner;
            break;
        }
        case WaitKind::SecondWaiter:
        {
            mr::Ref<OndrelEngine::Coroutine> inner = self->StartCoroutine(self->Inner());
            // Started before this body yields inner, so that the handle already has a waiter when
            // the yield below adds a second.
            self->StartCoroutine(WaitOnBody(inner));
            co_yield inner;
            break;
        }
        case WaitKind::OwnHandle:
            // Kept in a field, not a local, because SelfWaitingBody reads its own handle through
            // self.
            self->selfWaiting = self->StartCoroutine(SelfWaitingBody(self));
            co_yield nullptr;
            break;
    }
    Record("Waiter.Start1");
}
} // namespace

void Lifecycle::Awake() { RecordOn(this, "Awake"); }
void Lifecycle::OnEnable() { RecordOn(this, "OnEnable"); }
void Lifecycle::Start() { RecordOn(this, "Start"); }
void Lifecycle::FixedUpdate() { RecordOn(this, "FixedUpdate"); }
// The hook runs after the tag is logged, so whatever it logs follows "Update". Nothing uses this
// object after the hook returns; keep that call last.
void Lifecycle::Update()
{
    RecordOn(this, "Update");
    if (g_LifecycleUpdateHook != nullptr)
        g_LifecycleUpdateHook(this);
}
void Lifecycle::LateUpdate() { RecordOn(this, "LateUpdate"); }
void Lifecycle::OnDisable() { RecordOn(this, "OnDisable"); }
void Lifecycle::OnDestroy() { RecordOn(this, "OnDestroy"); }

void OnlyStart::Start() { Record("OnlyStart.Start"); }

void EnumeratorStart::Main() { Record("EnumeratorStart.Main"); }
// Logs nothing itself. The body logs Start0 in its first step and Start1 in its second.
EnumeratorRef EnumeratorStart::Start() { return EnumeratorStartBody(); }

// constructed is set before the check, so it reads 1 even on an object whose constructor threw.
// g_ThrowIn is compared by exact text and must not be null.
void Thrower::ctor()
{
    Base::ctor();
    constructed = 1;
    if (std::strcmp(g_ThrowIn, "ctor") == 0)
        mr::Throw<System::InvalidOperationException>(u"constructor failed"_ms);
}
// Logs before throwing, as Update does, so the log shows that the step was entered even when it
// fails.
void Thrower::Awake()
{
    Record("Thrower.Awake");
    if (std::strcmp(g_ThrowIn, "Awake") == 0)
        mr::Throw<System::InvalidOperationException>(u"awake failed"_ms);
}
// Has no check of g_ThrowIn, so its tag shows whether the object was still enabled after an Awake
// that threw.
void Thrower::OnEnable() { Record("Thrower.OnEnable"); }
void Thrower::Update()
{
    Record("Thrower.Update");
    if (std::strcmp(g_ThrowIn, "Update") == 0)
        mr::Throw<System::InvalidOperationException>(u"update failed"_ms);
}

void RecordingPipeline::Render(OndrelEngine::Experimental::Rendering::RenderLoopContext context,
    OndrelEngine::Experimental::Rendering::CameraArray cameras)
{
    // A null camera array is logged as -1, which keeps it apart from an empty one, logged as 0.
    // Two cameras and a non-zero context pointer give "Pipeline.Render cameras 2 with context".
    Record(("Pipeline.Render cameras " + std::to_string(cameras ? cameras.get_Length() : -1) +
               (context.m_Ptr.m_Value != 0 ? " with context" : " without context"))
               .c_str());
    if (g_PipelineThrows)
        mr::Throw<System::InvalidOperationException>(u"pipeline failed"_ms);
}
mr::Ref<OndrelEngine::Experimental::Rendering::IRenderPipeline> PipelineAsset::CreatePipeline()
{
    Record("Pipeline.Create");
    // mr::Object and the interface are separate bases of RecordingPipeline, so the interface
    // reference is made from the object pointer. Every call creates a new pipeline.
    return mr::Ref<OndrelEngine::Experimental::Rendering::IRenderPipeline>::FromObject(mr::New<RecordingPipeline>().ObjectStart());
}
// The request is logged before the answer is chosen, so it shows up even when the getter throws.
// Values other than 1 and 2 give null.
mr::Ref<mr::Object> PipelineAsset::GetDefaultMaterial()
{
    Record("GetDefaultMaterial");
    if (g_PipelineDefaultMaterialAnswer == 1)
        mr::Throw<System::InvalidOperationException>(u"no default material"_ms);
    // The declared return type is plain mr::Object, so a pipeline can be returned where the caller
    // expects a material.
    if (g_PipelineDefaultMaterialAnswer == 2)
        return mr::Ref<mr::Object>(mr::New<RecordingPipeline>().ObjectStart());
    return nullptr;
}
mr::Ref<mr::Object> PipelineAsset::GetDefaultParticleMaterial() { Record("GetDefaultParticleMaterial"); return nullptr; }
mr::Ref<mr::Object> PipelineAsset::GetDefaultLineMaterial() { Record("GetDefaultLineMaterial"); return nullptr; }
mr::Ref<mr::Object> PipelineAsset::GetDefaultTerrainMaterial() { Record("GetDefaultTerrainMaterial"); return nullptr; }
mr::Ref<mr::Object> PipelineAsset::GetDefaultUIMaterial() { Record("GetDefaultUIMaterial"); return nullptr; }
mr::Ref<mr::Object> PipelineAsset::GetDefaultUIOverdrawMaterial() { Record("GetDefaultUIOverdrawMaterial"); return nullptr; }
mr::Ref<mr::Object> PipelineAsset::GetDefault2DMaterial() { Record("GetDefault2DMaterial"); return nullptr; }
mr::Ref<mr::Object> PipelineAsset::GetDefaultUIETC1SupportedMaterial() { Record("GetDefaultUIETC1SupportedMaterial"); return nullptr; }

// The body outlives this call, so it gets a counted-in reference of its own in the coroutine frame
// instead of a bare this.
EnumeratorRef Waiter::Start() { return WaiterBody(mr::Ref<Waiter>(this)); }
EnumeratorRef Waiter::Inner() { return InnerBody(); }
EnumeratorRef Waiter::Throwing() { return ThrowingBody(); }
// No WaitKind leads here; the method is reached from outside, through its description below.
EnumeratorRef Waiter::Loop() { return LoopBody(); }
EnumeratorRef Waiter::Deep(int32_t depth) { return DeepBody(mr::Ref<Waiter>(this), depth); }

void Messages::OnApplicationPause(bool paused) { Record(paused ? "Messages.Pause(true)" : "Messages.Pause(false)"); }
// Scales by ten and cuts off the rest, which keeps one decimal without depending on float
// formatting: 2.5 gives "Messages.JointBreak(25)" and 1.25 gives 12. The scaled value must fit an
// int. TakeFloat and TakeDouble do the same.
void Messages::OnJointBreak(float force) { Record(("Messages.JointBreak(" + std::to_string(static_cast<int>(force * 10)) + ")").c_str()); }
void Messages::OnAnimatorIK(int32_t layer) { Record(("Messages.AnimatorIK(" + std::to_string(layer) + ")").c_str()); }
void Messages::OnApplicationQuit() { Record("Messages.Quit"); }
// Logs the runtime class name of the argument, or "null" when the reference is empty, so GetClass
// is not called on nothing.
void Messages::OnParticleCollision(mr::Ref<mr::Object> other)
{
    Record(("Messages.ParticleCollision(" + std::string(other.ObjectStart() ? other->GetClass()->m_Name : "null") + ")").c_str());
}
void Messages::TakeInt(int32_t value) { Record(("Messages.TakeInt(" + std::to_string(value) + ")").c_str()); }
void Messages::TakeFloat(float value) { Record(("Messages.TakeFloat(" + std::to_string(static_cast<int>(value * 10)) + ")").c_str()); }
void Messages::TakeDouble(double value) { Record(("Messages.TakeDouble(" + std::to_string(static_cast<int>(value * 10)) + ")").c_str()); }
// A null string is logged as "null", the same as a string holding that word; an empty one leaves
// the brackets empty.
void Messages::TakeString(mr::String value) { Record(("Messages.TakeString(" + (value ? value.ToUtf8() : std::string("null")) + ")").c_str()); }
void Messages::TakeTwo(int32_t, int32_t) { Record("Messages.TakeTwo"); }

void BadSignatures::Update(int32_t) {}
// Borrows the body of EnumeratorStart, as Start below does, so if it were run the log would show
// "EnumeratorStart.Start0" and not a BadSignatures tag.
EnumeratorRef BadSignatures::LateUpdate() { return EnumeratorStartBody(); }
EnumeratorRef BadSignatures::Start() { return EnumeratorStartBody(); }
void BadSignatures::OnApplicationPause(bool, bool) {}
void BadSignatures::OnApplicationQuit(int32_t) {}
void BadSignatures::OnTriggerEnter(int32_t) {}
void BadSignatures::OnApplicationFocus(mr::Ref<mr::Object>) {}
void BadSignatures::OnAudioFilterRead(int32_t) {}
void BadSignatures::Awake() {}

// The tags are literals, so they name the class whose method ran, not the object's class. A
// DerivedScript running the inherited LateUpdate logs "BaseScript.LateUpdate"; RecordOn would hide
// that difference.
void BaseScript::Update() { Record("BaseScript.Update"); }
void BaseScript::LateUpdate() { Record("BaseScript.LateUpdate"); }
void DerivedScript::Update() { Record("DerivedScript.Update"); }

void Settings::Awake()
{
    Record("Settings.Awake");
    if (g_SettingsAwakeHook != nullptr)
        g_SettingsAwakeHook(this);
}
void Settings::OnEnable() { Record("Settings.OnEnable"); }
void Settings::OnDisable() { Record("Settings.OnDisable"); }
void Settings::OnDestroy() { Record("Settings.OnDestroy"); }
} // namespace ScriptFixture

using namespace ScriptFixture;

// The last entry has no semicolon because the line that uses the macro supplies it.
#define SCRIPT_FIXTURE_LIFECYCLE_METHODS(c) \
    MR_METHOD(c, Awake, mr::Private);       \
    MR_METHOD(c, OnEnable, mr::Private);    \
    MR_METHOD(c, Start, mr::Private);       \
    MR_METHOD(c, FixedUpdate, mr::Private); \
    MR_METHOD(c, Update, mr::Private);      \
    MR_METHOD(c, LateUpdate, mr::Private);  \
    MR_METHOD(c, OnDisable, mr::Private);   \
    MR_METHOD(c, OnDestroy, mr::Private)

MR_DESCRIBE(Lifecycle, c)
{
    c.Name(kAssembly, "ScriptFixture", "Lifecycle");
    MR_CTOR(c, ctor);
    SCRIPT_FIXTURE_LIFECYCLE_METHODS(c);
}
#undef SCRIPT_FIXTURE_LIFECYCLE_METHODS

// Only the constructor is listed: the lifecycle methods are described on Lifecycle and have to be
// found through the base class.
MR_DESCRIBE(LifecycleOther, c)
{
    c.Name(kAssembly, "ScriptFixture", "LifecycleOther");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OnlyStart, c)
{
    c.Name(kAssembly, "ScriptFixture", "OnlyStart");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
}

MR_DESCRIBE(EnumeratorStart, c)
{
    c.Name(kAssembly, "ScriptFixture", "EnumeratorStart");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Main, mr::Private);
    MR_METHOD(c, Start, mr::Private);
}

MR_DESCRIBE(Thrower, c)
{
    c.Name(kAssembly, "ScriptFixture", "Thrower");
    MR_FIELD(c, constructed, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, OnEnable, mr::Private);
    MR_METHOD(c, Update, mr::Private);
}

MR_DESCRIBE(Waiter, c)
{
    c.Name(kAssembly, "ScriptFixture", "Waiter");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Inner, mr::Private);
    MR_METHOD(c, Throwing, mr::Private);
    MR_METHOD(c, Loop, mr::Private);
    MR_METHOD(c, Deep, mr::Private);
    MR_FIELD(c, selfWaiting, mr::Private);
}

MR_DESCRIBE(Messages, c)
{
    c.Name(kAssembly, "ScriptFixture", "Messages");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnApplicationPause, mr::Private);
    MR_METHOD(c, OnJointBreak, mr::Private);
    MR_METHOD(c, OnAnimatorIK, mr::Private);
    MR_METHOD(c, OnApplicationQuit, mr::Private);
    MR_METHOD(c, OnParticleCollision, mr::Private);
    MR_METHOD(c, TakeInt, mr::Public);
    MR_METHOD(c, TakeFloat, mr::Public);
    MR_METHOD(c, TakeDouble, mr::Public);
    MR_METHOD(c, TakeString, mr::Public);
    MR_METHOD(c, TakeTwo, mr::Public);
}

MR_DESCRIBE(BadSignatures, c)
{
    c.Name(kAssembly, "ScriptFixture", "BadSignatures");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, LateUpdate, mr::Private);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, OnApplicationPause, mr::Private);
    MR_METHOD(c, OnApplicationQuit, mr::Private);
    MR_METHOD(c, OnTriggerEnter, mr::Private);
    MR_METHOD(c, OnApplicationFocus, mr::Private);
    MR_METHOD(c, OnAudioFilterRead, mr::Private);
    // Here the parameters are fine and being static is the oddity, so it needs the static form of
    // the macro.
    MR_STATIC_METHOD(c, Awake, mr::Private);
}

MR_DESCRIBE(BaseScript, c)
{
    c.Name(kAssembly, "ScriptFixture", "BaseScript");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, LateUpdate, mr::Private);
}

MR_DESCRIBE(DerivedScript, c)
{
    c.Name(kAssembly, "ScriptFixture", "DerivedScript");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
}

// The C++ class has no pure virtual methods; this flag alone makes the managed class abstract. It
// is OR-ed in to keep the attributes already set.
MR_DESCRIBE(AbstractScript, c)
{
    c.Name(kAssembly, "ScriptFixture", "AbstractScript");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
}

// Derives from mr::Object and not from MonoBehaviour, which is what rules it out as a component.
MR_DESCRIBE(PlainClass, c)
{
    c.Name(kAssembly, "ScriptFixture", "PlainClass");
}

// The check comes before the log, so state 666 throws and leaves no entry, unlike Thrower's
// methods. State 5 on layer 1 with a playable of version 3 logs "StateBehaviour.OnStateEnter 5 1
// 3".
void StateBehaviour::OnStateEnter(mr::Ref<mr::Object>, StateInfo info, int32_t layer, OndrelEngine::Playables::Playable controller)
{
    if (info.state == 666)
        mr::Throw<System::InvalidOperationException>(u"state 666"_ms);
    Record(("StateBehaviour.OnStateEnter " + std::to_string(info.state) + " " + std::to_string(layer) + " " +
               std::to_string(controller.m_Handle.m_Version))
               .c_str());
}

// Logs every state, 666 included, and ends after the layer because this overload has no playable.
void StateBehaviour::OnStateExit(mr::Ref<mr::Object>, StateInfo info, int32_t layer)
{
    Record(("StateBehaviour.OnStateExit " + std::to_string(info.state) + " " + std::to_string(layer)).c_str());
}

// Described as a value type because the callbacks take it by value; normalizedTime is part of the
// layout though neither callback logs it.
MR_DESCRIBE_VALUE(StateInfo, c)
{
    c.Name(kAssembly, "ScriptFixture", "StateInfo");
    MR_FIELD(c, state, mr::Public);
    MR_FIELD(c, normalizedTime, mr::Public);
}

MR_DESCRIBE(StateBehaviour, c)
{
    c.Name(kAssembly, "ScriptFixture", "StateBehaviour");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnStateEnter, mr::Public);
    MR_METHOD(c, OnStateExit, mr::Public);
}

MR_DESCRIBE(Settings, c)
{
    c.Name(kAssembly, "ScriptFixture", "Settings");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, OnEnable, mr::Private);
    MR_METHOD(c, OnDisable, mr::Private);
    MR_METHOD(c, OnDestroy, mr::Private);
}

// Render and get_disposed are not listed, as they are C++ overrides of the interface and are
// called through it.
MR_DESCRIBE(RecordingPipeline, c)
{
    c.Name(kAssembly, "ScriptFixture", "RecordingPipeline").Implements<OndrelEngine::Experimental::Rendering::IRenderPipeline>();
    MR_CTOR(c, ctor);
}

// The getters are not overrides in the C++ class, so they need entries here to be found by name;
// CreatePipeline overrides the interface and has none.
MR_DESCRIBE(PipelineAsset, c)
{
    c.Name(kAssembly, "ScriptFixture", "PipelineAsset").Implements<OndrelEngine::Experimental::Rendering::IRenderPipelineAsset>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, GetDefaultMaterial, mr::Public);
    MR_METHOD(c, GetDefaultParticleMaterial, mr::Public);
    MR_METHOD(c, GetDefaultLineMaterial, mr::Public);
    MR_METHOD(c, GetDefaultTerrainMaterial, mr::Public);
    MR_METHOD(c, GetDefaultUIMaterial, mr::Public);
    MR_METHOD(c, GetDefaultUIOverdrawMaterial, mr::Public);
    MR_METHOD(c, GetDefault2DMaterial, mr::Public);
    MR_METHOD(c, GetDefaultUIETC1SupportedMaterial, mr::Public);
}

// Inherits the getters, whose tags carry no class name, so its log entries look the same as those
// of PipelineAsset.
MR_DESCRIBE(DerivedPipelineAsset, c)
{
    c.Name(kAssembly, "ScriptFixture", "DerivedPipelineAsset");
    MR_CTOR(c, ctor);
}

// Its methods only increment count and never call Record, so it can run with no handler for the
// recorder.
MR_DESCRIBE(BenchCounter, c)
{
    c.Name(kAssembly, "ScriptFixture", "BenchCounter");
    MR_FIELD(c, count, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnApplicationQuit, mr::Private);
}

// OnAudioFilterRead has an empty body and leaves no trace in the log; its entry here is what makes
// it visible to the runtime.
MR_DESCRIBE(GuiAndAudio, c)
{
    c.Name(kAssembly, "ScriptFixture", "GuiAndAudio");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, OnGUI, mr::Private);
    MR_METHOD(c, OnAudioFilterRead, mr::Private);
}

MR_DESCRIBE(EffectOpaque, c)
{
    c.Name(kAssembly, "ScriptFixture", "EffectOpaque");
}

MR_DESCRIBE(EffectAfterScale, c)
{
    c.Name(kAssembly, "ScriptFixture", "EffectAfterScale");
}

MR_DESCRIBE(EffectTransformsToLDR, c)
{
    c.Name(kAssembly, "ScriptFixture", "EffectTransformsToLDR");
}

// OnRenderImage logs "(textures)" when at least one of its two arguments is set, and "(null)" only
// when both are empty.
MR_DESCRIBE(RenderHooks, c)
{
    c.Name(kAssembly, "ScriptFixture", "RenderHooks");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, OnRenderObject, mr::Private);
    MR_METHOD(c, OnRenderImage, mr::Private);
}

MR_DESCRIBE(CameraRenderMessages, c)
{
    c.Name(kAssembly, "ScriptFixture", "CameraRenderMessages");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnPreRender, mr::Private);
    MR_METHOD(c, OnPostRender, mr::Private);
}

// The attributes sit on the method, not on the class. The three effect classes have the same empty
// OnRenderImage, so these marks are all that tells their behaviour apart.
MR_DESCRIBE(OpaqueLDREffect, c)
{
    c.Name(kAssembly, "ScriptFixture", "OpaqueLDREffect");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnRenderImage, mr::Private).Attr<EffectTransformsToLDR>().Attr<EffectOpaque>();
}

MR_DESCRIBE(AfterScaleEffect, c)
{
    c.Name(kAssembly, "ScriptFixture", "AfterScaleEffect");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnRenderImage, mr::Private).Attr<EffectAfterScale>();
}

// Carries both marks at once, for the case where the two compete over when the effect runs.
MR_DESCRIBE(OpaqueAndAfterScaleEffect, c)
{
    c.Name(kAssembly, "ScriptFixture", "OpaqueAndAfterScaleEffect");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnRenderImage, mr::Private).Attr<EffectAfterScale>().Attr<EffectOpaque>();
}
