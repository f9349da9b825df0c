/*
 * Registers and serializes a plain data object that holds an asset list and a list of archive
 * names. Transfer handles both lists, and LoadSceneOperation reads them to decide what to load
 * first.
 */
#include "Runtime/SceneManager/PreloadData.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Serialize/FieldTransfer.h"

namespace PreloadDataDetail
{
// The constant exists for its initializer, which registers the class, with Produce as its factory,
// during static initialization.
const bool kPreloadDataAttached = AttachClassImplementation(
    ClassType::PreloadData, ClassImplementation{&PreloadData::Produce, static_cast<int32_t>(sizeof(PreloadData)), nullptr, nullptr, nullptr});
} // namespace PreloadDataDetail

PreloadData::PreloadData(MemLabelId label) : NamedObject(label)
{
}

PreloadData::~PreloadData() = default;

const TypeRecord* PreloadData::GetType() const
{
    return &ClassType::PreloadData;
}

Object* PreloadData::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(PreloadData, label)(label);
}

template <class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    // Base fields go first, then the two lists; a format read by position depends on this order.
    Super::Transfer(transfer);
    TransferAlignedArray(transfer, m_Assets, "m_Assets");
    // Archive names hold no reference.
    if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        TransferAlignedArray(transfer, m_Dependencies, "m_Dependencies");
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(PreloadData)
