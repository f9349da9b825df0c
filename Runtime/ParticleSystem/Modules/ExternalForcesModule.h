// External forces: the scene's wind sources push the particles, each source's strength scaled by
// the module's multiplier. The sources are taken once per step on the main thread, before the
// system's job is scheduled (PrepareUpdate), into the step's data; the job's Update reads only
// that snapshot, so sources may change or go away while it runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemState;
struct ParticleSystemUpdateData;
struct WindSnapshot;
struct WindZoneEntry;
template<class T>
class List;
using WindZoneList = List<WindZoneEntry>;

class ExternalForcesModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ExternalForcesModule"; }
    bool Reset()
    {
        enabled = false;
        multiplier = 1.0f;
        return true;
    }

    // "multiplier" is stored as it is.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }

    // Main thread: the snapshot of every listed wind source, in list order, with the pulse at
    // the time manager's current time.
    static void PrepareUpdate(ParticleSystemUpdateData& data);
    // The same over a given list of sources (null: none).
    static void PrepareUpdate(ParticleSystemUpdateData& data, const WindZoneList* sources);
    // One source's record at `time` (false without a transform to place it).
    static bool MakeSnapshot(const WindZoneEntry& source, float time, WindSnapshot& out);
    // velocity += the wind of every snapshot over dt for particles [from, to) (dt per lane).
    void Update(const ParticleSystemUpdateData& data, const ParticleSystemMainSettings& settings, const ParticleSystemState& state,
        ParticleSystemParticles& particles, size_t from, size_t to, const float dt[4]) const;
    // The snapshot goes with the step.
    static void EndUpdate(ParticleSystemUpdateData& data);

    float multiplier = 1.0f;
};

// "ExternalForcesModule.enabled" and ".multiplier" (stored unchanged).
class ExternalForcesModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 2;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};
