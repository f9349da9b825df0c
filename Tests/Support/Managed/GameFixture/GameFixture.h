// Script classes of the test assembly "GameFixture.dll" for the game's own tests: one class per
// singleton base, a scripted download, records for the XML, JSON and record-table helpers, and
// the manager of the end-to-end task scene, a behaviour whose hooks record what they see, an
// indicator behaviour and an aspect scale over a fixed range. Scripts record through
// ScriptFixture::Record.
#pragma once

#include <string>

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Config/GameConfig.h"
#include "Game/Json/RecordJson.h"
#include "Game/Singletons/AssetSingleton.h"
#include "Game/Singletons/PersistentSingleton.h"
#include "Game/Singletons/Singleton.h"
#include "Game/Tasks/Task.h"
#include "Game/View/AspectScale.h"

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

// A download whose state the test sets; keeps its priority (-1 until set) and counts its disposals.
class ScriptedDownload : public mr::Object, public Brelloq::IDownload
{
    MR_CLASS(ScriptedDownload, mr::Object)
public:
    bool done;
    mr::String error;
    mr::String text;
    int32_t disposals;
    int32_t priority;
    void ctor()
    {
        priority = -1;
        Base::ctor();
    }
    bool get_isDone() override { return done; }
    mr::String get_error() override { return error; }
    mr::String get_text() override { return done && mr::String::IsNullOrEmpty(error) ? text : mr::String(); }
    void SetPriority(int32_t value) override { priority = value; }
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

// A behaviour whose hooks record "<object name>.<hook>" with what they see: CanActivate(<state>),
// OnInitialized, Body <i> (bodyFrames elements, one frame each), ApplyCompletion, OnSkipped,
// Finished(<stopped by hand>). canActivate answers CanActivate, stepDone IsStepDone; the body
// throws InvalidOperationException at element throwAt (-1: never) and records "Body.Disposed"
// when it is disposed.
class StepProbe : public Brelloq::GameBehaviourBase
{
    MR_CLASS(StepProbe, Brelloq::GameBehaviourBase)
public:
    int32_t bodyFrames;
    bool canActivate;
    bool stepDone;
    int32_t throwAt;

    void ctor()
    {
        bodyFrames = 1;
        canActivate = true;
        throwAt = -1;
        Base::ctor();
    }
    bool CanActivate() override;
    void OnInitialized() override;
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;
    void ApplyCompletion(mr::Ref<mr::Object> argument) override;
    void OnSkipped() override;
    bool IsStepDone(mr::Ref<mr::Object> argument) override;
    void OnStepTaskFinished(bool stoppedByHand) override;
    void Note(const std::string& what);
};

// The activity indicator's behaviour: its first own field receives the content to show.
class IndicatorLamp : public Brelloq::GameBehaviourBase
{
    MR_CLASS(IndicatorLamp, Brelloq::GameBehaviourBase)
public:
    mr::Ref<OndrelEngine::Object> content;
    void ctor() { Base::ctor(); }
};

// An aspect scale whose aspect range is (rangeMin, rangeMax), whatever its own fields say.
class FixedRangeAspectScale : public Brelloq::AspectScale
{
    MR_CLASS(FixedRangeAspectScale, Brelloq::AspectScale)
public:
    float rangeMin;
    float rangeMax;
    void ctor() { Base::ctor(); }
    Brelloq::FloatRange GetAspectRange() override { return Brelloq::FloatRange(rangeMin, rangeMax); }
};

// The configuration asset as an older build stored it: GameConfig's first 27 fields (names, types
// and order), without the last ten.
class StoredConfigHead : public OndrelEngine::ScriptableObject
{
    MR_CLASS(StoredConfigHead, OndrelEngine::ScriptableObject)
public:
    bool releaseMode, showInfoSuffix, offlineMode, openLevelsSwitch, restrictedMode, switch6;
    int32_t variant, number8;
    mr::String versionName;
    int32_t buildNumber;
    mr::String displayName;
    mr::Ref<Brelloq::ServicePairs> servicePairs;
    int32_t levelLimitBase, levelLimitStep, openLevelsCount;
    bool checkUrlsOnline;
    float networkTimeout;
    bool switch18, switch19;
    mr::Ref<OndrelEngine::Object> reference20;
    mr::Ref<Brelloq::DebugSettings> debugSettings;
    float sceneStartDelay, duration23;
    int32_t reviewDelaySeconds;
    float factor25;
    mr::Ref<Brelloq::GameConfig::TextList> texts26, texts27;
    void ctor() { Base::ctor(); }
};

// A behaviour whose step body is one frame long (one empty element) and records nothing: the
// activation benchmark's subject.
class OneFrameStep : public Brelloq::GameBehaviourBase
{
    MR_CLASS(OneFrameStep, Brelloq::GameBehaviourBase)
public:
    void ctor() { Base::ctor(); }
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;
};
} // namespace GameFixture
