// The animatable values of particle modules by name: one row per value, keyed by the CRC-32 of
// the full binding name ("EmissionModule.rateOverTime.scalar", "looping", ...), answered by the
// module's stateless bindings object through the row's index. The table is filled once by the
// particle system's animation binding, sorted by hash compared as signed 32-bit numbers, and then
// only read (from any thread). Sets wait for the system's update job first; gets never wait.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"

class ParticleSystem;
class ParticleSystemPropertyBindings;
struct TypeRecord;

class IParticleSystemModulePropertyBindings
{
public:
    // Appends the module's rows in their fixed order, indices 0, 1, 2, ...
    virtual void RegisterBindings(ParticleSystemPropertyBindings& table) const = 0;
    // Row `index` of the module inside `system`: bools as 1 or 0, integers converted; 0 for an
    // index outside the module's rows.
    virtual float GetValue(const ParticleSystem& system, int32_t index) const = 0;
    // Writes row `index` under the set rules of its kind; nothing for an index outside the rows.
    virtual void SetValue(ParticleSystem& system, int32_t index, float value) const = 0;

protected:
    ~IParticleSystemModulePropertyBindings() = default;
};

struct PropertyBindingRow
{
    uint32_t nameHash;
    const IParticleSystemModulePropertyBindings* bindings;
    const TypeRecord* valueType; // bool for on/off values, float for every other
    int32_t index;
};

// The hash of a binding name: the standard CRC-32 of its bytes up to the terminating zero.
uint32_t ParticleBindingNameHash(const char* name);
// The value types rows carry.
const TypeRecord* ParticleBindingBoolType();
const TypeRecord* ParticleBindingFloatType();

class ParticleSystemPropertyBindings
{
public:
    explicit ParticleSystemPropertyBindings(MemLabelId label) : m_Rows(label) {}

    void AddBinding(uint32_t nameHash, const IParticleSystemModulePropertyBindings* bindings, const TypeRecord* valueType, int32_t index);
    // Ascending by hash as signed 32-bit numbers (the order lookups search in).
    void Sort();
    // The row whose hash equals the key (lower-bound search), or null.
    const PropertyBindingRow* Find(uint32_t nameHash) const;
    const PropertyBindingRow* Find(const char* name) const { return Find(ParticleBindingNameHash(name)); }

    const dynamic_array<PropertyBindingRow>& GetRows() const { return m_Rows; }
    size_t size() const { return m_Rows.size(); }

private:
    dynamic_array<PropertyBindingRow> m_Rows;
};

// The first step of every module set: waits for the system's update job (and its render-side
// work) unless the caller is that job itself, which would wait for itself; that misuse is
// reported instead.
void SyncParticleSystemForSet(ParticleSystem& system);

// The main module's 30 rows: the three bare main settings "looping", "simulationSpeed" and
// "startDelay", then the main module's own values.
class InitialModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 30;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};
