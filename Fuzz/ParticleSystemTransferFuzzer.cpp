// Reads fuzzed stored type trees and bytes into a particle system (its main settings and every
// module node) with the checked reader, runs the consistency check, then starts and steps a small
// set of particles with the main module, runs the rotation, noise, size, colour, velocity, force
// and limit velocity modules over them, counts an emission cycle, places the particles with the
// shape, lets them collide with a plane, computes their sheet frames, runs the inherit-velocity,
// wind, custom-data, trail, trigger and light choice steps, and writes the system back.
// Whatever the data, nothing
// crashes, every ruled setting is inside its range, and the start values are finite where the
// settings say so. Input: Fuzz/Support/TypeTreeFuzzInput.h (flags, tree, bytes).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Fuzz/Support/TypeTreeFuzzInput.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"

namespace
{
void CheckRange(float value, float low, float high)
{
    if (!(value >= low && value <= high))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = [] {
        InitializeRuntime();
        InitializeEngine();
        return true;
    }();
    (void)s_Started;
    typetreefuzz::CheckedRead read;
    if (!read.Start(data, size))
        return 0;
    Object* object = Object::Produce(&ClassType::ParticleSystem, &ClassType::ParticleSystem, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return 0;
    ParticleSystem& system = *static_cast<ParticleSystem*>(object);
    system.TransferCheckedRead(read.transfer);
    read.transfer.GetCache().End();
    system.CheckConsistency();

    const ParticleSystemMainSettings& s = system.GetMainSettings();
    CheckRange(s.lengthInSec, 0.0001f, 100000.0f);
    CheckRange(s.simulationSpeed, 0.0f, 100.0f);
    CheckRange(float(s.stopAction), 0.0f, 3.0f);
    CheckRange(float(s.moveWithTransform), 0.0f, 2.0f);
    CheckRange(float(s.scalingMode), 0.0f, 2.0f);
    if (std::isnan(s.startDelay.scalar) || std::isnan(s.startDelay.minScalar))
        std::abort();
    InitialModule& initial = system.GetModules().initial;
    if (!initial.enabled)
        std::abort();
    CheckRange(float(initial.maxNumParticles), 0.0f, float(kMaxParticlesPerSystem));
    CheckRange(initial.randomizeRotationDirection, 0.0f, 1.0f);
    CheckRange(initial.startLifetime.scalar, 0.0001f, INFINITY);
    CheckRange(initial.startSpeed.scalar, -100000.0f, 100000.0f);
    CheckRange(initial.startSize.scalar, 0.0f, 100000.0f);
    CheckRange(initial.gravityModifier.scalar, -100000.0f, 100000.0f);
    CheckRange(initial.gravityModifier.minScalar, -100000.0f, 100000.0f);

    // The colour, size, rotation and noise settings keep their rules.
    const ParticleSystemModules& modules = system.GetModules();
    const NoiseModule& noise = modules.noise;
    CheckRange(noise.frequency, 0.0001f, 100000.0f);
    CheckRange(float(noise.octaves), 1.0f, 4.0f);
    CheckRange(float(noise.quality), 0.0f, 2.0f);
    CheckRange(noise.octaveScale, 1.0f, 4.0f);
    CheckRange(noise.octaveMultiplier, 0.0f, 1.0f);
    CheckRange(noise.strength.scalar, -100000.0f, 100000.0f);
    CheckRange(noise.scrollSpeed.minScalar, -100000.0f, 100000.0f);
    for (const Vector2f* range : {&modules.colorBySpeed.range, &modules.sizeBySpeed.range, &modules.rotationBySpeed.range})
    {
        CheckRange(range->x, 0.0f, INFINITY);
        CheckRange(range->y, 0.0f, INFINITY);
    }

    // Start values and a gravity step for a few particles.
    ParticleSystemParticles particles(kMemTempAlloc);
    particles.Resize(7);
    particles.Ensure3DSize();
    particles.Ensure3DRotation();
    particles.EnsureAngularVelocity();
    initial.ResetSeed(s);
    initial.Start(particles, 0, 0.5f, MathConstants::Identity4x4());
    initial.Update(particles, 0, particles.GetParticleCount(), 0.5f, 0.02f, initial.GetGravity(), true);
    for (size_t i = 0; i < particles.GetParticleCount(); ++i)
        if (std::isnan(particles.invStartLifetime[i]) || std::isinf(particles.invStartLifetime[i]) || particles.startSize[0][i] < 0.0f)
            std::abort();
    // The stored modules' steps over them: rotation, noise (in one batch), the size pass and the
    // colours; sizes never turn negative.
    particles.EnsureSize();
    particles.EnsureNoiseSum();
    particles.EnsureNoiseImpulse();
    const size_t n = particles.GetParticleCount();
    modules.rotation.Update(particles, 0, n, initial.randomizeRotationDirection);
    modules.rotationBySpeed.Update(particles, 0, n, initial.randomizeRotationDirection);
    const float step[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    noise.Update(particles, s, 0, n, step, true, 0.25f);
    modules.size.UpdateSize(particles, 0, n);
    modules.sizeBySpeed.UpdateSize(particles, 0, n, true);
    noise.UpdateSize(particles, 0, n, true);
    for (int axis = 0; axis < 3; ++axis)
        for (size_t i = 0; i < n; ++i)
            if (particles.size[axis][i] < 0.0f)
                std::abort();
    ColorRGBA32 colors[8];
    modules.color.UpdateColors(particles, colors);
    modules.colorBySpeed.UpdateColors(particles, colors);
    // The velocity, force and limit velocity steps and their closed forms; the limits and drag
    // keep their ranges.
    const ClampVelocityModule& clamp = modules.clampVelocity;
    CheckRange(clamp.dampen, 0.0f, 1.0f);
    CheckRange(clamp.magnitude.scalar, 0.0f, INFINITY);
    CheckRange(clamp.drag.scalar, 0.0f, 100000.0f);
    CheckRange(clamp.drag.minScalar, 0.0f, 100000.0f);
    particles.EnsureSpeedModifier();
    modules.velocity.Update(s, system.GetState(), particles, 0, n);
    system.GetModules().force.Update(s, system.GetState(), particles, 0, n, step);
    clamp.Update(s, system.GetState(), particles, 0, n, step);
    modules.velocity.UpdateProcedural(s, system.GetState(), particles);
    modules.force.UpdateProcedural(s, system.GetState(), particles);

    // The emission counts and the shape's placement under whatever the data held.
    const EmissionModule& emission = system.GetModules().emission;
    CheckRange(float(emission.m_BurstCount), 0.0f, float(EmissionModule::kMaxNumBursts));
    for (const ParticleSystemEmissionBurst& burst : emission.bursts)
    {
        CheckRange(burst.time, 0.0f, s.lengthInSec);
        CheckRange(burst.repeatInterval, EmissionModule::kMinRepeatInterval, INFINITY);
        CheckRange(float(burst.cycleCount), 0.0f, INFINITY);
        CheckRange(burst.countCurve.scalar, 0.0f, INFINITY);
    }
    float accumulators[2] = {0.0f, 0.0f};
    ParticleRandom random(1);
    size_t rate = 0;
    if (emission.EmissionCountOverTime(accumulators, random, &rate, 0.0f, s.lengthInSec, s.lengthInSec, 1000) > 1000 ||
        !(accumulators[1] >= 0.0f && accumulators[1] < 1.0f))
        std::abort();
    ShapeModule& shape = system.GetModules().shape;
    CheckRange(float(shape.type), 0.0f, 17.0f);
    CheckRange(shape.radius.value, 0.01f, INFINITY);
    CheckRange(shape.arc.value, 0.0f, 360.0f);
    CheckRange(shape.angle, 0.0f, 90.0f);
    CheckRange(shape.radiusThickness, 0.0f, 1.0f);
    CheckRange(shape.randomDirectionAmount, 0.0f, 1.0f);
    shape.ResetSeed(s);
    shape.Update(s, system.GetState(), 0.02f);
    for (size_t i = 0; i < particles.GetParticleCount(); ++i)
        for (int axis = 0; axis < 3; ++axis)
            particles.position[axis][i] = particles.velocity[axis][i] = 0.0f;
    shape.Start(system.GetState(), particles, accumulators, MathConstants::Identity3x3(), 0, 1, particles.GetParticleCount());
    for (size_t i = 0; i < particles.GetParticleCount(); ++i)
    {
        const float vx = particles.velocity[0][i], vy = particles.velocity[1][i], vz = particles.velocity[2][i];
        // A shape that placed the particle gave it a unit direction; one that placed nothing
        // left it at rest.
        const float speed = vx * vx + vy * vy + vz * vz;
        if (std::isnan(speed) || (speed != 0.0f && std::fabs(speed - 1.0f) > 1e-3f))
            std::abort();
    }

    // The collision, sub-emitter and texture-sheet settings keep their rules; the plane response
    // and the frame positions run over the particles.
    CollisionModule& collision = system.GetModules().collision;
    CheckRange(float(collision.type), 0.0f, 1.0f);
    CheckRange(float(collision.collisionMode), 0.0f, 1.0f);
    CheckRange(float(collision.quality), 0.0f, 2.0f);
    CheckRange(float(collision.maxCollisionShapes), 0.0f, INFINITY);
    CheckRange(collision.radiusScale, 0.0001f, INFINITY);
    CheckRange(collision.voxelSize, 0.0001f, INFINITY);
    CheckRange(collision.colliderForce, 0.0f, INFINITY);
    CheckRange(collision.m_Dampen.scalar, 0.0f, 1.0f);
    CheckRange(collision.m_Bounce.scalar, 0.0f, 2.0f);
    CheckRange(collision.m_EnergyLossOnCollision.minScalar, 0.0f, 1.0f);
    {
        ParticleSystemUpdateData context(kMemTempAlloc);
        context.settings = &system.GetMainSettings();
        context.state = &system.GetState();
        context.collisionPlanes.push_back(CollisionPlane{{0.0f, 1.0f, 0.0f}, 0.0f, 1});
        CollisionModuleParameters params;
        params.bounce = &collision.m_Bounce;
        params.energyLoss = &collision.m_EnergyLossOnCollision;
        params.dampen = &collision.m_Dampen;
        params.maxKillSpeedSq = collision.maxKillSpeed * collision.maxKillSpeed;
        params.radiusFactor = collision.radiusScale * 0.5f;
        ParticleCollisionHitList hits(kMemTempAlloc);
        CollisionModule::CollidePlanes(context, particles, params, 0, hits);
        collision.Respond(context, particles, params, hits, step);
        for (size_t i = 0; i < particles.GetParticleCount(); ++i)
            if (!(particles.agePercent[i] >= 0.0f))
                std::abort();
    }
    const UVModule& uv = system.GetModules().uv;
    CheckRange(float(uv.tilesX), 1.0f, INFINITY);
    CheckRange(float(uv.tilesY), 1.0f, INFINITY);
    CheckRange(float(uv.mode), 0.0f, 1.0f);
    CheckRange(float(uv.animationType), 0.0f, 1.0f);
    CheckRange(float(uv.rowIndex), 0.0f, float(uv.tilesY - 1));
    CheckRange(uv.cycles, 1.0f, INFINITY);
    CheckRange(uv.flipU, 0.0f, 1.0f);
    CheckRange(uv.frameOverTime.scalar, 0.0f, 0.9999f);
    CheckRange(uv.startFrame.minScalar, 0.0f, 0.9999f);
    {
        float frames[8];
        uv.UpdateUVs(particles, frames);
        for (size_t i = 0; i < particles.GetParticleCount(); ++i)
            CheckRange(frames[i], 0.0f, 1.0f);
    }
    const SubModule& sub = system.GetModules().sub;
    if (sub.CountSubEmitterEntries() > sub.subEmitters.size())
        std::abort();

    // The trigger, trail, lights, inherit-velocity and custom-data settings keep their rules;
    // their steps, and wind of bad sources, run over the particles and leave them finite.
    ParticleSystemModules& more = system.GetModules();
    const TriggerModule& trigger = more.trigger;
    for (int32_t action : {trigger.inside, trigger.outside, trigger.enter, trigger.exit})
        CheckRange(float(action), 0.0f, 2.0f);
    CheckRange(trigger.radiusScale, 0.0001f, INFINITY);
    TrailModule& trail = more.trail;
    CheckRange(float(trail.mode), 0.0f, 1.0f);
    CheckRange(trail.ratio, 0.0f, 1.0f);
    CheckRange(trail.lifetime.scalar, 0.0f, 1.0f);
    CheckRange(trail.lifetime.minScalar, 0.0f, 1.0f);
    CheckRange(trail.minVertexDistance, 0.0f, INFINITY);
    CheckRange(float(trail.textureMode), 0.0f, 3.0f);
    CheckRange(float(trail.ribbonCount), 1.0f, INFINITY);
    CheckRange(trail.widthOverTrail.scalar, 0.0f, INFINITY);
    LightsModule& lights = more.lights;
    CheckRange(lights.ratio, 0.0f, 1.0f);
    CheckRange(float(lights.maxLights), 0.0f, INFINITY);
    CheckRange(lights.rangeCurve.scalar, 0.0f, INFINITY);
    CheckRange(lights.intensityCurve.minScalar, 0.0f, INFINITY);
    const InheritVelocityModule& inherit = more.inheritVelocity;
    CheckRange(float(inherit.m_Mode), 0.0f, 1.0f);
    CheckRange(inherit.m_Curve.scalar, -100000.0f, 100000.0f);
    const CustomDataModule& custom = more.customData;
    for (int stream = 0; stream < CustomDataModule::kStreamCount; ++stream)
    {
        CheckRange(float(custom.modes[stream]), 0.0f, 2.0f);
        CheckRange(float(custom.vectorComponentCounts[stream]), 1.0f, 4.0f);
    }
    {
        ParticleSystemUpdateData context(kMemTempAlloc);
        context.windSnapshots.push_back(WindSnapshot{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 1, std::nanf(""), 1.0f});
        context.windSnapshots.push_back(WindSnapshot{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 9, 1.0f, 1.0f});
        particles.EnsureInitialVelocity();
        inherit.Update(s, system.GetState(), particles, 0, n);
        more.externalForces.Update(context, s, system.GetState(), particles, 0, n, step);
        particles.EnsureCustomData(0);
        particles.EnsureCustomData(1);
        custom.Update(particles, 0, n);
        particles.EnsureTrailHistory();
        trail.PostUpdate(s, system.GetState(), particles, 0, step, 0);
        trigger.PostUpdate(context, s, system.GetState(), particles, 0, 0.02f);
        particles.EnsureLightBits();
        lights.Start(particles, 0, n);
        for (size_t i = 0; i < particles.GetParticleCount(); ++i)
            if (std::isnan(particles.agePercent[i]) || particles.trailHistory.count[i] > particles.trailHistory.capacityPerParticle)
                std::abort();
    }

    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.SetupWrite(memory, 0);
    system.TransferWrite(write);
    write.CompleteWriting();
    DestroyObjectHighLevel(object);
    return 0;
}
