// The base of the particle modules: an `enabled` flag first after the dispatch table, and the
// interface through which the modules' property bindings reach them. Each module is a record in
// its system's module block, constructed with the system's memory label; main thread, read by the
// system's jobs.
#pragma once

#include <cstdint>

#include "Runtime/Memory/MemoryLabels.h"

// What animation bindings and scripts see of a module's properties.
class IParticleSystemProperties
{
public:
    virtual ~IParticleSystemProperties() {}
};

class ParticleSystemModule : public IParticleSystemProperties
{
public:
    explicit ParticleSystemModule(bool isEnabled = false) : enabled(isEnabled) {}
    ~ParticleSystemModule() override {}
    ParticleSystemModule(const ParticleSystemModule&) = delete;
    ParticleSystemModule& operator=(const ParticleSystemModule&) = delete;

    bool GetEnabled() const { return enabled; }

    // The stored form every module begins with; a module whose own fields are not stored yet
    // stores only this.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
    template<class TransferFunction>
    void TransferEnabled(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }
    void SetEnabled(bool on) { enabled = on; }

    bool enabled;
};

// An object reference held by a module, as an instance id (0 = none).
using ParticleObjectReference = int32_t;
