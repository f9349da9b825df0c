// Triggers: what happens to particles inside, outside, entering and leaving up to six collider
// shapes: ignore, kill, or list them for the "OnParticleTrigger" message the system sends after
// its step. The referenced colliders are resolved on the main thread before the system's job is
// scheduled (ResolveColliders); the job's PostUpdate tests the particles against that list through
// the 3D and 2D physics interfaces and applies the actions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class Component;
class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemState;
struct ParticleSystemUpdateData;

enum TriggerAction : int32_t
{
    kTriggerActionIgnore = 0,
    kTriggerActionKill = 1,
    kTriggerActionCallback = 2,
};

class TriggerModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "TriggerModule"; }
    static constexpr int kMaxCollisionShapes = 6;
    static constexpr float kMinimumRadiusScale = 0.0001f;

    // The shape references are kept by a reset.
    bool Reset()
    {
        enabled = false;
        inside = kTriggerActionKill;
        outside = kTriggerActionIgnore;
        enter = kTriggerActionIgnore;
        exit = kTriggerActionIgnore;
        radiusScale = 1.0f;
        return true;
    }

    // "collisionShape0" … "collisionShape5", the four actions (kept in [0, 2]) and "radiusScale"
    // (at least 0.0001).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kShapeNames[kMaxCollisionShapes] = {
            "collisionShape0", "collisionShape1", "collisionShape2", "collisionShape3", "collisionShape4", "collisionShape5"};
        TransferEnabled(transfer);
        for (int i = 0; i < kMaxCollisionShapes; ++i)
        {
            PPtr<Component> shape(collisionShapes[i]);
            transfer.Transfer(shape, kShapeNames[i]);
            collisionShapes[i] = shape.GetInstanceID();
        }
        TransferIntZeroToTwo(transfer, inside, "inside");
        TransferIntZeroToTwo(transfer, outside, "outside");
        TransferIntZeroToTwo(transfer, enter, "enter");
        TransferIntZeroToTwo(transfer, exit, "exit");
        TransferFloatMinimum(transfer, radiusScale, "radiusScale");
    }

    // Main thread: the collider of each live reference into the step's 3D and 2D lists (the
    // first collider among the referenced component's game object's components, whichever the
    // reference points at), with the physics interfaces the job will ask. Nothing is loaded.
    void ResolveColliders(ParticleSystemUpdateData& data) const;
    // The job's test of particles [first, count), swept over the step dt, against the resolved
    // colliders, and the actions. A killed particle's age goes past 100 %.
    void PostUpdate(const ParticleSystemUpdateData& data, const ParticleSystemMainSettings& settings, const ParticleSystemState& state,
        ParticleSystemParticles& particles, size_t first, float dt) const;
    // Whether the inside bits must be kept between steps.
    bool NeedsInsideBits() const { return enter == kTriggerActionCallback || exit == kTriggerActionKill || exit == kTriggerActionCallback; }

    ParticleObjectReference collisionShapes[kMaxCollisionShapes] = {};
    int32_t inside = kTriggerActionKill;
    int32_t outside = kTriggerActionIgnore;
    int32_t enter = kTriggerActionIgnore;
    int32_t exit = kTriggerActionIgnore;
    float radiusScale = 1.0f;
};

// "TriggerModule.enabled" and "TriggerModule.radiusScale" (at least 0.0001).
class TriggerModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 2;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};
