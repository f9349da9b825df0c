#include "Tests/Support/Managed/GameFixture/GameFixture.h"

#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

namespace GameFixture
{
namespace
{
Brelloq::Task::Callback Recording(const char* tag)
{
    return mr::New<System::Action<>>(mr::FromLambda([tag]() { ScriptFixture::Record(tag); }));
}
} // namespace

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
    Brelloq::Task::Routines steps = Brelloq::Task::Routines::New(3);
    steps[0] = Brelloq::Task::DelayedCallRoutine(Recording("Sequence.Delay"), delay);
    steps[1] = Brelloq::Task::AfterFramesRoutine(2, Recording("Sequence.Frames"));
    steps[2] = Brelloq::Task::EndOfFrameRoutine(Recording("Sequence.EndOfFrame"));
    task = mr::New<Brelloq::Task>(Brelloq::Task::Sequence(false, steps), false, true);
    task->add_Finished(mr::New<Brelloq::Task::FinishedHandler>(
        mr::FromLambda([](bool manual) { ScriptFixture::Record(manual ? "Task.Finished(true)" : "Task.Finished(false)"); })));
}

void SequenceDirector::LateUpdate()
{
    ScriptFixture::Record("Director.LateUpdate");
}
} // namespace GameFixture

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
    MR_FIELD(c, disposals, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, get_isDone, mr::Public).Virtual();
    MR_METHOD(c, get_error, mr::Public).Virtual();
    MR_METHOD(c, Dispose, mr::Public).Virtual();
}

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

MR_DESCRIBE(GameFixture::SequenceDirector, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "SequenceDirector");
    MR_FIELD(c, delay, mr::Public);
    MR_FIELD(c, task, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, LateUpdate, mr::Private);
}
