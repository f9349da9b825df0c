/*
 * Follows the self-relative offsets of one stored block and hands out the numbers and names they
 * lead to. The indexed getters check no range themselves, so Validate has to accept the block
 * first; Validate in turn reads an array through them only after ArrayFits has accepted its
 * extent. Numbers are copied out with memcpy because nothing here guarantees alignment, while
 * NthString and SnapshotValueBytes answer pointers into the block, which live no longer than the
 * block does.
 */
#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"

namespace AudioMixer
{
// An offset counts from its own field: 120 stored at position 32 leads to 152, and a negative one
// leads backwards. Zero and a target outside the block both come out as 0, so callers cannot tell
// them apart. The eight bytes of the field must already be known to lie in the block.
size_t ConstantView::Target(size_t at) const
{
    const int64_t offset = Read<int64_t>(at);
    if (offset == 0)
        return 0;
    // In 64-bit arithmetic: a target before the block or past it is no target.
    const int64_t target = static_cast<int64_t>(at) + offset;
    if (target < 0 || static_cast<uint64_t>(target) > m_Size)
        return 0;
    return static_cast<size_t>(target);
}

bool ConstantView::ArrayFits(size_t pointerAt, uint64_t count, size_t elementSize) const
{
    if (count == 0)
        return true;
    if (pointerAt + 8 > m_Size)
        return false;
    const int64_t offset = Read<int64_t>(pointerAt);
    if (offset == 0)
        return false;
    const int64_t start = static_cast<int64_t>(pointerAt) + offset;
    if (start < 0 || static_cast<uint64_t>(start) > m_Size)
        return false;
    // Dividing the room left avoids a product that could wrap. With 1000 bytes, a start at 904 and
    // 40-byte records, 96 / 40 gives 2, so a count of 3 is refused.
    return count <= (m_Size - static_cast<uint64_t>(start)) / elementSize;
}

// Names lie back to back, each closed by a zero byte, so reaching entry n means walking over the n
// before it. With "Master" at 300, its zero is at 306 and entry 1 starts at 307.
const char* ConstantView::NthString(size_t pointerAt, uint32_t n) const
{
    size_t at = Target(pointerAt);
    if (at == 0)
        return nullptr;
    for (uint32_t i = 0;; ++i)
    {
        // The search covers just what is left of the block, so an unterminated last name gives
        // null instead of a read past the end.
        const void* end = std::memchr(m_Block + at, 0, m_Size - at);
        if (end == nullptr)
            return nullptr;
        if (i == n)
            return reinterpret_cast<const char*>(m_Block + at);
        at = static_cast<size_t>(static_cast<const uint8_t*>(end) - m_Block) + 1;
        if (at >= m_Size)
            return nullptr;
    }
}

// The second hop needs the field's place inside the block, not a copied record, since the offset
// is relative to that place. With the effects at 200, effect 1 is at 240 and its field at 272; 48
// stored there leads to 320, and k = 2 is read at 328.
int32_t ConstantView::EffectParameterIndex(uint32_t effect, uint32_t k) const
{
    const size_t record = Target(kEffectsOffset) + effect * kEffectRecordSize;
    return Read<int32_t>(Target(record + offsetof(EffectRecord, parameterIndices)) + k * 4);
}

float ConstantView::SnapshotValue(uint32_t snapshot, uint32_t i) const
{
    const size_t record = Target(kSnapshotsOffset) + snapshot * kSnapshotRecordSize;
    return Read<float>(Target(record + offsetof(SnapshotRecord, values)) + i * 4);
}

const uint8_t* ConstantView::SnapshotValueBytes(uint32_t snapshot) const
{
    const size_t record = Target(kSnapshotsOffset) + snapshot * kSnapshotRecordSize;
    return m_Block + Target(record + offsetof(SnapshotRecord, values));
}

int32_t ConstantView::SnapshotOverrideType(uint32_t snapshot, uint32_t k) const
{
    const size_t record = Target(kSnapshotsOffset) + snapshot * kSnapshotRecordSize;
    return Read<int32_t>(Target(record + offsetof(SnapshotRecord, overrideTypes)) + k * 4);
}

int32_t ConstantView::SnapshotOverrideIndex(uint32_t snapshot, uint32_t k) const
{
    const size_t record = Target(kSnapshotsOffset) + snapshot * kSnapshotRecordSize;
    return Read<int32_t>(Target(record + offsetof(SnapshotRecord, overrideIndices)) + k * 4);
}

bool ConstantView::Validate(const char** reason) const
{
    const auto fail = [reason](const char* why) {
        if (reason != nullptr)
            *reason = why;
        return false;
    };
    if (m_Block == nullptr || m_Size < kHeaderSize)
        return fail("the block is smaller than its header");
    const uint32_t groups = GroupCount();
    const uint32_t effects = EffectCount();
    const uint32_t snapshots = SnapshotCount();
    if (groups == 0 || groups > kMaxGroups || effects > kMaxEffects || snapshots == 0 || SideChainBufferCount() > kMaxEffects)
        return fail("a count out of range");
    if (!ArrayFits(kGroupsOffset, groups, kGroupRecordSize) || !ArrayFits(kGroupIdentifiersOffset, groups, kGroupIdentifierSize) ||
        !ArrayFits(kEffectsOffset, effects, kEffectRecordSize) || !ArrayFits(kSnapshotsOffset, snapshots, kSnapshotRecordSize) ||
        !ArrayFits(kExposedIndicesOffset, ExposedCount(), 4))
        return fail("an array outside the block");
    const uint32_t values = Snapshot(0).valueCount;
    if (values > kMaxValues)
        return fail("a count out of range");
    // An index of -1 means no value and passes only where the field is optional.
    const auto valueIndex = [values](int32_t index, bool optional) { return (optional && index == -1) || (index >= 0 && static_cast<uint32_t>(index) < values); };
    for (uint32_t s = 0; s < snapshots; ++s)
    {
        const size_t record = Target(kSnapshotsOffset) + s * kSnapshotRecordSize;
        const SnapshotRecord snapshot = Snapshot(s);
        // Every snapshot interpolates against the same value arrays.
        if (snapshot.valueCount != values)
            return fail("snapshots of different value counts");
        if (!ArrayFits(record + offsetof(SnapshotRecord, values), values, 4) ||
            !ArrayFits(record + offsetof(SnapshotRecord, overrideTypes), snapshot.overrideCount, 4) ||
            !ArrayFits(record + offsetof(SnapshotRecord, overrideIndices), snapshot.overrideCount, 4))
            return fail("an array outside the block");
        for (uint32_t k = 0; k < snapshot.overrideCount; ++k)
            if (!valueIndex(SnapshotOverrideIndex(s, k), false))
                return fail("a value index out of range");
    }
    for (uint32_t i = 0; i < ExposedCount(); ++i)
        if (!valueIndex(ExposedIndex(i), false))
            return fail("a value index out of range");
    for (uint32_t g = 0; g < groups; ++g)
    {
        const GroupRecord group = Group(g);
        // A parent has to come earlier in the list, which rules out cycles and lets the runtime
        // use it as an index. Group 0 is the root, so its parent is not looked at.
        if ((g > 0 && (group.parent < 0 || static_cast<uint32_t>(group.parent) >= g)) || !valueIndex(group.volumeIndex, true) ||
            !valueIndex(group.pitchIndex, true))
            return fail("a group record out of range");
    }
    // Finding the last name proves the earlier ones too, because the walk passes over them all.
    if (GroupName(groups - 1) == nullptr)
        return fail("group names outside the block");
    for (uint32_t e = 0; e < effects; ++e)
    {
        const size_t record = Target(kEffectsOffset) + e * kEffectRecordSize;
        const EffectRecord effect = Effect(e);
        if (effect.group < 0 || static_cast<uint32_t>(effect.group) >= groups || !valueIndex(effect.wetLevelIndex, true) ||
            (effect.sendTarget != -1 && (effect.sendTarget < 0 || static_cast<uint32_t>(effect.sendTarget) >= effects)) ||
            (effect.dryReference != -1 && (effect.dryReference < 0 || static_cast<uint32_t>(effect.dryReference) >= effects)) ||
            effect.parameterCount > kMaxUnitParameters)
            return fail("an effect record out of range");
        if (!ArrayFits(record + offsetof(EffectRecord, parameterIndices), effect.parameterCount, 4))
            return fail("an array outside the block");
        for (uint32_t k = 0; k < effect.parameterCount; ++k)
            if (!valueIndex(EffectParameterIndex(e, k), false))
                return fail("a value index out of range");
    }
    return true;
}
} // namespace AudioMixer
