// Physics2DSettings: the project-wide settings of 2D physics (gravity, solver iterations and
// tolerances, query and callback rules, the auto-simulation and auto-sync switches and the 32 x 32
// layer collision matrix). Loading it pushes its tolerances into the 2D engine's tunables and its
// gravity into the world. Main thread only.
#pragma once

#include <cstdint>

#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeMathTypes.h"

// The settings' values with their Reset defaults; readers use these when no settings object
// exists.
struct Physics2DSettingsValues
{
    PPtr<PhysicsMaterial2D> defaultMaterial;
    Vector2f gravity = Vector2f(0.0f, -9.81f);
    int32_t velocityIterations = 8;
    int32_t positionIterations = 3;
    float velocityThreshold = 1.0f;
    float maxLinearCorrection = 0.2f;
    float maxAngularCorrection = 8.0f; // degrees
    float maxTranslationSpeed = 100.0f;
    float maxRotationSpeed = 360.0f; // degrees
    float defaultContactOffset = 0.01f;
    float baumgarteScale = 0.2f;
    float baumgarteTimeOfImpactScale = 0.75f;
    float timeToSleep = 0.5f;
    float linearSleepTolerance = 0.01f;
    float angularSleepTolerance = 2.0f; // degrees
    bool queriesHitTriggers = true;
    bool queriesStartInColliders = true;
    bool changeStopsCallbacks = false;
    bool callbacksOnDisable = true;
    bool autoSyncTransforms = true;
    bool autoSimulation = true;
};

class Physics2DSettings final : public GlobalGameManager
{
public:
    static constexpr int kManagerIndex = 16;
    static constexpr int kLayerCount = 32;
    // Iteration counts above this would stall the step for minutes; they are clamped with a warning.
    static constexpr int32_t kMaxIterations = 1000;

    explicit Physics2DSettings(MemLabelId label);
    ~Physics2DSettings() override;

    const TypeRecord* GetType() const override;
    void AfterLoad(int mode) override;
    // Clamps the stored numbers; NaN fields take their Reset values, non-finite gravity becomes
    // (0, -9.81), and a layer matrix of other than 32 rows is repaired (one warning per call).
    void CheckConsistency() override;
    void Reset() override;

    // True when bit b of row a is clear; out-of-range layers log an error and give false.
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    void SetIgnoreLayerCollisionRow(int layer, uint32_t row);

    // Writes the tolerances into the 2D engine's process-wide tunables.
    void PushTunables() const;

    Physics2DSettingsValues& GetValues() { return m_Values; }
    const Physics2DSettingsValues& GetValues() const { return m_Values; }
    const dynamic_array<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    dynamic_array<uint32_t>& GetLayerCollisionMatrixForWriting() { return m_LayerCollisionMatrix; }

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    // Class initialisation: the field-name conversions, then the manager's world set-up.
    static void InitializeClass();
    static void CleanupClass();

    ONDREL_DECLARE_OBJECT_SERIALIZE(Physics2DSettings)

private:
    Physics2DSettingsValues m_Values;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
};

// The settings in slot 16 of the manager table, or null.
Physics2DSettings* GetPhysics2DSettings();
// The settings' values, or the defaults when there is no settings object.
const Physics2DSettingsValues& GetPhysics2DSettingsValues();
// Layer-matrix test through the settings; without settings every pair collides.
bool Physics2DIgnoreLayerCollision(int layerA, int layerB);
