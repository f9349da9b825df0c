// ParticleSystemPropertyBinding: how animation clips drive particle system properties. One
// instance for the program, registered with the animation module for ParticleSystem under its
// custom binding type; it holds the rows every module's bindings object declares (keyed by the
// CRC-32 of the property's name, sorted as signed numbers) and forwards reads and writes to the
// module that owns the row. Both wait for the system's jobs first, so that a value read is the
// one the next job uses and a value written never races a running one. Main thread.
#pragma once

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"

class ParticleSystemPropertyBinding final : public IAnimationBinding
{
public:
    // The custom binding type of particle system curves.
    static constexpr int kBindingType = 27;

    explicit ParticleSystemPropertyBinding(MemLabelId label);
    ~ParticleSystemPropertyBinding() = default;

    // 0 for a name no module declares.
    float ReadFloat(const BoundProperty& bound) const override;
    // Nothing for a name no module declares.
    void WriteFloat(const BoundProperty& bound, float value) const override;
    void WriteReference(const BoundProperty&, int32_t) const override {}
    int32_t ReadReference(const BoundProperty&) const override { return 0; }
    // The name's hash goes into the binding; true when a module declares it.
    bool ResolveAttribute(const core::string& attribute, bool isObjectReference, GenericBinding& binding) const override;
    // Null for reference curves and unknown hashes, else the value's type.
    const TypeRecord* BindTarget(Object* target, const GenericBinding& binding, BoundProperty& bound) const override;

    const ParticleSystemPropertyBindings& GetTable() const { return m_Table; }

private:
    ParticleSystemPropertyBindings m_Table;
};

// The binding in use (null before the particle class initialisation and after its cleanup).
ParticleSystemPropertyBinding* GetParticleSystemPropertyBinding();
// Class initialisation and cleanup: make and register it, and free it.
void RegisterParticleSystemPropertyBinding();
void ReleaseParticleSystemPropertyBinding();
