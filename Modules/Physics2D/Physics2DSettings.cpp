/*
 * Holds the stored 2D physics settings, repairs them and copies them into the engine's global b2_
 * tunables. Transfer moves the values to and from storage, CheckConsistency brings them into
 * usable ranges, and AfterLoad applies them to the world and pushes the tunables. The push does no
 * range checks, so repairs have to come before it. The free functions at the end let other code
 * read settings or test a layer pair even when no settings object exists, falling back to
 * defaults.
 */
#include "Modules/Physics2D/Physics2DSettings.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/Engine/b2Settings.h"
#include "Modules/Physics2D/Engine/b2World.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Core/String.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferNameConversions.h"

namespace Physics2DSettingsDetail
{
// Pi / 180. Angular settings are stored in degrees and the engine's tunables take radians.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kMinTolerance = 0.0001f;
constexpr float kMaxTolerance = 1000000.0f;
// In a matrix row a set bit means the two layers collide, so this value collides with all 32 bits'
// layers.
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

// While no resolver is set, ResolvePhysicsMaterial2D returns false and leaves the caller's values
// alone.
PhysicsMaterial2DResolver g_MaterialResolver = nullptr;

// Exists for the side effect of its initializer, which attaches the class's functions during
// static initialization.
const bool kPhysics2DSettingsAttached = AttachClassImplementation(ClassType::Physics2DSettings,
    ClassImplementation{&Physics2DSettings::Produce, static_cast<int32_t>(sizeof(Physics2DSettings)), &Physics2DSettings::InitializeClass,
        nullptr, &Physics2DSettings::CleanupClass});

// NaN takes the reset value, then the range applies; true when the stored value changed.
bool RepairFloat(float& value, float resetValue, float low, float high)
{
    const float before = value;
    // NaN has to go before the clamp: it compares false against both bounds, so std::clamp would
    // hand it back unchanged. Infinities need no such step, as the clamp moves them to low or
    // high.
    if (std::isnan(value))
        value = resetValue;
    value = std::clamp(value, low, high);
    // NaN equals nothing, itself included, so this form also reports a change when the value was
    // NaN.
    return !(before == value);
}

// Counts below 1 are raised without a note, so 0 or -3 silently becomes 1; a count above
// kMaxIterations is lowered and adds a note to the warning.
bool RepairIterations(int32_t& count, const char* name, core::string& notes)
{
    if (count < 1)
    {
        count = 1;
        return true;
    }
    if (count > Physics2DSettings::kMaxIterations)
    {
        notes += Format(" %s %d clamped to %d;", name, count, Physics2DSettings::kMaxIterations);
        count = Physics2DSettings::kMaxIterations;
        return true;
    }
    return false;
}
} // namespace Physics2DSettingsDetail

// Hands back the earlier resolver so that a caller can put it back later.
PhysicsMaterial2DResolver SetPhysicsMaterial2DResolver(PhysicsMaterial2DResolver resolver)
{
    PhysicsMaterial2DResolver previous = Physics2DSettingsDetail::g_MaterialResolver;
    Physics2DSettingsDetail::g_MaterialResolver = resolver;
    return previous;
}

bool ResolvePhysicsMaterial2D(int32_t instanceID, PhysicsMaterial2DValues& values)
{
    if (instanceID == 0 || Physics2DSettingsDetail::g_MaterialResolver == nullptr)
        return false;
    return Physics2DSettingsDetail::g_MaterialResolver(instanceID, values);
}

Physics2DSettings::Physics2DSettings(MemLabelId label) : GlobalGameManager(label), m_LayerCollisionMatrix(label)
{
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, Physics2DSettingsDetail::kAllLayers);
}

Physics2DSettings::~Physics2DSettings()
{
}

Object* Physics2DSettings::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(Physics2DSettings, label, 16)(label);
}

const TypeRecord* Physics2DSettings::GetType() const
{
    return &ClassType::Physics2DSettings;
}

void Physics2DSettings::Reset()
{
    GlobalGameManager::Reset();
    m_Values = Physics2DSettingsValues();
    // Pushed here as well as in AfterLoad, so the engine's globals match the defaults as soon as a
    // reset is done.
    PushTunables();
    // The resize settles the row count; the fill then overwrites all rows, including those that
    // already held a custom mask.
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0u);
    std::fill(m_LayerCollisionMatrix.begin(), m_LayerCollisionMatrix.end(), Physics2DSettingsDetail::kAllLayers);
}

void Physics2DSettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    using namespace Physics2DSettingsDetail;
    const Physics2DSettingsValues defaults;
    Physics2DSettingsValues& v = m_Values;
    core::string notes;
    // One bad component resets both, so a gravity of (NaN, -5) becomes the full default instead of
    // a mix.
    if (!std::isfinite(v.gravity.x) || !std::isfinite(v.gravity.y))
    {
        notes += " non-finite gravity reset to (0, -9.81);";
        v.gravity = defaults.gravity;
    }
    RepairIterations(v.velocityIterations, "m_VelocityIterations", notes);
    RepairIterations(v.positionIterations, "m_PositionIterations", notes);

    // Points into m_Values, so that one loop can repair ten members under the same limits and
    // still name each in the warning.
    struct Tolerance
    {
        float* value;
        float reset;
        const char* name;
    };
    const Tolerance tolerances[] = {{&v.velocityThreshold, defaults.velocityThreshold, "m_VelocityThreshold"},
        {&v.maxLinearCorrection, defaults.maxLinearCorrection, "m_MaxLinearCorrection"},
        {&v.maxAngularCorrection, defaults.maxAngularCorrection, "m_MaxAngularCorrection"},
        {&v.maxTranslationSpeed, defaults.maxTranslationSpeed, "m_MaxTranslationSpeed"},
        {&v.maxRotationSpeed, defaults.maxRotationSpeed, "m_MaxRotationSpeed"},
        {&v.baumgarteScale, defaults.baumgarteScale, "m_BaumgarteScale"},
        {&v.baumgarteTimeOfImpactScale, defaults.baumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale"},
        {&v.timeToSleep, defaults.timeToSleep, "m_TimeToSleep"},
        {&v.linearSleepTolerance, defaults.linearSleepTolerance, "m_LinearSleepTolerance"},
        {&v.angularSleepTolerance, defaults.angularSleepTolerance, "m_AngularSleepTolerance"}};
    for (const Tolerance& t : tolerances)
    {
        // Tested before the repair, which would erase the NaN. A plain out-of-range value gets no
        // note: 0 becomes 0.0001 quietly.
        if (std::isnan(*t.value))
            notes += Format(" %s NaN reset;", t.name);
        RepairFloat(*t.value, t.reset, kMinTolerance, kMaxTolerance);
    }
    if (std::isnan(v.defaultContactOffset))
        notes += " m_DefaultContactOffset NaN reset;";
    // Has a tighter upper limit than the tolerances above: a stored 5 becomes 1.
    RepairFloat(v.defaultContactOffset, defaults.defaultContactOffset, kMinTolerance, 1.0f);

    const size_t rows = m_LayerCollisionMatrix.size();
    if (rows != static_cast<size_t>(kLayerCount))
    {
        notes += Format(" layer collision matrix had %d rows (missing rows collide with every layer, extra rows dropped);",
            static_cast<int>(rows));
        m_LayerCollisionMatrix.resize_initialized(kLayerCount, kAllLayers);
    }
    // Clamping ordinary out-of-range numbers is silent; only repairs of unusable data are told.
    if (!notes.empty())
        WarningStringObject(Format("Physics2DSettings repaired stored data:%s", notes.c_str()), GetInstanceID());
}

// Overwrites globals shared by all 2D physics code, not members of one world. The squared limits
// are derived here too, so a changed limit must pass through this method to keep each pair in
// step.
void Physics2DSettings::PushTunables() const
{
    using namespace physics2d;
    using Physics2DSettingsDetail::kDegreesToRadians;
    const Physics2DSettingsValues& v = m_Values;
    b2_polygonRadius = v.defaultContactOffset;
    b2_velocityThreshold = v.velocityThreshold;
    b2_maxLinearCorrection = v.maxLinearCorrection;
    b2_maxAngularCorrection = v.maxAngularCorrection * kDegreesToRadians;
    b2_maxTranslation = v.maxTranslationSpeed;
    b2_maxTranslationSquared = v.maxTranslationSpeed * v.maxTranslationSpeed;
    b2_maxRotation = v.maxRotationSpeed * kDegreesToRadians;
    // Squares the value already in radians. A setting of 360 degrees gives about 6.283 and then
    // 39.48; squaring the degrees would give 129600.
    b2_maxRotationSquared = b2_maxRotation * b2_maxRotation;
    b2_baumgarte = v.baumgarteScale;
    b2_toiBaumgarte = v.baumgarteTimeOfImpactScale;
    b2_timeToSleep = v.timeToSleep;
    b2_linearSleepTolerance = v.linearSleepTolerance;
    b2_angularSleepTolerance = v.angularSleepTolerance * kDegreesToRadians;
}

void Physics2DSettings::AfterLoad(int mode)
{
    GlobalGameManager::AfterLoad(mode);
    PhysicsManager2D* manager = GetPhysicsManager2D();
    physics2d::b2World* world = manager != nullptr ? manager->GetWorld() : nullptr;
    const Vector2f g = m_Values.gravity;
    if (world != nullptr)
    {
        world->SetGravity(physics2d::b2Vec2(g.x, g.y));
        // A sleeping body would not respond to the new gravity, so the bodies it can move are
        // woken. Zero gravity pulls on nothing and wakes nobody; static and kinematic bodies and
        // those with a gravity scale of 0 are passed over for the same reason.
        if (g.x != 0.0f || g.y != 0.0f)
        {
            for (physics2d::b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
            {
                if (body->GetType() == physics2d::b2_dynamicBody && body->m_gravityScale != 0.0f && !body->IsAwake())
                    body->SetAwake(true);
            }
        }
    }
    // Outside the world test, so the tunables are set even when no world exists yet.
    PushTunables();
    // A non-null world can come only from a non-null manager, so manager needs no test of its own
    // here.
    if (m_Values.autoSimulation && world != nullptr && !manager->IsPlaying())
        world->DestroyAllContacts();
}

// True means the pair is ignored. An invalid layer logs an error and returns false, the same
// answer as for a pair that collides.
bool Physics2DSettings::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        ErrorString(Format("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1));
        return false;
    }
    // A row absent from the table counts as colliding, in line with how CheckConsistency fills
    // missing rows.
    if (static_cast<size_t>(layerA) >= m_LayerCollisionMatrix.size())
        return false;
    // A clear bit means ignored. With row 0xFFFFFFFB, layerB 2 tests mask 4, finds 0 and returns
    // true; layerB 3 tests mask 8 and returns false. Just layerA's row is read.
    return (m_LayerCollisionMatrix[layerA] & (1u << layerB)) == 0;
}

// Replaces one row and leaves the matching bits in the other layers' rows alone, so a symmetric
// change takes a call for each row involved. A layer without a row is ignored silently.
void Physics2DSettings::SetIgnoreLayerCollisionRow(int layer, uint32_t row)
{
    if (layer >= 0 && static_cast<size_t>(layer) < m_LayerCollisionMatrix.size())
        m_LayerCollisionMatrix[layer] = row;
}

template<class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(3);
    Physics2DSettingsValues& v = m_Values;
    // A reference remap pass needs just the material, the one object reference among these values;
    // the rest is not compiled for that transfer type.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        transfer.Transfer(v.defaultMaterial, "m_DefaultMaterial");
        return;
    }
    else
    {
        // The strings are the stored names. Renaming one calls for a conversion in
        // InitializeClass, or data saved under the old name no longer finds its member.
        transfer.Transfer(v.gravity, "m_Gravity", kMetaVectorValue);
        transfer.Transfer(v.defaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(v.velocityIterations, "m_VelocityIterations");
        transfer.Transfer(v.positionIterations, "m_PositionIterations");
        transfer.Transfer(v.velocityThreshold, "m_VelocityThreshold");
        transfer.Transfer(v.maxLinearCorrection, "m_MaxLinearCorrection");
        transfer.Transfer(v.maxAngularCorrection, "m_MaxAngularCorrection");
        transfer.Transfer(v.maxTranslationSpeed, "m_MaxTranslationSpeed");
        transfer.Transfer(v.maxRotationSpeed, "m_MaxRotationSpeed");
        transfer.Transfer(v.baumgarteScale, "m_BaumgarteScale");
        transfer.Transfer(v.baumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
        transfer.Transfer(v.timeToSleep, "m_TimeToSleep");
        transfer.Transfer(v.linearSleepTolerance, "m_LinearSleepTolerance");
        transfer.Transfer(v.angularSleepTolerance, "m_AngularSleepTolerance");
        transfer.Transfer(v.defaultContactOffset, "m_DefaultContactOffset");
        transfer.Transfer(v.autoSimulation, "m_AutoSimulation");
        transfer.Transfer(v.queriesHitTriggers, "m_QueriesHitTriggers");
        transfer.Transfer(v.queriesStartInColliders, "m_QueriesStartInColliders");
        transfer.Transfer(v.changeStopsCallbacks, "m_ChangeStopsCallbacks");
        transfer.Transfer(v.callbacksOnDisable, "m_CallbacksOnDisable");
        transfer.Transfer(v.autoSyncTransforms, "m_AutoSyncTransforms");
        // Realigns after the run of six flags, before the matrix; reading and writing share this
        // call, so both sides agree on the padding.
        transfer.Align();
        transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
        transfer.Align();
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Physics2DSettings)

void Physics2DSettings::InitializeClass()
{
    // Each call maps an older stored name, given first, to the current one, so data saved with
    // m_RaycastsHitTriggers loads into queriesHitTriggers.
    RegisterAllowNameConversion("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    RegisterAllowNameConversion("Physics2DSettings", "m_RaycastsHitTriggers", "m_QueriesHitTriggers");
    RegisterAllowNameConversion("Physics2DSettings", "m_RaycastsStartInColliders", "m_QueriesStartInColliders");
    RegisterAllowNameConversion("Physics2DSettings", "m_MinPenetrationForPenalty", "m_DefaultContactOffset");
    PhysicsManager2D::InitializeWorldSetup();
}

void Physics2DSettings::CleanupClass()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->DestroyWorld();
}

Physics2DSettings* GetPhysics2DSettings()
{
    return GetGameManagerIfExistsAs<Physics2DSettings>(Physics2DSettings::kManagerIndex, ClassType::Physics2DSettings);
}

const Physics2DSettingsValues& GetPhysics2DSettingsValues()
{
    // Static because a reference to it is returned and has to outlive the call.
    static const Physics2DSettingsValues s_Defaults;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings != nullptr ? settings->GetValues() : s_Defaults;
}

bool Physics2DIgnoreLayerCollision(int layerA, int layerB)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // Without settings no pair is ignored, which agrees with the default matrix, where all layers
    // collide.
    return settings != nullptr && settings->GetIgnoreLayerCollision(layerA, layerB);
}
