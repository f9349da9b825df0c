/*
 * Registration fills parallel arrays slot by slot. Binding scans the hashes for the attribute's
 * CRC-32 and leaves the slot number in targetWord, which reads and writes then use as a direct
 * index. Slots are not removed or reordered here, so a stored index stays good when properties are
 * added later.
 */
#include "Runtime/Animation/GenericPropertyBinding.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/Checksum.h"

bool GenericPropertyBinding::RegisterProperty(const char* name, const TypeRecord* valueType, Getter getter, Setter setter)
{
    if (m_Count >= kMaxProperties)
    {
        ErrorString(Format("GenericPropertyBinding holds at most %d properties; \"%s\" was not added", kMaxProperties, name));
        return false;
    }
    // Names are not compared with earlier ones: both look-ups stop at the first equal hash, so a
    // repeated name still binds to its first slot.
    m_Hashes[m_Count] = ComputeCRC32(name, std::strlen(name));
    m_Getters[m_Count] = getter;
    m_Setters[m_Count] = setter;
    m_Types[m_Count] = valueType;
    ++m_Count;
    return true;
}

float GenericPropertyBinding::ReadFloat(const BoundProperty& bound) const
{
    const uint64_t index = bound.targetWord;
    // The unsigned compare rejects an out-of-range word before it indexes the array; a property
    // without a getter also reads as 0.
    if (index >= static_cast<uint64_t>(m_Count) || m_Getters[index] == nullptr)
        return 0.0f;
    return m_Getters[index](bound.targetObject);
}

void GenericPropertyBinding::WriteFloat(const BoundProperty& bound, float value) const
{
    const uint64_t index = bound.targetWord;
    if (index < static_cast<uint64_t>(m_Count) && m_Setters[index] != nullptr)
        m_Setters[index](bound.targetObject, value);
}

bool GenericPropertyBinding::ResolveAttribute(const core::string& attribute, bool isObjectReference, GenericBinding& binding) const
{
    if (isObjectReference)
        return false;
    const uint32_t hash = ComputeCRC32(attribute.c_str(), attribute.size());
    for (int32_t i = 0; i < m_Count; ++i)
    {
        if (m_Hashes[i] == hash)
        {
            binding.attribute = hash;
            return true;
        }
    }
    return false;
}

const TypeRecord* GenericPropertyBinding::BindTarget(Object*, const GenericBinding& binding, BoundProperty& bound) const
{
    if (binding.isObjectReference)
        return nullptr;
    for (int32_t i = 0; i < m_Count; ++i)
    {
        if (m_Hashes[i] == binding.attribute)
        {
            // Only the slot is recorded here; the getter and setter take their object from
            // bound.targetObject.
            bound.targetWord = static_cast<uint64_t>(i);
            return m_Types[i];
        }
    }
    return nullptr;
}
