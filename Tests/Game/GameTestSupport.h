// What the game's tests share: a script harness with the game assembly, its fixture assembly and
// the UI library, the record of what ran in which frame, log counts, native views of script
// objects, and a tear-down that deletes what the scripts made and puts the game's statics back.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/Analytics/EventQueue.h"
#include "Game/App/AppFlowManager.h"
#include "Game/App/AppState.h"
#include "Game/Audio/AudioCueManager.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Scenes/SceneEntry.h"
#include "Game/Services/AppServiceRoot.h"
#include "Game/Config/GameConfig.h"
#include "Game/Ease/EaseUtil.h"
#include "Game/Localization/LocalizationManager.h"
#include "Game/Tasks/TaskManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Serialize/Json/JsonSerialization.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldHandlerTable.h"
#include "Tests/Support/Managed/GameFixture/GameFixture.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace GameTestSupport
{
// The native object behind a script-side engine object.
template <class R>
Object* NativeOf(R wrapper)
{
    return static_cast<Object*>(Scripting::GetNativePtrFromWrapper(wrapper.ObjectStart()));
}

// The managed wrapper of an engine object, as type T.
template <class T>
mr::Ref<T> Wrap(Object& object)
{
    return mr::Ref<T>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(&object)));
}

// The language the localisation manager reports (and its direction), without touching the
// preferences or applying it to a table.
inline void UseLanguage(const char* code)
{
    Brelloq::LocalizationManager::Statics& s = Brelloq::LocalizationManager::S();
    s.storedLanguage->cell = mr::String::FromUtf8(code);
    s.isRightToLeft = Brelloq::LocalizationManager::IsRightToLeftLanguage(s.storedLanguage->cell);
}

inline std::string Utf8(mr::String text)
{
    return text ? text.ToUtf8() : std::string("(null)");
}

// A managed callback that records tag, through the fixture recorder, when called.
inline mr::Ref<System::Action<>> Recording(const char* tag)
{
    return mr::New<System::Action<>>(mr::FromLambda([tag]() { ScriptFixture::Record(tag); }));
}

// The script-field tables the engine's JSON serialisation (JsonUtility) reads and writes with,
// which the player makes once its assemblies are loaded; for the life of the object.
class JsonSerializationTables
{
public:
    JsonSerializationTables()
    {
        CreateScriptFieldHandlerTables();
        CreateJsonScriptFieldHandlerTables();
    }
    ~JsonSerializationTables() { DestroyScriptFieldHandlerTables(); }
    JsonSerializationTables(const JsonSerializationTables&) = delete;
    JsonSerializationTables& operator=(const JsonSerializationTables&) = delete;
};

class GameTest : public ::testing::Test
{
protected:
    // The UI library too: some game scripts carry its controls (the sound toggle), and the game's
    // helpers fit and switch its text graphics and the canvas module's groups. The web-request
    // module: the connectivity check sends requests. The Game Center module: the online services sign in
    // and report through it.
    ScriptHarness::Harness harness{{"Game.dll", GameFixture::kAssembly, "OndrelEngine.UIModule.dll", "OndrelEngine.TextRenderingModule.dll", "OndrelEngine.UI.dll",
        "OndrelEngine.OndrelWebRequestModule.dll", "Gestures.dll", "OndrelEngine.GameCenterModule.dll"}};
    // "<frame> <tag>" of each record, the frame being the harness step it came in (0: before the
    // first step).
    std::vector<std::string> frames;

    void SetUp() override
    {
        harness.onRecord = [this](const std::string& tag) { frames.push_back(std::to_string(harness.Clock().frameCount) + " " + tag); };
        ResetGameStatics();
        // Every ease on the straight line unless a test loads designer curves (UseCurveSet).
        UseCurveSet(OndrelEngine::ScriptableObject::CreateInstance<Brelloq::EaseCurveSet>());
    }

    void TearDown() override
    {
        ResetGameStatics();
        if (m_Config)
            OndrelEngine::Object::DestroyImmediate(m_Config);
        for (mr::Ref<Brelloq::EaseCurveSet> set : m_CurveSets)
            OndrelEngine::Object::DestroyImmediate(set);
        m_CurveSets.clear();
        harness.DestroyAllObjects();
        DestroyRuntimeSceneManager();
    }

    // A loaded configuration asset, as the resources would give it.
    mr::Ref<Brelloq::GameConfig> LoadConfig()
    {
        m_Config = OndrelEngine::ScriptableObject::CreateInstance<Brelloq::GameConfig>();
        Brelloq::AssetSingleton<Brelloq::GameConfig>::StaticsStorage().instance = m_Config;
        return m_Config;
    }

    void Steps(int count, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
            harness.Step(dt);
    }

    std::vector<std::string> TakeFrames()
    {
        std::vector<std::string> taken;
        taken.swap(frames);
        return taken;
    }

    // The ease curves as the resources would give them: set (null for none) is the loaded curve
    // set, no inverse table is built yet and no missing curve has been reported.
    void UseCurveSet(mr::Ref<Brelloq::EaseCurveSet> set)
    {
        if (set)
            m_CurveSets.push_back(set);
        Brelloq::EaseCurveData::StaticsStorage().instance = mr::New<Brelloq::EaseCurveData>(set);
        Brelloq::EaseCurveData::StaticsStorage().inverseTables = mr::New<Brelloq::EaseCurveData::SampleTables>();
        Brelloq::EaseUtil::StaticsStorage().initialised = true;
        Brelloq::EaseUtil::StaticsStorage().reportedTypes = nullptr;
    }

    mr::Ref<Brelloq::GameConfig> m_Config;
    std::vector<mr::Ref<Brelloq::EaseCurveSet>> m_CurveSets;

    // The game's class-wide state that outlives a scene, as a new run has it.
    static void ResetGameStatics()
    {
        Brelloq::AppState::SetQuitting(false);
        Brelloq::AssetSingleton<Brelloq::GameConfig>::StaticsStorage().instance = nullptr;
        Brelloq::AppFlowManager::StaticsStorage().disabledCount = 0;
        Brelloq::SceneEntry::StaticsStorage().isLoading = false;
        Brelloq::AudioCueManager::Statics& audio = Brelloq::AudioCueManager::StaticsStorage();
        audio.cueRequests = 0;
        audio.dragSource = nullptr;
        audio.cueSource = nullptr;
        if (audio.lastPlayTimes)
            audio.lastPlayTimes->Clear();
        if (audio.guardedCueTimes)
            audio.guardedCueTimes->Clear();
        Brelloq::AssetSingleton<Brelloq::SoundLibrary>::StaticsStorage().instance = nullptr;
        Brelloq::Task::StaticsStorage().onlineCheck = nullptr;
        Brelloq::Task::StaticsStorage().onlineCheckAddress = nullptr;
        Brelloq::AppServiceRoot::StaticsStorage().gameKey = nullptr;
        Brelloq::AppServiceRoot::StaticsStorage().secretKey = nullptr;
        Brelloq::EventQueue::Reset();
        Brelloq::LocalizationManager::ResetStatics();
        Brelloq::EaseCurveData::StaticsStorage().instance = nullptr;
        Brelloq::EaseCurveData::StaticsStorage().inverseTables = nullptr;
        Brelloq::EaseUtil::StaticsStorage().initialised = false;
        Brelloq::EaseUtil::StaticsStorage().reportedTypes = nullptr;
    }

    int CountLog(const std::string& text) { return static_cast<int>(harness.Log().Count(text)); }
    int CountLogOfType(LogType type)
    {
        int count = 0;
        for (const auto& entry : harness.Log().Entries())
            count += entry.type == type ? 1 : 0;
        return count;
    }
};
} // namespace GameTestSupport
