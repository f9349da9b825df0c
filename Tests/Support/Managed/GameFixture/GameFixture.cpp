/*
 * Implements scripted behaviours whose calls are written to ScriptFixture's record, so that a test
 * can check the order of singleton hooks, task routines and step hooks. SequenceDirector builds a
 * Task from three routines and records each one's callback. StepProbe answers the step hooks from
 * its public fields and sends its lines through Note, including those from the coroutine that
 * StepBody returns. The MR_DESCRIBE blocks register these classes, and several that mainly carry
 * data, with the managed runtime.
 */
#include "Tests/Support/Managed/GameFixture/GameFixture.h"

#include "Platform/ManagedRuntime/Enumerator.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

namespace GameFixture
{
namespace
{
// The callback keeps the pointer, not a copy of the text, so tag must outlive it. String literals,
// as passed below, do.
Brelloq::Task::Callback Recording(const char* tag)
{
    return mr::New<System::Action<>>(mr::FromLambda([tag]() { ScriptFixture::Record(tag); }));
}
} // namespace

// The line is fixed text without an object name, so two instances would leave identical lines.
void Registry::OnSingletonAwake()
{
    ScriptFixture::Record("Registry.OnSingletonAwake");
}

void Vault::OnPersistentAwake()
{
    ScriptFixture::Record("Vault.OnPersistentAwake");
}

void SequenceDirector::Start()
{
    ScriptFixture::Record("Director.Start");
    // The size and the three slots filled below belong together; a further step needs both
    // changed.
    Brelloq::Task::Routines steps = Brelloq::Task::Routines::New(3);
    steps[0] = Brelloq::Task::DelayedCallRoutine(Recording("Sequence.Delay"), delay);
    steps[1] = Brelloq::Task::AfterFramesRoutine(2, Recording("Sequence.Frames"));
    steps[2] = Brelloq::Task::EndOfFrameRoutine(Recording("Sequence.EndOfFrame"));
    task = mr::New<Brelloq::Task>(Brelloq::Task::Sequence(false, steps), false, true);
    // Attached once the Task has been constructed, so it reports a finish that comes after that
    // point. The flag is written into the line to tell the two kinds of finish apart.
    task->add_Finished(mr::New<Brelloq::Task::FinishedHandler>(
        mr::FromLambda([](bool manual) { ScriptFixture::Record(manual ? "Task.Finished(true)" : "Task.Finished(false)"); })));
}

// Adds a line at each call, which gives the record frame marks against which the sequence's tags
// can be placed.
void SequenceDirector::LateUpdate()
{
    ScriptFixture::Record("Director.LateUpdate");
}

namespace
{
// With frames 3 and throwAt 1 it notes "Body 0", yields, then throws when resumed and notes
// "Body.Disposed"; "Body 1" never appears. A throwAt that is negative or not below frames never
// throws, and frames 0 ends without a yield. The coroutine holds its own reference to the probe
// while it exists.
mr::Enumerator ProbeBody(mr::Ref<StepProbe> probe, int32_t frames, int32_t throwAt)
{
    // Declared ahead of the loop so that it covers the throw as well as the normal end.
    mr::Finally disposed([probe] { probe->Note("Body.Disposed"); });
    for (int32_t i = 0; i < frames; ++i)
    {
        // Tested before the note, so the failing round leaves no "Body" line.
        if (i == throwAt)
            mr::Throw<System::InvalidOperationException>(u"the probe's body fails"_ms);
        probe->Note("Body " + std::to_string(i));
        co_yield nullptr;
    }
}

// Yields once, so it takes one more resume after that to finish.
mr::Enumerator OneFrameBody()
{
    co_yield nullptr;
}
} // namespace

Brelloq::GameBehaviourBase::StepSequence OneFrameStep::StepBody(mr::Ref<mr::Object> argument)
{
    (void)argument;
    return OneFrameBody();
}

// Lines from a probe that is no longer alive are dropped, because the name is read from the
// object. A body can outlast its probe's life in the engine, so "Body.Disposed" may be missing
// from the record for that reason.
void StepProbe::Note(const std::string& what)
{
    if (!IsAlive())
        return;
    ScriptFixture::Record((get_name().ToUtf8() + "." + what).c_str());
}

// Records the state as it stands when the question is asked, for example "Lamp.CanActivate(off)",
// but the answer comes from canActivate alone.
bool StepProbe::CanActivate()
{
    Note(std::string("CanActivate(") + (state ? "on" : "off") + ")");
    return canActivate;
}

void StepProbe::OnInitialized()
{
    Note("OnInitialized");
}

// bodyFrames and throwAt are copied into the coroutine here, so changing the fields later affects
// the next body, not one already made.
Brelloq::GameBehaviourBase::StepSequence StepProbe::StepBody(mr::Ref<mr::Object> argument)
{
    (void)argument;
    return ProbeBody(mr::Ref<StepProbe>(this), bodyFrames, throwAt);
}

// Three cases show in the line: no argument gives "null", a managed string gives its own text, and
// another kind of object, for which As yields null, gives "object". The base is not called.
void StepProbe::ApplyCompletion(mr::Ref<mr::Object> argument)
{
    mr::String text = mr::As<mr::StringObject>(argument);
    Note("ApplyCompletion(" + (argument ? (text ? text.ToUtf8() : std::string("object")) : std::string("null")) + ")");
}

void StepProbe::OnSkipped()
{
    Note("OnSkipped");
}

// Answers without a note, so the record does not show when or how often it was asked.
bool StepProbe::IsStepDone(mr::Ref<mr::Object> argument)
{
    (void)argument;
    return stepDone;
}

// Noted before the base handles the finish, so hooks that the base may call from there land after
// this line.
void StepProbe::OnStepTaskFinished(bool stoppedByHand)
{
    Note(std::string("Finished(") + (stoppedByHand ? "true" : "false") + ")");
    Base::OnStepTaskFinished(stoppedByHand);
}
} // namespace GameFixture

MR_DESCRIBE(GameFixture::StepProbe, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "StepProbe");
    MR_FIELD(c, bodyFrames, mr::Public);
    MR_FIELD(c, canActivate, mr::Public);
    MR_FIELD(c, stepDone, mr::Public);
    MR_FIELD(c, throwAt, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
    MR_METHOD(c, OnInitialized, mr::Protected).Virtual();
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
    MR_METHOD(c, ApplyCompletion, mr::Protected).Virtual();
    MR_METHOD(c, OnSkipped, mr::Protected).Virtual();
    MR_METHOD(c, IsStepDone, mr::Protected).Virtual();
    MR_METHOD(c, OnStepTaskFinished, mr::Protected).Virtual();
}

MR_DESCRIBE(GameFixture::IndicatorLamp, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "IndicatorLamp");
    MR_FIELD(c, content, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(GameFixture::FixedRangeAspectScale, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "FixedRangeAspectScale");
    MR_FIELD(c, rangeMin, mr::Public);
    MR_FIELD(c, rangeMax, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, GetAspectRange, mr::Public).Virtual();
}

MR_DESCRIBE(GameFixture::Registry, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "Registry");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnSingletonAwake, mr::Protected).Virtual();
}

MR_DESCRIBE(GameFixture::Vault, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "Vault");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnPersistentAwake, mr::Protected).Virtual();
}

MR_DESCRIBE(GameFixture::MissingSettings, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "MissingSettings");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(GameFixture::ScriptedDownload, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "ScriptedDownload");
    c.Implements<Brelloq::IDownload>();
    MR_FIELD(c, done, mr::Public);
    MR_FIELD(c, error, mr::Public);
    MR_FIELD(c, text, mr::Public);
    MR_FIELD(c, disposals, mr::Public);
    MR_FIELD(c, priority, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, get_isDone, mr::Public).Virtual();
    MR_METHOD(c, get_error, mr::Public).Virtual();
    MR_METHOD(c, get_text, mr::Public).Virtual();
    MR_METHOD(c, SetPriority, mr::Public).Virtual();
    MR_METHOD(c, Dispose, mr::Public).Virtual();
}

// Marked Serializable, whereas ScoreRecord below goes through IJsonRecord and its own ToJson.
MR_DESCRIBE(GameFixture::SaveSlot, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "SaveSlot").Serializable();
    MR_FIELD(c, player, mr::Public);
    MR_FIELD(c, level, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(GameFixture::ScoreRecord, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "ScoreRecord");
    c.Implements<Brelloq::IJsonRecord>();
    MR_FIELD(c, score, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, ToJson, mr::Public).Virtual();
}

// Start and LateUpdate are described without Virtual, unlike the overrides elsewhere in this file.
MR_DESCRIBE(GameFixture::SequenceDirector, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "SequenceDirector");
    MR_FIELD(c, delay, mr::Public);
    MR_FIELD(c, task, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, LateUpdate, mr::Private);
}

// A number in a field's name is its place in this list, counted from one: switch6 is sixth,
// number8 eighth, texts27 last. Inserting or moving a field would put the later numbers out of
// step.
MR_DESCRIBE(GameFixture::StoredConfigHead, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "StoredConfigHead");
    MR_FIELD(c, releaseMode, mr::Public);
    MR_FIELD(c, showInfoSuffix, mr::Public);
    MR_FIELD(c, offlineMode, mr::Public);
    MR_FIELD(c, openLevelsSwitch, mr::Public);
    MR_FIELD(c, restrictedMode, mr::Public);
    MR_FIELD(c, switch6, mr::Public);
    MR_FIELD(c, variant, mr::Public);
    MR_FIELD(c, number8, mr::Public);
    MR_FIELD(c, versionName, mr::Public);
    MR_FIELD(c, buildNumber, mr::Public);
    MR_FIELD(c, displayName, mr::Public);
    MR_FIELD(c, servicePairs, mr::Public);
    MR_FIELD(c, levelLimitBase, mr::Public);
    MR_FIELD(c, levelLimitStep, mr::Public);
    MR_FIELD(c, openLevelsCount, mr::Public);
    MR_FIELD(c, checkUrlsOnline, mr::Public);
    MR_FIELD(c, networkTimeout, mr::Public);
    MR_FIELD(c, switch18, mr::Public);
    MR_FIELD(c, switch19, mr::Public);
    MR_FIELD(c, reference20, mr::Public);
    MR_FIELD(c, debugSettings, mr::Public);
    MR_FIELD(c, sceneStartDelay, mr::Public);
    MR_FIELD(c, duration23, mr::Public);
    MR_FIELD(c, reviewDelaySeconds, mr::Public);
    MR_FIELD(c, factor25, mr::Public);
    MR_FIELD(c, texts26, mr::Public);
    MR_FIELD(c, texts27, mr::Public);
    MR_CTOR(c, ctor);
}

// Only StepBody is replaced, so the other step hooks keep the base's behaviour, unlike in
// StepProbe.
MR_DESCRIBE(GameFixture::OneFrameStep, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "OneFrameStep");
    MR_CTOR(c, ctor);
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
}
