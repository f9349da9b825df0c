/*
 * Stores and loads an atlas's table of packed placements and hashes the keys it is looked up by.
 * The table is held twice over: a hash map for lookup and a key list that remembers insertion
 * order, and both are filled through AddRenderData so that they stay in step. Saving walks the key
 * list, so the output does not depend on how the map arranges its entries.
 */
#include "Runtime/2D/Common/SpriteAtlas.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/SpookyHash.h"

namespace
{
const bool kSpriteAtlasAttached = AttachClassImplementation(ClassType::SpriteAtlas,
    ClassImplementation{&SpriteAtlas::Produce, static_cast<int32_t>(sizeof(SpriteAtlas)), nullptr, nullptr, nullptr});

using StoredAtlasEntry = std::pair<SpriteRenderDataKey, SpriteAtlasData>;
} // namespace

template<>
struct SerializeTraits<SpriteAtlasData>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = false;
    // The rectangle, vectors, multiplier and settings take 16 + 8 + 8 + 16 + 4 + 4 = 56 bytes,
    // which leaves 12 for each of the two texture references.
    static constexpr size_t kMinimalByteSize = 80;
    static const char* GetTypeString() { return SpriteAtlasData::GetTypeString(); }
    template<class TransferFunction>
    static void Transfer(SpriteAtlasData& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

uint32_t HashSpriteRenderDataKey(const SpriteRenderDataKey& key)
{
    // Copied into a flat buffer so that the hash covers exactly the 24 bytes of the two values,
    // whatever the layout of the pair.
    uint8_t bytes[24];
    std::memcpy(bytes, key.first.data, 16);
    std::memcpy(bytes + 16, &key.second, 8);
    uint64_t h1 = 0;
    uint64_t h2 = 0;
    SpookyHash128(bytes, sizeof(bytes), &h1, &h2);
    const uint64_t folded = h1 ^ h2;
    // Both halves of the 128-bit result are combined, then the upper 32 bits are folded into the
    // lower, so the whole hash contributes.
    return uint32_t(folded) ^ uint32_t(folded >> 32);
}

SpriteAtlas::SpriteAtlas(MemLabelId label)
    : NamedObject(label)
    , m_RenderDataMap(label)
    , m_PackedSprites(kMemDynamicArray)
    , m_PackedSpriteNamesToIndex(kMemDynamicArray)
    , m_KeyOrder(kMemDynamicArray)
{
}

SpriteAtlas::~SpriteAtlas() = default;

const TypeRecord* SpriteAtlas::GetType() const
{
    return &ClassType::SpriteAtlas;
}

Object* SpriteAtlas::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(SpriteAtlas, label)(label);
}

template<class TransferFunction>
void SpriteAtlas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    ::TransferAlignedArray(transfer, m_PackedSprites, "m_PackedSprites");
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // The texture references sit inside the map's values and are updated in place; the keys
        // are left alone, so no entry has to move.
        m_RenderDataMap.ForEach([&transfer](const SpriteRenderDataKey&, SpriteAtlasData& data) {
            transfer.Transfer(data.texture, "texture");
            transfer.Transfer(data.alphaTexture, "alphaTexture");
        });
        return;
    }
    else
    {
        ::TransferAlignedArray(transfer, m_PackedSpriteNamesToIndex, "m_PackedSpriteNamesToIndex");
        dynamic_array<StoredAtlasEntry> entries(kMemTempAlloc);
        if constexpr (!TransferFunction::IsReading())
        {
            for (const SpriteRenderDataKey& key : m_KeyOrder)
                if (const SpriteAtlasData* data = m_RenderDataMap.Find(key))
                    entries.push_back(StoredAtlasEntry(key, *data));
        }
        // The entries are an array of pairs here but are stored under the map type name.
        transfer.TransferWithTypeString(entries, "m_RenderDataMap", CommonString::k_map);
        if constexpr (TransferFunction::IsReading())
        {
            if (!TransferHasReadError(transfer))
            {
                // File order; a repeated key keeps the first value.
                m_RenderDataMap.Clear();
                // Cleared together with the map: a key left here would be written again on the
                // next save, or twice if it was reloaded.
                m_KeyOrder.clear();
                for (const StoredAtlasEntry& entry : entries)
                    AddRenderData(entry.first, entry.second);
            }
        }
        transfer.Transfer(m_Tag, "m_Tag");
        transfer.Align();
        transfer.Transfer(m_IsVariant, "m_IsVariant");
        transfer.Align();
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(SpriteAtlas)
