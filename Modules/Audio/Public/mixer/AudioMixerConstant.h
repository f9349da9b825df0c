// The audio mixer's compiled description (the mixer constant): one read-only block with groups,
// effects, snapshots, exposed parameters and names, every array reached through a 64-bit signed
// offset stored in the block and relative to that offset field itself (0: none). The reader
// below checks counts, offsets and indices against the block before the runtime uses it. Any
// thread (the block is never written).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace AudioMixer
{
// Header field offsets.
constexpr size_t kGroupCountOffset = 0;
constexpr size_t kGroupsOffset = 8;
constexpr size_t kGroupIdentifiersOffset = 16;
constexpr size_t kEffectCountOffset = 24;
constexpr size_t kEffectsOffset = 32;
constexpr size_t kSideChainBufferCountOffset = 48;
constexpr size_t kSnapshotCountOffset = 56;
constexpr size_t kSnapshotsOffset = 64;
constexpr size_t kGroupNamesOffset = 88;
constexpr size_t kPluginNamesOffset = 120;
constexpr size_t kExposedCountOffset = 128;
constexpr size_t kExposedIndicesOffset = 144;
constexpr size_t kHeaderSize = 152;

constexpr size_t kGroupRecordSize = 16;
constexpr size_t kEffectRecordSize = 40;
constexpr size_t kSnapshotRecordSize = 40;
constexpr size_t kGroupIdentifierSize = 16;
/// Effect types below 1000 other than these are the kit's built-in units.
constexpr int32_t kEffectDuckVolume = -5;
constexpr int32_t kEffectReceive = -4;
constexpr int32_t kEffectSend = -3;
constexpr int32_t kEffectEmbeddedFader = -2;
constexpr int32_t kFirstPluginEffect = 1000;
/// Counts a constant may hold (more is refused as damaged).
constexpr uint32_t kMaxGroups = 4096;
constexpr uint32_t kMaxEffects = 16384;
constexpr uint32_t kMaxValues = 1u << 20;
constexpr uint32_t kMaxUnitParameters = 256;

struct GroupRecord
{
    int32_t parent;
    int32_t volumeIndex;
    int32_t pitchIndex;
    uint8_t mute, solo, bypassEffects, padding;
};
static_assert(sizeof(GroupRecord) == kGroupRecordSize, "the stored layout");

struct EffectRecord
{
    int32_t type;
    int32_t group;
    int32_t sendTarget;
    int32_t wetLevelIndex;
    int32_t dryReference;
    uint8_t bypass, padding[3];
    uint32_t parameterCount;
    uint32_t padding2;
    int64_t parameterIndices; ///< offset pointer to int32 value indices
};
static_assert(sizeof(EffectRecord) == kEffectRecordSize, "the stored layout");

struct SnapshotRecord
{
    uint32_t unused;
    uint32_t valueCount;
    int64_t values;           ///< offset pointer to floats
    int32_t defaultTransition;
    uint32_t overrideCount;
    int64_t overrideTypes;    ///< offset pointer to int32 transition types
    int64_t overrideIndices;  ///< offset pointer to int32 value indices
};
static_assert(sizeof(SnapshotRecord) == kSnapshotRecordSize, "the stored layout");

/// A view of a constant that passed Validate: every accessor stays inside the block.
class ConstantView
{
public:
    ConstantView(const void* block, size_t size) : m_Block(static_cast<const uint8_t*>(block)), m_Size(size) {}

    /// Counts, offsets, value indices and names all inside the block, snapshots of one value
    /// count, groups' parents before them: false (with the reason) for anything else.
    bool Validate(const char** reason) const;

    uint32_t GroupCount() const { return U32(kGroupCountOffset); }
    uint32_t EffectCount() const { return U32(kEffectCountOffset); }
    uint32_t SideChainBufferCount() const { return U32(kSideChainBufferCountOffset); }
    uint32_t SnapshotCount() const { return U32(kSnapshotCountOffset); }
    uint32_t ExposedCount() const { return U32(kExposedCountOffset); }
    GroupRecord Group(uint32_t i) const { return Read<GroupRecord>(Target(kGroupsOffset) + i * kGroupRecordSize); }
    EffectRecord Effect(uint32_t i) const { return Read<EffectRecord>(Target(kEffectsOffset) + i * kEffectRecordSize); }
    SnapshotRecord Snapshot(uint32_t i) const { return Read<SnapshotRecord>(Target(kSnapshotsOffset) + i * kSnapshotRecordSize); }
    /// The four identifier words of group i.
    void GroupIdentifier(uint32_t i, uint32_t out[4]) const { std::memcpy(out, m_Block + Target(kGroupIdentifiersOffset) + i * kGroupIdentifierSize, 16); }
    int32_t EffectParameterIndex(uint32_t effect, uint32_t k) const;
    float SnapshotValue(uint32_t snapshot, uint32_t i) const;
    /// The first byte of the snapshot's values (value count floats, not necessarily aligned).
    const uint8_t* SnapshotValueBytes(uint32_t snapshot) const;
    int32_t SnapshotOverrideType(uint32_t snapshot, uint32_t k) const;
    int32_t SnapshotOverrideIndex(uint32_t snapshot, uint32_t k) const;
    int32_t ExposedIndex(uint32_t i) const { return Read<int32_t>(Target(kExposedIndicesOffset) + i * 4); }
    /// Group i's name (checked to be terminated inside the block).
    const char* GroupName(uint32_t i) const { return NthString(kGroupNamesOffset, i); }
    /// String n of the plug-in name table, or null when the table has fewer.
    const char* PluginName(uint32_t n) const { return NthString(kPluginNamesOffset, n); }
    uint32_t ValueCount() const { return SnapshotCount() > 0 ? Snapshot(0).valueCount : 0; }

private:
    template<class T>
    T Read(size_t at) const
    {
        T value;
        std::memcpy(&value, m_Block + at, sizeof(T));
        return value;
    }
    uint32_t U32(size_t at) const { return Read<uint32_t>(at); }
    /// The absolute position an offset pointer at `at` names (0 for none).
    size_t Target(size_t at) const;
    /// Whether [start, start + count × size) lies in the block (false for an absent array with a count).
    bool ArrayFits(size_t pointerAt, uint64_t count, size_t elementSize) const;
    const char* NthString(size_t pointerAt, uint32_t n) const;

    const uint8_t* m_Block;
    size_t m_Size;
};
} // namespace AudioMixer
