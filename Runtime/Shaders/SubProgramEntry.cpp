/*
 * Decodes one binary sub-program entry, a sequence of 32-bit little-endian words, padded strings
 * and code bytes, into a SerializedSubProgram. ParseInto walks the sections in their stored order
 * through an EntryReader, whose cursor moves forward only, so each field must be read or skipped
 * even when its value is unused. Every read checks the bytes left and reports false when they run
 * out; that stops the whole parse and the partial record is discarded. The entry's version decides
 * whether struct lists and the multisampled word are present.
 */
#include "Runtime/Shaders/SubProgramEntry.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Shaders/ShaderKeywords.h"

namespace SubProgramEntryDetail
{
// The number of reserved words after the program type.
constexpr int kReservedHeaderWords = 4;
// A stored parameter: its name's length word, then six words.
constexpr size_t kMinParameterBytes = 28;

// Built byte by byte, so it works at any alignment and on any host byte order: 78 56 34 12 gives
// 0x12345678.
uint32_t LoadWord(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
        (static_cast<uint32_t>(p[3]) << 24);
}

// Sizes compare in 64 bits, so a padded length near 4 GiB cannot wrap.
uint64_t Padded(uint64_t size)
{
    // Rounds up to a multiple of 4: 5 becomes 8 and 8 stays 8. For 0xFFFFFFFF the result is
    // 0x100000000, where 32-bit arithmetic would give 0.
    return (size + 3u) & ~uint64_t(3);
}

// A cursor at or past the end yields 0 instead of a negative difference that would become a huge
// size_t.
size_t BytesLeft(const uint8_t* cursor, const uint8_t* end)
{
    return cursor < end ? static_cast<size_t>(end - cursor) : 0;
}

// Keeps the cursor for the parsing functions. Word and Skip leave it where it was when they fail,
// and String and Code pass it by reference to the public readers, which advance it.
class EntryReader
{
public:
    EntryReader(const uint8_t* begin, const uint8_t* end) : m_Cursor(begin), m_End(end) {}

    bool Word(uint32_t& out)
    {
        if (BytesLeft(m_Cursor, m_End) < 4)
            return false;
        out = LoadWord(m_Cursor);
        m_Cursor += 4;
        return true;
    }
    bool Skip(int words)
    {
        if (BytesLeft(m_Cursor, m_End) < static_cast<size_t>(words) * 4u)
            return false;
        m_Cursor += static_cast<size_t>(words) * 4u;
        return true;
    }
    bool String(core::string& out) { return ReadEntryString(m_Cursor, m_End, out); }
    bool Code(uint32_t count, dynamic_array<UInt8>& out) { return ReadEntryCode(m_Cursor, m_End, count, out); }
    size_t Left() const { return BytesLeft(m_Cursor, m_End); }

private:
    const uint8_t* m_Cursor;
    const uint8_t* m_End;
};

// A parameter as stored, before isMatrix decides whether it becomes a MatrixParameter or a
// VectorParameter.
struct EntryParameter
{
    core::string name;
    uint32_t type = 0;
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t isMatrix = 0;
    uint32_t arraySize = 0;
    uint32_t index = 0;
};

// The && chain fixes the reading order to that of the stored words and stops at the first one that
// is cut off.
bool ReadParameter(EntryReader& reader, EntryParameter& out)
{
    return reader.String(out.name) && reader.Word(out.type) && reader.Word(out.rows) && reader.Word(out.columns) &&
        reader.Word(out.isMatrix) && reader.Word(out.arraySize) && reader.Word(out.index);
}

// The fields matrices and vectors share.
template<class TParameter>
TParameter MakeParameter(const EntryParameter& p, const core::string& name)
{
    TParameter out;
    out.m_Name = name;
    out.m_NameIndex = -1;
    out.m_Index = static_cast<int32_t>(p.index);
    out.m_ArraySize = static_cast<int32_t>(p.arraySize);
    out.m_Type = static_cast<int32_t>(p.type);
    return out;
}

// A matrix keeps only its row count and a vector only its column count; both are narrowed to 8
// bits. `name` is separate from `p.name` because struct members are stored without their prefix.
template<class TMatrices, class TVectors>
void AppendParameter(const EntryParameter& p, const core::string& name, TMatrices& matrices, TVectors& vectors)
{
    if (p.isMatrix != 0)
    {
        MatrixParameter matrix = MakeParameter<MatrixParameter>(p, name);
        matrix.m_RowCount = static_cast<SInt8>(p.rows);
        matrices.push_back(std::move(matrix));
        return;
    }
    VectorParameter vector = MakeParameter<VectorParameter>(p, name);
    vector.m_Dim = static_cast<SInt8>(p.columns);
    vectors.push_back(std::move(vector));
}

// A "S.m" name whose S is a struct of the last constant buffer becomes member m of the first such
// struct; every other parameter goes, under its whole name, to the last buffer or the record.
void AddParameter(SerializedSubProgram& record, const EntryParameter& p)
{
    if (!record.m_ConstantBuffers.empty())
    {
        ConstantBuffer& buffer = record.m_ConstantBuffers.back();
        const size_t dot = p.name.find('.');
        if (dot != core::string::npos)
        {
            for (StructParameter& owner : buffer.m_StructParams)
            {
                // Comparing the length first makes the match exact: for "Light.color" the dot is
                // at 5, so a struct "Light" takes the member "color" while "Lights" does not
                // match.
                if (owner.m_Name.size() == dot && std::memcmp(owner.m_Name.c_str(), p.name.c_str(), dot) == 0)
                {
                    AppendParameter(p, p.name.substr(dot + 1), owner.m_MatrixMembers, owner.m_VectorMembers);
                    return;
                }
            }
        }
        AppendParameter(p, p.name, buffer.m_MatrixParams, buffer.m_VectorParams);
        return;
    }
    AppendParameter(p, p.name, record.m_MatrixParams, record.m_VectorParams);
}

// Reads the struct's header, then its members, which are handed to AddParameter under a qualified
// name. That one function then places them in the struct or, in the global block, leaves them
// loose.
bool ReadStruct(EntryReader& reader, SerializedSubProgram& record)
{
    core::string name;
    uint32_t index = 0, arraySize = 0, structSize = 0, memberCount = 0;
    if (!reader.String(name) || !reader.Word(index) || !reader.Word(arraySize) || !reader.Word(structSize) || !reader.Word(memberCount))
        return false;
    // The global block has no buffer to hold a struct: its members stay loose.
    if (!record.m_ConstantBuffers.empty())
    {
        StructParameter owner;
        owner.m_Name = name;
        owner.m_NameIndex = 0;
        owner.m_Index = static_cast<int32_t>(index);
        owner.m_ArraySize = static_cast<int32_t>(arraySize);
        owner.m_StructSize = static_cast<int32_t>(structSize);
        // Added before the members are read, because AddParameter finds the owner by searching
        // this list.
        record.m_ConstantBuffers.back().m_StructParams.push_back(std::move(owner));
    }
    // Each member takes at least 28 bytes, so a huge count ends at the end of the entry.
    for (uint32_t m = 0; m < memberCount; ++m)
    {
        EntryParameter member;
        if (!ReadParameter(reader, member))
            return false;
        // Member "color" of "Light" becomes "Light.color". AddParameter strips the prefix again
        // when the struct exists; a loose member keeps the full name.
        core::string qualified = name;
        qualified += ".";
        qualified += member.name;
        member.name = std::move(qualified);
        AddParameter(record, member);
    }
    return true;
}

// The global block's name and size are read only to move the cursor past them; its parameters go
// to the record's own lists. Any other block becomes a new constant buffer at the end of the list.
bool ReadConstantBufferBlock(EntryReader& reader, uint32_t version, bool globalBlock, SerializedSubProgram& record)
{
    core::string name;
    uint32_t size = 0, paramCount = 0;
    if (!reader.String(name) || !reader.Word(size) || !reader.Word(paramCount))
        return false;
    if (!globalBlock)
    {
        ConstantBuffer buffer;
        buffer.m_Name = name;
        buffer.m_NameIndex = -1;
        buffer.m_Size = static_cast<int32_t>(size);
        record.m_ConstantBuffers.push_back(std::move(buffer));
    }
    // Room for the block's vectors, for no more parameters than the bytes left can hold.
    std::vector<VectorParameter>& vectors = record.m_ConstantBuffers.empty() ? record.m_VectorParams : record.m_ConstantBuffers.back().m_VectorParams;
    // The stored count is not relied on for the allocation: a count of 1000000 with 280 bytes left
    // reserves room for 10. Reading still runs to the stored count and fails where the entry ends.
    vectors.reserve(vectors.size() + std::min<size_t>(paramCount, reader.Left() / kMinParameterBytes));
    for (uint32_t i = 0; i < paramCount; ++i)
    {
        EntryParameter parameter;
        if (!ReadParameter(reader, parameter))
            return false;
        AddParameter(record, parameter);
    }
    // Older entries have no struct count here; reading one would consume the first word of
    // whatever follows the block.
    if (version < kSubProgramEntryStructsVersion)
        return true;
    uint32_t structCount = 0;
    if (!reader.Word(structCount))
        return false;
    for (uint32_t s = 0; s < structCount; ++s)
        if (!ReadStruct(reader, record))
            return false;
    return true;
}

// Each resource is a name and three words: its kind and two values whose meaning depends on the
// kind.
bool ReadResource(EntryReader& reader, uint32_t version, SerializedSubProgram& record)
{
    core::string name;
    uint32_t kind = 0, a = 0, b = 0;
    if (!reader.String(name) || !reader.Word(kind) || !reader.Word(a) || !reader.Word(b))
        return false;
    switch (kind)
    {
        case kEntryResourceTexture:
        {
            TextureParameter texture;
            texture.m_Name = name;
            texture.m_NameIndex = -1;
            texture.m_Index = static_cast<int32_t>(a);
            // The second value packs the sampler in the upper 24 bits and the dimension in the
            // lower 8: 0x00000302 gives sampler 3 and dimension 2. All 24 bits set stands for no
            // sampler, stored as -1.
            const uint32_t sampler = b >> 8;
            texture.m_SamplerIndex = sampler == 0xFFFFFFu ? -1 : static_cast<int32_t>(sampler);
            texture.m_Dim = static_cast<int32_t>(b & 0xFFu);
            texture.m_MultiSampled = false;
            // The extra word is stored from this version on. It has to be consumed even when zero,
            // or the next resource would start one word early; for older entries the flag stays
            // false.
            if (version >= kSubProgramEntryMultisampledVersion)
            {
                uint32_t multisampled = 0;
                if (!reader.Word(multisampled))
                    return false;
                texture.m_MultiSampled = multisampled != 0;
            }
            record.m_TextureParams.push_back(std::move(texture));
            return true;
        }
        case kEntryResourceConstantBufferBinding:
        case kEntryResourceBuffer:
        {
            BufferBinding binding;
            binding.m_Name = name;
            binding.m_NameIndex = -1;
            binding.m_Index = static_cast<int32_t>(a);
            (kind == kEntryResourceBuffer ? record.m_BufferParams : record.m_ConstantBufferBindings).push_back(std::move(binding));
            return true;
        }
        case kEntryResourceRandomWriteTexture:
        {
            UAVParameter uav;
            uav.m_Name = name;
            uav.m_NameIndex = -1;
            uav.m_Index = static_cast<int32_t>(a);
            uav.m_OriginalIndex = static_cast<int32_t>(b);
            record.m_UAVParams.push_back(std::move(uav));
            return true;
        }
        case kEntryResourceSampler:
        {
            SamplerParameter sampler;
            sampler.sampler = b;
            sampler.bindPoint = static_cast<int32_t>(a);
            record.m_Samplers.push_back(sampler);
            return true;
        }
        // An unknown kind is dropped without failing the entry; only its name and three words are
        // consumed.
        default:
            return true;
    }
}

// Fills the record section by section: type, keywords, code, channels, parameter blocks,
// resources. On false the record is partly filled and must not be used.
bool ParseInto(EntryReader& reader, SerializedSubProgram& record)
{
    uint32_t version = 0, programType = 0;
    // A version below the minimum fails before anything else is read. The reserved words are
    // stepped over without a look at their values.
    if (!reader.Word(version) || version < kSubProgramEntryMinVersion || !reader.Word(programType) || !reader.Skip(kReservedHeaderWords))
        return false;
    record.m_GpuProgramType = static_cast<int32_t>(programType);

    record.m_KeywordSet.Reset();
    uint32_t keywordCount = 0;
    if (!reader.Word(keywordCount))
        return false;
    for (uint32_t k = 0; k < keywordCount; ++k)
    {
        core::string keyword;
        if (!reader.String(keyword))
            return false;
        // Entries store keywords by name; the index is looked up at load time, so it need not
        // agree with the process that wrote the entry.
        record.m_KeywordSet.Enable(GetShaderKeywordIndex(keyword.c_str()));
    }

    uint32_t codeSize = 0;
    if (!reader.Word(codeSize) || !reader.Code(codeSize, record.m_ProgramCode))
        return false;

    uint32_t sourceMap = 0, bindingCount = 0;
    if (!reader.Word(sourceMap) || !reader.Word(bindingCount))
        return false;
    for (uint32_t i = 0; i < bindingCount; ++i)
    {
        uint32_t source = 0, target = 0;
        if (!reader.Word(source) || !reader.Word(target))
            return false;
        record.m_Channels.Bind(static_cast<int32_t>(source), static_cast<int32_t>(target));
    }
    // Combined with the bits Bind has set, not assigned over them: bound sources 0 and 3 give 9,
    // and a stored map of 4 makes it 13.
    record.m_Channels.m_SourceMap |= static_cast<int32_t>(sourceMap);

    uint32_t blockCount = 0;
    if (!reader.Word(blockCount))
        return false;
    // Block 0 is the global one. The order matters, since its parameters reach the record's own
    // lists only while no constant buffer has been added.
    for (uint32_t block = 0; block < blockCount; ++block)
        if (!ReadConstantBufferBlock(reader, version, block == 0, record))
            return false;

    uint32_t resourceCount = 0;
    if (!reader.Word(resourceCount))
        return false;
    for (uint32_t r = 0; r < resourceCount; ++r)
        if (!ReadResource(reader, version, record))
            return false;
    return true;
}
} // namespace SubProgramEntryDetail

// Keeps at most one channel per target: a repeated target takes the new source in place. A target
// of -1 adds no channel, yet its source is still marked in the mask.
void ParserBindChannels::Bind(int32_t source, int32_t target)
{
    if (target != -1)
    {
        bool replaced = false;
        for (ShaderBindChannel& channel : m_Channels)
        {
            if (channel.target == target)
            {
                channel.source = source;
                replaced = true;
                break;
            }
        }
        if (!replaced)
        {
            ShaderBindChannel channel;
            channel.source = source;
            channel.target = target;
            m_Channels.push_back(channel);
        }
    }
    // A source outside the mask's 32 bits has no bit to set.
    if (source >= 0 && source < 32)
        m_SourceMap = static_cast<int32_t>(static_cast<uint32_t>(m_SourceMap) | (1u << source));
}

// Looks only at the version and the type, the first 8 bytes, so a caller can judge an entry before
// parsing it. Data that is null, too short or of too low a version gives 0.
int GetSubProgramEntryType(const uint8_t* begin, const uint8_t* end)
{
    using namespace SubProgramEntryDetail;
    if (begin == nullptr || BytesLeft(begin, end) < 8)
        return 0;
    if (LoadWord(begin) < kSubProgramEntryMinVersion)
        return 0;
    return static_cast<int>(LoadWord(begin + 4));
}

// Returns a complete record or null, never a partial one. Bytes that remain after the last
// resource are ignored, and an empty range fails at the version word.
std::unique_ptr<SerializedSubProgram> ParseSubProgramEntry(const uint8_t* begin, const uint8_t* end)
{
    using namespace SubProgramEntryDetail;
    if (begin == nullptr || end < begin)
        return nullptr;
    std::unique_ptr<SerializedSubProgram> record = std::make_unique<SerializedSubProgram>(SerializedSubProgram::ForReading());
    EntryReader reader(begin, end);
    if (!ParseInto(reader, *record))
        return nullptr;
    return record;
}

// A length word, the characters, then padding to a multiple of 4: a string of 5 characters takes 4
// + 8 = 12 bytes. On failure the cursor and `out` stay unchanged.
bool ReadEntryString(const uint8_t*& cursor, const uint8_t* end, core::string& out)
{
    using namespace SubProgramEntryDetail;
    if (cursor == nullptr || BytesLeft(cursor, end) < 4)
        return false;
    const uint32_t length = LoadWord(cursor);
    // The padding must be present too, unlike in ReadEntryCode. Subtracting 4 cannot wrap, because
    // at least 4 bytes were found above.
    if (Padded(length) > BytesLeft(cursor, end) - 4)
        return false;
    out.assign(reinterpret_cast<const char*>(cursor + 4), length);
    cursor += 4 + static_cast<size_t>(Padded(length));
    return true;
}

// The count comes from the caller, not from the data at the cursor. When it exceeds the bytes
// left, neither the cursor nor `out` is touched.
bool ReadEntryCode(const uint8_t*& cursor, const uint8_t* end, uint32_t count, dynamic_array<UInt8>& out)
{
    using namespace SubProgramEntryDetail;
    const size_t left = cursor != nullptr ? BytesLeft(cursor, end) : 0;
    if (count > left)
        return false;
    // Skipping the initialisation is fine because the copy below overwrites all `count` bytes.
    out.resize_uninitialized(count);
    // With a count of 0 either pointer may be null, which memcpy does not permit even for zero
    // bytes.
    if (count > 0)
        std::memcpy(out.data(), cursor, count);
    // The padding may run past a last field; the cursor stops at the end then.
    const uint64_t step = Padded(count);
    // With 5 code bytes and 6 left, the padded step of 8 is cut to 6, so the cursor lands exactly
    // on the end.
    cursor += step < left ? static_cast<size_t>(step) : left;
    return true;
}
