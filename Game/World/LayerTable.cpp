#include "Game/World/LayerTable.h"

#include "Managed/OndrelEngine/CoreModule/LayerMask.h"

namespace Brelloq
{
namespace
{
// The names of entries 0 to 7, as the game's data names its layers.
constexpr const char* kLayerNames[LayerTable::kEntryCount] = {
    "Walker", "Piece", "Hidden", "Overlay", "Handle", "Blocker", "Backdrop", "Effect",
};

mr::Array<int32_t> Entries(std::initializer_list<int32_t> indices)
{
    mr::Array<int32_t> layers = mr::Array<int32_t>::New(static_cast<int64_t>(indices.size()));
    int32_t at = 0;
    for (int32_t index : indices)
        layers[at++] = LayerTable::GetLayer(index);
    return layers;
}
} // namespace

void LayerTable::Initialize()
{
    Statics& s = S();
    // A table put back from a copy taken before the class was first initialised has no entries.
    if (!s.layerEntries || s.layerEntries.get_Length() != kEntryCount)
        s.layerEntries = mr::Array<int32_t>::New(kEntryCount);
    for (int32_t i = 0; i < kEntryCount; ++i)
        s.layerEntries[i] = OndrelEngine::LayerMask::NameToLayer(mr::String::FromUtf8(kLayerNames[i]));
    s.pieceLayer = s.layerEntries[1];
    s.pickMask = ~MaskOfUnion(Entries({2, 3, 4}), Entries({7}));
    s.rayMask = ~MaskOfUnion(Entries({2, 3, 4}), Entries({5}));
}

int32_t LayerTable::MaskOf(mr::Array<int32_t> layers)
{
    // Unsigned, so that layer 31 (and -1, which stands for it) shifts into the sign bit safely.
    uint32_t mask = 0;
    for (int32_t i = 0; i < layers.get_Length(); ++i)
        mask |= 1u << (static_cast<uint32_t>(layers[i]) & 31u);
    return static_cast<int32_t>(mask);
}

int32_t LayerTable::MaskOfUnion(mr::Array<int32_t> first, mr::Array<int32_t> second)
{
    return MaskOf(first) | MaskOf(second);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::LayerTable, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "LayerTable");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, layerEntries, mr::Public);
    MR_STATIC_FIELD(c, pieceLayer, mr::Public);
    MR_STATIC_FIELD(c, pickMask, mr::Public);
    MR_STATIC_FIELD(c, rayMask, mr::Public);
    MR_STATIC_METHOD(c, Initialize, mr::Public);
    MR_STATIC_METHOD(c, MaskOf, mr::Public);
    MR_STATIC_METHOD(c, MaskOfUnion, mr::Public);
    MR_STATIC_METHOD(c, ContainsAll, mr::Public);
    MR_STATIC_METHOD(c, GetLayer, mr::Public);
}
