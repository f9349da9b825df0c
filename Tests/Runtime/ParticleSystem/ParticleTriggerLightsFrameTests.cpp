// Frames of the player loop's particle entries with a trigger box and particle lights: a native
// receiver of "OnParticleTrigger" on the system's game object counts the enter and exit lists of
// each frame's message, which must equal the crossings of the box by the particles' closed-form
// paths; the camera's light gathering then holds min(lit particles, maxLights) particle lights.
// The 3D trigger test is a stand-in that counts a particle inside while its x lies in [0, 1].
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/FrustumPlanes.h"
#include "Runtime/Camera/Lighting/ActiveLights.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/LightCulling.h"
#include "Runtime/Camera/Lighting/LightManager.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Tests/Runtime/ParticleSystem/ParticleRendererTestSupport.h"
#include "Tests/Runtime/ParticleSystem/ParticleTestEmitter.h"

namespace particle_trigger_lights_frames
{
// Reports the BoxCollider type record while being a plain Component, so the trigger module can be
// given its instance ID as a collision shape without any physics object behind it.
class BoxStandIn final : public Component
{
public:
    explicit BoxStandIn(MemLabelId label) : Component(label) {}
    const TypeRecord* GetType() const override { return &ClassType::BoxCollider; }
};

// Replaces the raycast interface for the fixture's lifetime. The collider list is ignored: the
// answer depends on x alone, so the expected crossings can be worked out by hand.
class SlabTrigger final : public IRaycast
{
public:
    void TestParticleTriggers(dynamic_array<ParticleTriggerGroup, 16>& groups, Collider* const*, int) override
    {
        // Particles arrive in groups of four lanes. An inside lane is set to 1 and an outside lane
        // is left untouched, so its result stays what the caller put there. Both faces count as
        // inside.
        for (ParticleTriggerGroup& g : groups)
            for (int lane = 0; lane < 4; ++lane)
                if (g.currentX[lane] >= 0.0f && g.currentX[lane] <= 1.0f)
                    g.result[lane] = 1;
    }
};

// Running totals over the frames of a test. They are globals because the callback is a plain
// function with no access to the fixture; SetUp zeroes them.
size_t g_Enters = 0;
size_t g_Exits = 0;
int g_Messages = 0;

// The receiver: a recording component beside the system hears the message and reads its lists.
void OnParticleTrigger(Object* receiver, int, MessageData&)
{
    // The sizes have to be read during the message, since the lists are emptied afterwards. The
    // receiver is the recording component, so the system is looked up through their shared game
    // object.
    GameObject* go = static_cast<Component*>(receiver)->GetGameObject();
    const ParticleSystem& system = *static_cast<ParticleSystem*>(go->QueryComponentByType(ClassType::ParticleSystem));
    g_Enters += system.GetParticles().triggerEnter.size();
    g_Exits += system.GetParticles().triggerExit.size();
    ++g_Messages;
}

class TriggerLightsFrames : public RendererTest::RendererFixture
{
public:
    void SetUp() override
    {
        RendererFixture::SetUp();
        MessageHandler& handler = GetMessageHandler();
        handler.Cleanup();
        // The message IDs live in global objects, so they are saved before the registry takes the
        // messages, and TearDown puts them back.
        m_SavedDelete = kDidModifyMeshDelete.messageID;
        m_SavedTrigger = kParticleTriggerEvent.messageID;
        m_Registry.Add(&kDidModifyMeshDelete);
        m_Registry.Add(&kParticleTriggerEvent);
        handler.Initialize(&ClassType::Object, &m_Registry);
        // Registered under MeshFilter, which the component added by AddRecording has to match to
        // hear the message. Registration has to come before ResolveCallbacks.
        handler.RegisterMessageCallback(&ClassType::MeshFilter, kParticleTriggerEvent, &OnParticleTrigger, nullptr);
        Renderer::InitializeClass();
        ParticleSystem::InitializeClass();
        ParticleSystemRenderer::InitializeClass();
        handler.ResolveCallbacks();
        m_PreviousManager = SetParticleSystemManager(&m_Manager);
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        m_PreviousRaycast = GetIRaycast();
        SetRaycastInterface(&m_Slab);
        m_SavedLightFactory = ClassType::Light.factory;
        m_SavedLightSize = ClassType::Light.size;
        // The global Light record is pointed at the real class and its size before Light is
        // initialized and before the test makes one; TearDown restores both fields.
        ClassType::Light.factory = &Light::Produce;
        ClassType::Light.size = static_cast<int32_t>(sizeof(Light));
        Light::InitializeClass();
        g_Enters = g_Exits = 0;
        g_Messages = 0;
    }
    void TearDown() override
    {
        // Both pointers stay null if the test stops before creating the objects. The template goes
        // before Light::CleanupClass and the restored factory, so it is destroyed while its class
        // is still set up.
        if (m_Box != nullptr)
            DeleteObjectInternal(m_Box);
        if (m_Template != nullptr)
            DeleteObjectInternal(m_Template);
        Light::CleanupClass();
        ClassType::Light.factory = m_SavedLightFactory;
        ClassType::Light.size = m_SavedLightSize;
        SetRaycastInterface(m_PreviousRaycast);
        SetIsWorldPlaying(m_WasPlaying);
        RendererFixture::TearDown();
        // Restored after the base teardown, so whatever that destroys still finds m_Manager as the
        // current manager.
        SetParticleSystemManager(m_PreviousManager);
        ParticleSystemRenderer::CleanupClass();
        ParticleSystem::CleanupClass();
        kDidModifyMeshDelete.messageID = m_SavedDelete;
        kParticleTriggerEvent.messageID = m_SavedTrigger;
    }
    // A stopped system and its renderer on a new game object.
    ParticleSystem* MakeSystem(ParticleSystemRenderer** renderer, const char* name)
    {
        GameObject* go = MakeGameObject(name);
        ParticleSystem* system = Make<ParticleSystem>(ClassType::ParticleSystem);
        // Switched off before the component is attached, so the system stays stopped until the
        // test calls Play.
        system->GetMainSettings().playOnAwake = false;
        go->AddComponentInternal(system);
        *renderer = Make<ParticleSystemRenderer>(ClassType::ParticleSystemRenderer);
        go->AddComponentInternal(*renderer);
        return system;
    }
    void Frame(float dt)
    {
        m_Manager.deltaTime = m_Manager.unscaledDeltaTime = dt;
        ParticleSystemBeginUpdateAll();
        // The step is written again so that the end half runs with the same dt, whatever the begin
        // half left in the manager.
        m_Manager.deltaTime = m_Manager.unscaledDeltaTime = dt;
        ParticleSystemEndUpdateAll();
    }

    ParticleSystemManager m_Manager{1234};
    ParticleSystemManager* m_PreviousManager = nullptr;
    bool m_WasPlaying = false;
    int m_SavedDelete = -1;
    int m_SavedTrigger = -1;
    SlabTrigger m_Slab;
    IRaycast* m_PreviousRaycast = nullptr;
    ObjectFactory m_SavedLightFactory = nullptr;
    int32_t m_SavedLightSize = 0;
    BoxStandIn* m_Box = nullptr;
    Light* m_Template = nullptr;
};
} // namespace particle_trigger_lights_frames

using namespace particle_trigger_lights_frames;

TEST_F(TriggerLightsFrames, TriggerMessagesCountTheBoxCrossingsAndTheCameraGathersTheParticleLights)
{
    GameObject* zone = MakeGameObject("Zone");
    m_Box = ONDREL_NEW(BoxStandIn, kMemBaseObject)(kMemBaseObject);
    Object::AllocateAndAssignInstanceID(m_Box);
    zone->AddComponentInternal(m_Box);
    GameObject* lamp = MakeGameObject("Lamp");
    m_Template = Make<Light>(ClassType::Light);
    m_Template->Reset();
    m_Template->SetType(kLightPoint);
    m_Template->SetRange(1.0f);
    lamp->AddComponentInternal(m_Template);

    ParticleSystemRenderer* renderer = nullptr;
    ParticleSystem* system = MakeSystem(&renderer, "Sparks");
    AddRecording(*system->GetGameObject(), "receiver");
    ParticleSystemModules& m = system->GetModules();
    // With shape and emission off, the ten hand-placed particles are the whole population, which
    // the count assertion after the frames relies on.
    m.shape.enabled = false;
    m.emission.enabled = false;
    m.trigger.enabled = true;
    m.trigger.collisionShapes[0] = m_Box->GetInstanceID();
    // Inside is ignored while enter and exit ask for the callback, so a particle resting in the
    // slab adds nothing to the counted lists.
    m.trigger.inside = kTriggerActionIgnore;
    m.trigger.enter = kTriggerActionCallback;
    m.trigger.exit = kTriggerActionCallback;
    m.lights.enabled = true;
    m.lights.light = m_Template->GetInstanceID();
    m.lights.ratio = 1.0f;
    m.lights.maxLights = 3;
    // Value 1 simulates in world space, so the x that the slab compares is the x written below,
    // whatever the object's transform.
    system->GetMainSettings().moveWithTransform = 1;
    system->Play(false);

    // Ten particles on a line towards the box at 2 m/s, 10 m in front of the camera, lit.
    constexpr size_t kParticles = 10;
    constexpr float kSpeed = 2.0f;
    std::vector<float> starts;
    // A lifetime of 100 s against one simulated second means no particle dies and drops out of the
    // counts. The system was empty, so the block ends up at indices 0 to 9, which the loop below
    // overwrites.
    EmitTestParticles(system->GetParticles(), 1000, kParticles, system->GetState().random, 0.0f, 100.0f);
    ParticleSystemParticles& p = system->GetParticles();
    for (size_t i = 0; i < kParticles; ++i)
    {
        // The offsets keep the final positions clear of the slab's faces: after 2 m of travel the
        // first four are at 1.07, 0.76, 0.45 and 0.14 and the fifth at -0.17, so rounding cannot
        // change a count.
        starts.push_back(-0.93f - 0.31f * float(i));
        p.position[0][i] = starts.back();
        p.position[2][i] = 10.0f;
        p.velocity[0][i] = kSpeed;
    }
    // The light bits need storage before Start assigns them for the range. A ratio of 1 lights all
    // ten.
    p.EnsureLightBits();
    m.lights.Start(p, 0, kParticles);

    constexpr int kFrames = 10;
    constexpr float kFrame = 0.1f;
    for (int f = 0; f < kFrames; ++f)
        Frame(kFrame);
    // A message is due in every frame, even without a crossing: the leading particle is still at
    // -0.13 after four frames and reaches 0.07 in the fifth.
    EXPECT_EQ(g_Messages, kFrames);
    // The closed-form paths x0 + 2 t at the end: inside the slab once x reached 0, out once past 1.
    const float t = float(kFrames) * kFrame;
    size_t entered = 0, left = 0;
    for (float x0 : starts)
    {
        // One step covers 0.2 m and the slab is 1 m wide, so no particle can jump over it unseen.
        // Whoever ends past 1 has therefore entered as well and counts in both sums.
        entered += x0 + kSpeed * t >= 0.0f ? 1 : 0;
        left += x0 + kSpeed * t > 1.0f ? 1 : 0;
    }
    ASSERT_EQ(system->GetParticleCount(), kParticles);
    EXPECT_EQ(g_Enters, entered);
    EXPECT_EQ(g_Exits, left);
    // The literal counts guard the closed form itself: without them, a changed start or speed
    // could make both sides agree on zero crossings.
    EXPECT_EQ(entered, 4u);
    EXPECT_EQ(left, 1u);
    EXPECT_TRUE(p.triggerEnter.empty()) << "emptied after each message";

    // One camera's light gathering: the particle lights of the visible renderer, at most three.
    LightCullingContext context;
    Matrix4x4f projection, flip, worldToClip;
    projection.SetPerspective(90.0f, 1.0f, 0.3f, 100.0f);
    // The perspective matrix looks down negative z, so z is mirrored to put the particles at z =
    // 10 in front of the camera. At 90 degrees the view reaches 10 m to either side there, and the
    // particles span -1.72 to 1.07.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    MultiplyMatrices4x4(projection, flip, worldToClip);
    ExtractProjectionPlanes(worldToClip, context.planes);
    context.eyeWorldToClip[0] = context.eyeWorldToClip[1] = worldToClip;
    context.nearPlane = 0.3f;
    context.farPlane = 100.0f;
    BaseRenderer* visible[1] = {renderer};
    context.visibleParticleRenderers = visible;
    context.visibleParticleRendererCount = 1;
    // All ten particles count as lit here; maxLights takes effect later, in the gathering.
    ASSERT_EQ(m.lights.GetActiveLightCount(), kParticles);
    // A fresh manager to which the test adds nothing, so the lights counted below come from the
    // visible particle renderer and not from the template lamp.
    LightManager lights;
    ActiveLights active;
    CullLights(lights, context, active);
    EXPECT_EQ(active.m_OnScreenPointCount, int(std::min<size_t>(kParticles, 3)));
    EXPECT_EQ(active.m_Lights.size(), std::min<size_t>(kParticles, 3));
    active.Clear();
}
