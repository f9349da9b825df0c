#include "Runtime/BaseClasses/NamedObject.h"

#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Core/String.h"

namespace
{
// Abstract: instances are never created through the class's factory.
Object* ProduceNamedObject(MemLabelId, ObjectCreationMode)
{
    return nullptr;
}

const bool kNamedObjectAttached = AttachClassImplementation(
    ClassType::NamedObject, ClassImplementation{&ProduceNamedObject, static_cast<int32_t>(sizeof(NamedObject)), nullptr, nullptr, nullptr});
} // namespace

NamedObject::NamedObject(MemLabelId label) : EditorExtension(label)
{
    InternedString::SetEmpty(m_Name);
}

NamedObject::~NamedObject()
{
    InternedString::Release(m_Name);
}

const TypeRecord* NamedObject::GetType() const
{
    return &ClassType::NamedObject;
}

const char* NamedObject::GetName() const
{
    return m_Name.c_str() != nullptr ? m_Name.c_str() : "";
}

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(name, GetName()) == 0)
        return;
    InternedString::Create(m_Name, name, GetMemoryLabel());
}

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Remapping visits no reference here.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return;
    else
    {
        // The stored name is always this class's, also where a derived class names itself
        // otherwise (a shader's GetName is its shader name).
        core::string name(NamedObject::GetName(), kMemTempAlloc);
        transfer.Transfer(name, "m_Name", kMetaInternalField);
        // A name read from data is shared under "String", not under the object's label.
        if (TransferFunction::IsReading() && std::strcmp(name.c_str(), NamedObject::GetName()) != 0)
            InternedString::Create(m_Name, name.c_str(), kMemString);
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(NamedObject)

// Derived classes transfer their base part through these.
template void NamedObject::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void NamedObject::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void NamedObject::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void NamedObject::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void NamedObject::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);
