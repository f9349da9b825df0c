// Script classes of the test assembly "GameFixture.dll" for the game's own tests: one class per
// singleton base, a scripted download, records for the XML, JSON and record-table helpers, and
// the manager of the end-to-end task scene. Scripts record through ScriptFixture::Record.
#pragma once

#include "Game/Json/RecordJson.h"
#include "Game/Singletons/AssetSingleton.h"
#include "Game/Singletons/PersistentSingleton.h"
#include "Game/Singletons/Singleton.h"
#include "Game/Tasks/Task.h"

namespace GameFixture
{
inline constexpr const char* kAssembly = "GameFixture.dll";

// A scene singleton; records its wake-up hook.
class Registry : public Brelloq::Singleton<Registry>
{
    MR_CLASS(Registry, Brelloq::Singleton<Registry>)
public:
    void ctor() { Base::ctor(); }
    void OnSingletonAwake() override;
};

// A singleton that survives scene loads; records its persistent hook.
class Vault : public Brelloq::PersistentSingleton<Vault>
{
    MR_CLASS(Vault, Brelloq::PersistentSingleton<Vault>)
public:
    void ctor() { Base::ctor(); }
    void OnPersistentAwake() override;
};

// A configuration asset that no resource provides.
class MissingSettings : public Brelloq::AssetSingleton<MissingSettings>
{
    MR_CLASS(MissingSettings, Brelloq::AssetSingleton<MissingSettings>)
public:
    void ctor() { Base::ctor(); }
};

// A download whose state the test sets; counts its disposals.
class ScriptedDownload : public mr::Object, public Brelloq::IDownload
{
    MR_CLASS(ScriptedDownload, mr::Object)
public:
    bool done;
    mr::String error;
    int32_t disposals;
    void ctor() { Base::ctor(); }
    bool get_isDone() override { return done; }
    mr::String get_error() override { return error; }
    void Dispose() override { ++disposals; }
};

// A record for the XML reader and the base64 JSON helpers.
class SaveSlot : public mr::Object
{
    MR_CLASS(SaveSlot, mr::Object)
public:
    mr::String player;
    int32_t level;
    void ctor() { Base::ctor(); }
};

// A save record whose JSON form is its score as a number.
class ScoreRecord : public mr::Object, public Brelloq::IJsonRecord
{
    MR_CLASS(ScoreRecord, mr::Object)
public:
    float score;
    void ctor(float value)
    {
        Base::ctor();
        score = value;
    }
    mr::Ref<Brelloq::JsonValue> ToJson() override { return Brelloq::JsonValue::Create(score); }
};

// The end-to-end scene's manager: its Start runs one task over a sequence of a delay of
// `delay` seconds, a wait of two frames and an end-of-frame call, recording each step,
// each LateUpdate and the task's Finished.
class SequenceDirector : public Brelloq::Singleton<SequenceDirector>
{
    MR_CLASS(SequenceDirector, Brelloq::Singleton<SequenceDirector>)
public:
    float delay;
    mr::Ref<Brelloq::Task> task;
    void ctor()
    {
        delay = 0.04f;
        Base::ctor();
    }
    void Start();
    void LateUpdate();
};
} // namespace GameFixture
