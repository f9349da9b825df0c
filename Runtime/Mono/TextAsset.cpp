/*
 * Implements the text asset's creation, type identity and serialization. The attached
 * ClassImplementation lets engine code create instances through Produce, and Transfer moves the
 * text after the base class's fields.
 */
#include "Runtime/Mono/TextAsset.h"

#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"

namespace
{
// The constant exists for its initializer, which registers the class during static initialization.
const bool kTextAssetAttached = AttachClassImplementation(
    ClassType::TextAsset, ClassImplementation{&TextAsset::Produce, static_cast<int32_t>(sizeof(TextAsset)), nullptr, nullptr, nullptr});
} // namespace

TextAsset::TextAsset(MemLabelId label) : NamedObject(label), m_Script(kMemString)
{
}

TextAsset::~TextAsset() = default;

const TypeRecord* TextAsset::GetType() const
{
    return &ClassType::TextAsset;
}

Object* TextAsset::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(TextAsset, label)(label);
}

void TextAsset::SetScriptText(const core::string& text)
{
    // Passing the size keeps embedded zero bytes: "a", zero, "b" stays three bytes long.
    m_Script.assign(text.c_str(), text.size());
}

template <class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The text holds no reference.
    if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        transfer.Transfer(m_Script, "m_Script", kTextAssetScriptMetaFlags);
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(TextAsset)
