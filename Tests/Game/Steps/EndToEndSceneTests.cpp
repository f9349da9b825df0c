// A scene read from a serialized fixture, as a scene load reads it: two scripted sources, a mirror
// of each, a gate over the mirrors and a condition step on one object with the sequence it starts
// (a fade of a panel, then a slide of a rectangle). Flipping both sources runs the fade and then
// the slide; the alpha and the position in each frame match the hand-worked table.
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Game/App/AppFlowManager.h"
#include "Game/Conditions/ConditionGate.h"
#include "Game/Conditions/MirrorCondition.h"
#include "Game/Conditions/StepForwarder.h"
#include "Game/Steps/StepSequence.h"
#include "Game/Tweens/AnchoredPositionTweener.h"
#include "Game/Tweens/UiFadeTweener.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/LoadIntegrationQueues.h"
#include "Runtime/Serialize/PersistentIdentifiers.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Game/Tweens/TweenTestSupport.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"

namespace
{
using FixtureBytes = std::vector<uint8_t>;
using OndrelEngine::Vector2;

// References written as path ids of the scene file, or of the scripts file (its external 1).
class FixtureReferences final : public IPersistentIdentifierConverter
{
public:
    std::map<int32_t, LocalSerializedObjectIdentifier> ids;
    void InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID, LocalSerializedObjectIdentifier& identifier) override
    {
        auto found = ids.find(instanceID);
        identifier.localSerializedFileIndex = found != ids.end() ? found->second.localSerializedFileIndex : 0;
        identifier.localIdentifierInFile = found != ids.end() ? found->second.localIdentifierInFile : 0;
    }
    int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier&) override { return 0; }
};

class EndToEndSceneTest : public TweenTestSupport::TweenTest
{
public:
    TemporaryFolder folder;
    std::unique_ptr<PathNamePersistentManager> manager;

    void SetUp() override
    {
        TweenTest::SetUp();
        CreateFileSystem();
        manager = std::make_unique<PathNamePersistentManager>(kMemManager);
    }
    void TearDown() override
    {
        harness.DestroyAllObjects();
        manager.reset();
        TweenTest::TearDown();
    }
    static void Write(const std::string& path, const SerializedFileBuilder& builder)
    {
        const FixtureBytes bytes = builder.Build();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The game objects and their components as the scene file "scene.assets" (path ids in order),
    // their script assets as "scripts.assets"; then everything made so far is destroyed, and the
    // two files are read back as a scene load does (the objects wake as they integrate).
    void StoreAndLoad(const std::vector<GameObject*>& objects)
    {
        FixtureReferences references;
        std::vector<Object*> stored;
        std::vector<MonoScript*> scripts;
        for (GameObject* gameObject : objects)
        {
            stored.push_back(gameObject);
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            {
                Component* component = gameObject->GetComponentPtrAtIndex(i);
                stored.push_back(component);
                if (component->GetType() != &ClassType::MonoBehaviour)
                    continue;
                MonoScript* script = static_cast<MonoScript*>(Object::IDToPointer(static_cast<MonoBehaviour*>(component)->GetScriptReference()));
                if (std::find(scripts.begin(), scripts.end(), script) == scripts.end())
                    scripts.push_back(script);
            }
        }
        SerializedFileBuilder scriptFile;
        TypeTree scriptTree;
        GenerateTypeTree(*scripts.front(), scriptTree, 0);
        BuilderType scriptType;
        scriptType.classID = 115;
        scriptType.tree = &scriptTree;
        scriptFile.types.push_back(scriptType);
        for (size_t i = 0; i < scripts.size(); ++i)
        {
            BuilderObject object;
            object.pathID = static_cast<int64_t>(i + 1);
            object.bytes = WriteObjectBytes(*scripts[i], 0);
            scriptFile.objects.push_back(object);
            references.ids[scripts[i]->GetInstanceID()] = {1, static_cast<int64_t>(i + 1)};
        }
        Write(folder / "scripts.assets", scriptFile);

        for (size_t i = 0; i < stored.size(); ++i)
            references.ids[stored[i]->GetInstanceID()] = {0, static_cast<int64_t>(i + 1)};
        IPersistentIdentifierConverter* previous = GetPersistentIdentifierConverter();
        SetPersistentIdentifierConverter(&references);
        SerializedFileBuilder sceneFile;
        std::vector<std::unique_ptr<TypeTree>> trees;
        std::map<std::pair<const TypeRecord*, const void*>, int32_t> typeIndex;
        for (size_t i = 0; i < stored.size(); ++i)
        {
            Object& object = *stored[i];
            MonoBehaviour* behaviour = object.GetType() == &ClassType::MonoBehaviour ? static_cast<MonoBehaviour*>(&object) : nullptr;
            const auto key = std::make_pair(object.GetType(), behaviour ? static_cast<const void*>(behaviour->GetClass()) : nullptr);
            if (!typeIndex.count(key))
            {
                trees.push_back(std::make_unique<TypeTree>());
                GenerateTypeTree(object, *trees.back(), 0);
                BuilderType type;
                type.classID = object.GetType()->persistentTypeID;
                type.tree = trees.back().get();
                if (behaviour)
                {
                    type.scriptTypeIndex = static_cast<int16_t>(sceneFile.scriptTypes.size());
                    const LocalSerializedObjectIdentifier& script = references.ids[behaviour->GetScriptReference()];
                    sceneFile.scriptTypes.push_back({script.localSerializedFileIndex, script.localIdentifierInFile});
                }
                typeIndex[key] = static_cast<int32_t>(sceneFile.types.size());
                sceneFile.types.push_back(type);
            }
            BuilderObject entry;
            entry.pathID = static_cast<int64_t>(i + 1);
            entry.bytes = WriteObjectBytes(object, kTransferPersistentReferences);
            entry.type = typeIndex[key];
            entry.scriptTypeIndex = sceneFile.types[static_cast<size_t>(entry.type)].scriptTypeIndex;
            sceneFile.objects.push_back(entry);
        }
        SetPersistentIdentifierConverter(previous);
        BuilderExternal scriptsFile;
        scriptsFile.pathName = folder / "scripts.assets";
        sceneFile.externals.push_back(scriptsFile);
        Write(folder / "scene.assets", sceneFile);

        for (GameObject* gameObject : objects)
            gameObject->SetSelfActiveInternal(false); // never woken: destroyed as the sleeping objects they are
        harness.DestroyAllObjects();
        ASSERT_FALSE(manager->LoadFileCompletely(core::string((folder / "scripts.assets").c_str())));
        const core::string scene((folder / "scene.assets").c_str());
        std::vector<int64_t> pathIDs;
        for (size_t i = 0; i < stored.size(); ++i)
            pathIDs.push_back(static_cast<int64_t>(i + 1));
        std::vector<int32_t> ids(stored.size(), 0);
        LoadIntegrationQueues queues(kMemTempAlloc);
        manager->LockManager();
        manager->LoadFileCompletelyThreaded(scene, pathIDs.data(), ids.data(), static_cast<int>(ids.size()), true, nullptr);
        manager->TakePendingIntoQueues(ids.data(), static_cast<int>(ids.size()), queues);
        manager->UnloadFile(scene, false);
        manager->UnlockManager();
        queues.RegisterAll();
        queues.IntegrateSortedByID();
        m_Loaded = ids;
    }
    // The first loaded component of type T on the loaded game object of that name.
    template <class T>
    mr::Ref<T> Loaded(const char* objectName)
    {
        for (int32_t id : m_Loaded)
        {
            Object* native = Object::IDToPointer(id);
            if (!native || !native->IsDerivedFrom(&ClassType::Component))
                continue;
            mr::Ref<T> found = mr::As<T>(mr::Ref<mr::Object>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapper(native))));
            if (found && static_cast<Component*>(native)->GetGameObject()->GetName() == std::string(objectName))
                return found;
        }
        return nullptr;
    }
    GameObject& RectObject(const char* name)
    {
        GameObject* made = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        made->Reset();
        made->SetName(name);
        Object* rect = Object::Produce(&ClassType::RectTransform, &ClassType::RectTransform, 0, kMemBaseObject, kCreateObjectDefault);
        rect->Reset();
        made->AddComponentInternal(static_cast<Component*>(rect));
        return *made;
    }
    std::vector<int32_t> m_Loaded;
};

TEST_F(EndToEndSceneTest, FlippingBothSourcesRunsTheFadeAndThenTheSlide)
{
    // The scene, made in code (objects asleep, so nothing wakes before it is stored).
    GameObject& flow = Sleeping("AppFlow");
    // Disabled: the application's start-up and scene set-up are not under test; the scene-ready
    // event is raised below.
    Add<Brelloq::AppFlowManager>(flow)->set_enabled(false);
    GameObject& sourceA = Sleeping("SourceA");
    mr::Ref<GameFixture::ScriptedCondition> conditionA = Add<GameFixture::ScriptedCondition>(sourceA);
    GameObject& sourceB = Sleeping("SourceB");
    mr::Ref<GameFixture::ScriptedCondition> conditionB = Add<GameFixture::ScriptedCondition>(sourceB);
    GameObject& mirrors = Sleeping("Mirrors");
    mr::Ref<Brelloq::MirrorCondition> mirrorA = Add<Brelloq::MirrorCondition>(mirrors);
    mirrorA->source = mr::Ref<OndrelEngine::Object>(conditionA);
    mr::Ref<Brelloq::MirrorCondition> mirrorB = Add<Brelloq::MirrorCondition>(mirrors);
    mirrorB->source = mr::Ref<OndrelEngine::Object>(conditionB);

    GameObject& panel = Sleeping("Panel");
    mr::Ref<GameFixture::FadeGraphic> graphic = ManagedOf<GameFixture::FadeGraphic>(harness.AddScript<GameFixture::FadeGraphic>(panel, false));
    graphic->color = OndrelEngine::Color(0.2f, 0.4f, 0.6f, 1.0f);
    mr::Ref<Brelloq::UiFadeTweener> fade = Add<Brelloq::UiFadeTweener>(panel);
    fade->easing = Brelloq::EaseType::Linear;
    fade->speed = 4.0f; // 15 frames at 1/60 s
    GameObject& slider = RectObject("Slider");
    mr::Ref<Brelloq::AnchoredPositionTweener> slide = Add<Brelloq::AnchoredPositionTweener>(slider);
    slide->to = Vector2(60.0f, 30.0f);
    mr::Ref<Brelloq::CompanionFloatTween> slideTween = Add<Brelloq::CompanionFloatTween>(slider);
    slideTween->easing = Brelloq::EaseType::Linear;
    slideTween->speed = 4.0f;

    GameObject& door = Sleeping("Door");
    mr::Ref<Brelloq::ConditionGate> gate = Add<Brelloq::ConditionGate>(door);
    for (mr::Ref<Brelloq::MirrorCondition> mirror : {mirrorA, mirrorB})
    {
        mr::Ref<Brelloq::ConditionGate::Entry> entry = mr::New<Brelloq::ConditionGate::Entry>();
        entry->target = mr::Ref<OndrelEngine::Object>(mirror);
        entry->expected = true;
        gate->conditions->Add(entry);
    }
    Add<Brelloq::ConditionStep>(door);
    mr::Ref<Brelloq::ArrayStepSequence> sequence = Add<Brelloq::ArrayStepSequence>(door);
    sequence->steps = mr::Array<mr::Ref<Brelloq::GameBehaviourBase>>::New(2);
    sequence->steps[0] = mr::Ref<Brelloq::GameBehaviourBase>(fade);
    sequence->steps[1] = mr::Ref<Brelloq::GameBehaviourBase>(slideTween);
    sequence->delays = mr::Array<float>::New(2);
    sequence->delays[0] = -1.0f; // the pass waits for the fade
    // Stored active, as a saved scene's objects are, without waking them here.
    const std::vector<GameObject*> scene = {&flow, &sourceA, &sourceB, &mirrors, &panel, &slider, &door};
    for (GameObject* gameObject : scene)
        gameObject->SetSelfActiveInternal(true);
    StoreAndLoad(scene);

    // The loaded scene: the condition step found its sequence and its gate beside it.
    mr::Ref<GameFixture::ScriptedCondition> a = Loaded<GameFixture::ScriptedCondition>("SourceA");
    mr::Ref<GameFixture::ScriptedCondition> b = Loaded<GameFixture::ScriptedCondition>("SourceB");
    mr::Ref<GameFixture::FadeGraphic> shown = Loaded<GameFixture::FadeGraphic>("Panel");
    mr::Ref<OndrelEngine::RectTransform> rect = Loaded<OndrelEngine::RectTransform>("Slider");
    mr::Ref<Brelloq::ConditionStep> step = Loaded<Brelloq::ConditionStep>("Door");
    mr::Ref<Brelloq::ArrayStepSequence> loadedSequence = Loaded<Brelloq::ArrayStepSequence>("Door");
    ASSERT_TRUE(a && b && shown && rect && step && loadedSequence);
    EXPECT_NE(a, conditionA); // read from the file, not the objects made in code
    EXPECT_EQ(step->forwardedStep, mr::Ref<Brelloq::GameBehaviourBase>(loadedSequence));
    EXPECT_EQ(step->conditionSource, mr::Ref<OndrelEngine::Component>(Loaded<Brelloq::ConditionGate>("Door")));
    EXPECT_EQ(loadedSequence->entries->get_Count(), 2);

    // Start, the scene-ready event, and the watchers' start-up pause (the first evaluation is the
    // 101st update); then both sources flip.
    Frames(1);
    Brelloq::AppFlowManager::LockedSingletonInstance()->sceneReady.Invoke();
    Frames(110);
    EXPECT_EQ(shown->color.a, 1.0f);
    EXPECT_EQ(Errors(), 0);
    a->SetState(true);
    b->SetState(true);

    // Frame 1: the mirrors see it, the gate opens and restarts its condition step, whose task
    // waits a frame and activates it in frame 3; its body starts the sequence in frame 4, whose pass
    // starts the fade in frame 5. The fade writes from the end of frame 6, 1/15 a frame; its
    // transition lands exactly on 1 at its 15th value (frame 20) and gives 1 once more (frame 21)
    // before it ends, so the pass starts the slide in frame 22, which writes from frame 23.
    std::vector<float> alphas, xs;
    for (int frame = 1; frame <= 40; ++frame)
    {
        Frames(1);
        alphas.push_back(shown->color.a);
        xs.push_back(rect->get_anchoredPosition().x);
    }
    for (int frame = 1; frame <= 40; ++frame)
    {
        const int fadeWrites = std::clamp(frame - 5, 0, 15);
        const int slideWrites = std::clamp(frame - 22, 0, 15);
        SCOPED_TRACE(frame);
        EXPECT_NEAR(alphas[static_cast<size_t>(frame - 1)], 1.0f - fadeWrites / 15.0f, 1e-5f);
        EXPECT_NEAR(xs[static_cast<size_t>(frame - 1)], 60.0f * slideWrites / 15.0f, 1e-4f);
    }
    EXPECT_EQ(rect->get_anchoredPosition().y, 30.0f);
    EXPECT_TRUE(loadedSequence->get_State());
    EXPECT_FALSE(step->get_IsRunning());
    EXPECT_EQ(Errors(), 0);
}
} // namespace
