/*
 * Connects animation curves to particle system values by name hash. At construction the binding
 * collects the rows of the module bindings objects into one table and sorts it. A curve's
 * attribute name is then hashed by ResolveAttribute, BindTarget stores that hash in the bound
 * property, and ReadFloat and WriteFloat look the row up by it and pass the row's own index to the
 * module's bindings object. The single instance lives in g_Binding: registering creates it and
 * hands it to the animation module, releasing withdraws it there before freeing it.
 */
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/CustomDataModule.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/LightsModule.h"
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"
#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/Modules/TriggerModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

namespace ParticleSystemPropertyBindingDetail
{
// The modules' bindings objects hold no state: one of each serves every system.
const ClampVelocityModulePropertyBindings kClampVelocity;
// These objects must outlive the binding, because the table's rows refer to them through their
// bindings pointer on each read and write.
const CollisionModulePropertyBindings kCollision;
const ColorBySpeedModulePropertyBindings kColorBySpeed;
const ColorModulePropertyBindings kColor;
const CustomDataModulePropertyBindings kCustomData;
const ExternalForcesModulePropertyBindings kExternalForces;
const EmissionModulePropertyBindings kEmission;
const ForceModulePropertyBindings kForce;
const InheritVelocityModulePropertyBindings kInheritVelocity;
const InitialModulePropertyBindings kInitial;
const LightsModulePropertyBindings kLights;
const NoiseModulePropertyBindings kNoise;
const RotationBySpeedModulePropertyBindings kRotationBySpeed;
const RotationModulePropertyBindings kRotation;
const ShapeModulePropertyBindings kShape;
const SizeBySpeedModulePropertyBindings kSizeBySpeed;
const SizeModulePropertyBindings kSize;
const TrailModulePropertyBindings kTrail;
const TriggerModulePropertyBindings kTrigger;
const UVModulePropertyBindings kUV;
const VelocityModulePropertyBindings kVelocity;

// In the modules' fixed order (the sub-emitter module has no animatable values).
const IParticleSystemModulePropertyBindings* const kModules[] = {&kClampVelocity, &kCollision, &kColorBySpeed, &kColor, &kCustomData,
    &kExternalForces, &kEmission, &kForce, &kInheritVelocity, &kInitial, &kLights, &kNoise, &kRotationBySpeed, &kRotation, &kShape,
    &kSizeBySpeed, &kSize, &kTrail, &kTrigger, &kUV, &kVelocity};

// Owned here. Null until registration succeeds in allocating it, and null again after release, so
// that a later registration can build a new one.
ParticleSystemPropertyBinding* g_Binding = nullptr;

// The type is compared exactly, not by inheritance, and this test is what makes the static_cast
// valid. A null target or an object of another type gives null, which callers treat as nothing to
// read or write.
ParticleSystem* SystemOf(const BoundProperty& bound)
{
    Object* target = bound.targetObject;
    return target != nullptr && target->GetType() == &ClassType::ParticleSystem ? static_cast<ParticleSystem*>(target) : nullptr;
}
} // namespace ParticleSystemPropertyBindingDetail

using namespace ParticleSystemPropertyBindingDetail;

// A module takes part only through its entry in kModules; a bindings constant that is missing from
// that array leaves its names unknown to the table.
ParticleSystemPropertyBinding::ParticleSystemPropertyBinding(MemLabelId label) : m_Table(label)
{
    for (const IParticleSystemModulePropertyBindings* module : kModules)
        module->RegisterBindings(m_Table);
    // Sorting comes once, after the last module has added its rows, since lookups by hash rely on
    // the sorted order. Rows added later would need another sort.
    m_Table.Sort();
}

float ParticleSystemPropertyBinding::ReadFloat(const BoundProperty& bound) const
{
    ParticleSystem* system = SystemOf(bound);
    // targetWord holds the name hash that BindTarget put there; the cast gives back the same 32
    // bits for the lookup.
    const PropertyBindingRow* row = m_Table.Find(static_cast<uint32_t>(bound.targetWord));
    if (system == nullptr || row == nullptr)
        return 0.0f;
    // The value a running job will use is the one read.
    SyncParticleSystemForSet(*system);
    // row->index is the module's own number for the value, not a position in the table, so it only
    // has meaning together with row->bindings.
    return row->bindings->GetValue(*system, row->index);
}

void ParticleSystemPropertyBinding::WriteFloat(const BoundProperty& bound, float value) const
{
    ParticleSystem* system = SystemOf(bound);
    const PropertyBindingRow* row = m_Table.Find(static_cast<uint32_t>(bound.targetWord));
    if (system == nullptr || row == nullptr)
        return;
    // The wait comes after both checks, so a curve with a wrong target or an unknown name costs no
    // synchronisation, and before SetValue, which changes data that jobs may be using.
    SyncParticleSystemForSet(*system);
    row->bindings->SetValue(*system, row->index, value);
}

bool ParticleSystemPropertyBinding::ResolveAttribute(const core::string& attribute, bool, GenericBinding& binding) const
{
    const uint32_t hash = ParticleBindingNameHash(attribute.c_str());
    // The hash is stored even when the lookup below fails, so the result, not the attribute, tells
    // whether the name is known. A row without a value type also counts as unknown.
    binding.attribute = hash;
    const PropertyBindingRow* row = m_Table.Find(hash);
    return row != nullptr && row->valueType != nullptr;
}

const TypeRecord* ParticleSystemPropertyBinding::BindTarget(Object* target, const GenericBinding& binding, BoundProperty& bound) const
{
    // Particle values are floats here, so reference curves are refused before the bound property
    // is touched.
    if (binding.isObjectReference)
        return nullptr;
    // This hash is all that ReadFloat and WriteFloat later have to find the row again. The target
    // object is not set here, though both of them read it from the bound property.
    bound.targetWord = binding.attribute;
    const PropertyBindingRow* row = m_Table.Find(binding.attribute);
    return row != nullptr ? row->valueType : nullptr;
}

ParticleSystemPropertyBinding* GetParticleSystemPropertyBinding()
{
    return g_Binding;
}

void RegisterParticleSystemPropertyBinding()
{
    // A repeated call keeps the existing instance and only registers it again. That also covers a
    // first call made while there was no animation module: the instance is kept and a later call
    // registers it.
    if (g_Binding == nullptr)
    {
        void* memory = AllocateMemory(sizeof(ParticleSystemPropertyBinding), 16, kMemParticles, kAllocateOptionNone, __FILE__, __LINE__);
        if (memory == nullptr)
            return;
        // Built with placement new in memory from AllocateMemory, so it has to be destroyed by an
        // explicit destructor call and FreeMemory with the same label, never by delete.
        g_Binding = new (memory) ParticleSystemPropertyBinding(kMemParticles);
    }
    if (IAnimation* animation = GetIAnimation())
        animation->RegisterAnimationBinding(&ClassType::ParticleSystem, ParticleSystemPropertyBinding::kBindingType, g_Binding);
}

void ReleaseParticleSystemPropertyBinding()
{
    if (g_Binding == nullptr)
        return;
    // The animation module keeps no binding it was handed past this point.
    if (IAnimation* animation = GetIAnimation())
        animation->RegisterAnimationBinding(&ClassType::ParticleSystem, ParticleSystemPropertyBinding::kBindingType, nullptr);
    // Destroyed only after the null registration above, so the animation module is not left with a
    // pointer to freed memory.
    g_Binding->~ParticleSystemPropertyBinding();
    FreeMemory(g_Binding, kMemParticles);
    g_Binding = nullptr;
}
