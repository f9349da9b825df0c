/*
 * Serialises a mixer description into one contiguous byte image: a fixed header followed by the
 * arrays it refers to. Mixer::Build writes counts at fixed positions and has Block append each
 * array, which also fills in the matching offset field. Offsets are relative to the field that
 * holds them, so the finished image can be copied anywhere as a whole.
 */
#include "Tests/Support/AudioMixerBuilder.h"

#include <cstring>

namespace AudioMixerBuilder
{
namespace
{
// Growing byte buffer addressed by position. Positions stay valid when the vector reallocates;
// pointers into it would not.
class Block
{
public:
    explicit Block(size_t header) : m_Bytes(header, 0) {}
    template<class T>
    void PutAt(size_t at, T value) { std::memcpy(m_Bytes.data() + at, &value, sizeof(T)); }
    /// Appends the bytes (8-aligned) and points the offset field at `field` to them; none for no bytes.
    size_t Append(size_t field, const void* bytes, size_t size)
    {
        // The offset field keeps its initial 0, which therefore marks an absent array.
        if (size == 0)
            return 0;
        // A block of 162 bytes is padded to 168 before the new data starts.
        while (m_Bytes.size() % 8 != 0)
            m_Bytes.push_back(0);
        const size_t at = m_Bytes.size();
        m_Bytes.resize(at + size);
        std::memcpy(m_Bytes.data() + at, bytes, size);
        // For a field at 8 and data at 152 the stored offset is 144.
        PutAt<int64_t>(field, static_cast<int64_t>(at) - static_cast<int64_t>(field));
        return at;
    }
    std::vector<uint8_t> m_Bytes;
};
} // namespace

std::vector<uint8_t> Mixer::Build() const
{
    // The last header field is the 8-byte offset at 144, so the header ends at 152. Fields not set
    // below stay zero.
    Block block(152);
    block.PutAt<uint32_t>(0, static_cast<uint32_t>(groups.size()));
    block.PutAt<uint32_t>(24, static_cast<uint32_t>(effects.size()));
    block.PutAt<uint32_t>(48, sideChainBuffers);
    block.PutAt<uint32_t>(56, static_cast<uint32_t>(snapshots.size()));
    block.PutAt<uint32_t>(128, static_cast<uint32_t>(exposedIndices.size()));

    std::vector<uint8_t> records(groups.size() * 16, 0), identifiers(groups.size() * 16, 0);
    std::string names;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        const Group& group = groups[g];
        // A group record is 16 bytes: three 32-bit numbers, three flag bytes and one byte left
        // zero.
        const int32_t words[3] = {group.parent, group.volumeIndex, group.pitchIndex};
        std::memcpy(records.data() + g * 16, words, 12);
        records[g * 16 + 12] = group.mute;
        records[g * 16 + 13] = group.solo;
        records[g * 16 + 14] = group.bypassEffects;
        std::memcpy(identifiers.data() + g * 16, group.identifier, 16);
        // Names run together in group order, each closed by a zero byte: "A" and "BC" take 5
        // bytes.
        names += group.name;
        names.push_back('\0');
    }
    block.Append(8, records.data(), records.size());
    block.Append(16, identifiers.data(), identifiers.size());
    block.Append(88, names.data(), names.size());
    std::string plugins;
    for (const std::string& name : pluginNames)
    {
        plugins += name;
        plugins.push_back('\0');
    }
    block.Append(120, plugins.data(), plugins.size());
    block.Append(144, exposedIndices.data(), exposedIndices.size() * 4);

    std::vector<uint8_t> effectRecords(effects.size() * 40, 0);
    // The zeroed records are appended first and filled in place afterwards. Each holds an offset
    // relative to its own field, so its final position must be known before its parameter array is
    // appended.
    const size_t effectsAt = block.Append(32, effectRecords.data(), effectRecords.size());
    for (size_t e = 0; e < effects.size(); ++e)
    {
        const Effect& effect = effects[e];
        const size_t at = effectsAt + e * 40;
        const int32_t words[5] = {effect.type, effect.group, effect.sendTarget, effect.wetLevelIndex, effect.dryReference};
        for (size_t k = 0; k < 5; ++k)
            block.PutAt<int32_t>(at + k * 4, words[k]);
        block.PutAt<uint8_t>(at + 20, effect.bypass ? 1 : 0);
        // The count precedes the offset at 32, and the bytes between them stay zero.
        block.PutAt<uint32_t>(at + 24, static_cast<uint32_t>(effect.parameterIndices.size()));
        block.Append(at + 32, effect.parameterIndices.data(), effect.parameterIndices.size() * 4);
    }

    std::vector<uint8_t> snapshotRecords(snapshots.size() * 40, 0);
    // Same order as for the effects: records first, then the arrays each one refers to.
    const size_t snapshotsAt = block.Append(64, snapshotRecords.data(), snapshotRecords.size());
    for (size_t s = 0; s < snapshots.size(); ++s)
    {
        const Snapshot& snapshot = snapshots[s];
        const size_t at = snapshotsAt + s * 40;
        block.PutAt<uint32_t>(at + 4, static_cast<uint32_t>(snapshot.values.size()));
        block.Append(at + 8, snapshot.values.data(), snapshot.values.size() * 4);
        block.PutAt<int32_t>(at + 16, snapshot.transition);
        block.PutAt<uint32_t>(at + 20, static_cast<uint32_t>(snapshot.overrides.size()));
        // Splits the pairs into two parallel arrays that share the count at 20; entry k of both
        // belongs to the same override.
        std::vector<int32_t> types, indices;
        for (const auto& [index, type] : snapshot.overrides)
        {
            indices.push_back(index);
            types.push_back(type);
        }
        block.Append(at + 24, types.data(), types.size() * 4);
        block.Append(at + 32, indices.data(), indices.size() * 4);
    }
    return block.m_Bytes;
}
} // namespace AudioMixerBuilder
