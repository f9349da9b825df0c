/*
 * Builds and searches the table that leads from a binding name to its row. Names become CRC-32
 * keys, AddBinding appends rows in any hash order and Find searches by halves, so Sort must run
 * after the last AddBinding and before the first Find.
 */
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Utilities/Checksum.h"

uint32_t ParticleBindingNameHash(const char* name)
{
    // A null name gets the empty name's hash, so strlen never sees a null pointer.
    return name != nullptr ? ComputeCRC32(name, std::strlen(name)) : ComputeCRC32("", 0);
}

const TypeRecord* ParticleBindingBoolType()
{
    return &MessageParameterType::Bool;
}

const TypeRecord* ParticleBindingFloatType()
{
    return &MessageParameterType::Float;
}

void ParticleSystemPropertyBindings::AddBinding(uint32_t nameHash, const IParticleSystemModulePropertyBindings* bindings,
    const TypeRecord* valueType, int32_t index)
{
    m_Rows.push_back(PropertyBindingRow{nameHash, bindings, valueType, index});
}

namespace
{
bool ParticleBindingRowHashLess(const PropertyBindingRow& a, int32_t key)
{
    // Must agree with Sort's signed order: 0x80000000 counts as negative and comes before 1.
    return static_cast<int32_t>(a.nameHash) < key;
}
} // namespace

void ParticleSystemPropertyBindings::Sort()
{
    // Stable, so among rows with equal hashes the first one added stays first and is the one Find
    // returns.
    std::stable_sort(m_Rows.begin(), m_Rows.end(), [](const PropertyBindingRow& a, const PropertyBindingRow& b) {
        return static_cast<int32_t>(a.nameHash) < static_cast<int32_t>(b.nameHash);
    });
}

const PropertyBindingRow* ParticleSystemPropertyBindings::Find(uint32_t nameHash) const
{
    const PropertyBindingRow* end = m_Rows.end();
    const PropertyBindingRow* found = std::lower_bound(m_Rows.begin(), end, static_cast<int32_t>(nameHash), ParticleBindingRowHashLess);
    // The search can stop at the end or at a larger hash; both mean the key is absent.
    return found != end && found->nameHash == nameHash ? found : nullptr;
}

void SyncParticleSystemForSet(ParticleSystem& system)
{
    if (system.IsUpdatingOnCurrentThread())
    {
        // Waiting here would wait for the very job that is running.
#if !defined(NDEBUG)
        AssertMsg(false, "A particle system value was set from inside the system's own update job.");
#else
        ErrorStringObject("A particle system value was set from inside the system's own update job.", system.GetInstanceID());
#endif
        return;
    }
    system.SyncJobs(true);
}
