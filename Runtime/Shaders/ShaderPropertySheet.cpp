/*
 * Keeps shader property values packed in one byte buffer, found through parallel name and
 * descriptor arrays that are grouped by type, with m_TypeStart marking where each type's run
 * begins. A setter finds or adds the entry, then writes at the offset held in its descriptor;
 * getters take the index that a find returned. Values are appended and stay at their offsets while
 * entries shift, so descriptors remain valid as the sheet grows. Setters leave the stored hashes
 * alone, so ComputeHash must run after the last change. Sheets can also be flattened to a block,
 * adopt one in place, or take entries in batches through DynamicPropertySheet.
 */
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstring>

#include <xxhash.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/Format.h"

namespace ShaderPropertySheetDetail
{
// Bytes of one array element, indexed by property type: an array of 3 vectors takes 3 * 16 = 48
// bytes. Serialized blocks are checked against the same table, so changing a size changes how
// existing blocks are read.
constexpr int kTypeSizes[kShaderPropTypeCount] = {4, 16, 64, 36, 4};
// Same value as kShaderHashSeed in ShaderProgram.h. Serialized sheets carry hashes made with it
// and are loaded without rehashing, so a new seed would no longer match them.
constexpr uint32_t kHashSeed = 0x8F37154Bu;
// The six 4-byte type starts; the names begin right after them. The overhead below adds the two
// 4-byte hashes that close the block, 24 + 8 = 32.
constexpr size_t kSerializedHeaderBytes = 24;
constexpr size_t kSerializedOverheadBytes = 32; // type starts and both hashes

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

bool IsValidType(int type)
{
    return type >= 0 && type < kShaderPropTypeCount;
}

ShaderPassContext* g_SharedPassContext = nullptr;

// The first position in [begin, end) holding the id, or -1. Runs are short: up to 64 ids are
// compared without an early exit (a mask bit each), so the only unpredictable branch is the
// one that tells a hit from a miss.
int ScanIds(const int32_t* ids, int begin, int end, int32_t id)
{
    int i = begin;
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi32(id);
#endif
    // Each pass covers at most 64 ids because the mask has 64 bits. A run of 70 takes two passes:
    // 64 ids in blocks of 16, then 6 as one block of 4 and two single compares.
    while (i < end)
    {
        const int base = i;
        const int chunkEnd = end - i > 64 ? i + 64 : end;
        uint64_t mask = 0;
#if defined(__SSE2__)
        for (; i + 16 <= chunkEnd; i += 16)
        {
            const __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + i)), key);
            const __m128i b = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + i + 4)), key);
            const __m128i c = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + i + 8)), key);
            const __m128i d = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + i + 12)), key);
            // Packing keeps each lane's all-ones or zero: one mask bit per id.
            const uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d))));
            // Bit n of the mask stands for ids[base + n]. With base 0, a hit at index 21 is bit 5
            // of the second block, shifted by 16 to bit 21.
            mask |= static_cast<uint64_t>(bits) << (i - base);
        }
        for (; i + 4 <= chunkEnd; i += 4)
        {
            const __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + i)), key);
            mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(a)))) << (i - base);
        }
#endif
        for (; i < chunkEnd; ++i)
            mask |= static_cast<uint64_t>(ids[i] == id) << (i - base);
        // The lowest set bit is the first match, so when a name occurs twice in a run the earlier
        // entry wins.
        if (mask != 0)
            return base + __builtin_ctzll(mask);
    }
    return -1;
}
} // namespace ShaderPropertySheetDetail

// Gives 0 for an unknown type instead of reading outside the table.
int GetShaderPropertyTypeSize(int type)
{
    return ShaderPropertySheetDetail::IsValidType(type) ? ShaderPropertySheetDetail::kTypeSizes[type] : 0;
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label)
    : ThreadSharedObject<ShaderPropertySheet>(label)
    , m_TypeStart{0, 0, 0, 0, 0, 0}
    , m_Names(label)
    , m_Descs(label)
    , m_ValueBuffer(label)
    , m_Hash(0)
    , m_LayoutHash(0)
    , m_Flag(1)
{
}

// Copies the hashes with the contents, so an unchanged copy compares equal to its source without
// rehashing.
ShaderPropertySheet::ShaderPropertySheet(MemLabelId label, const ShaderPropertySheet& source)
    : ThreadSharedObject<ShaderPropertySheet>(label)
    , m_Names(label)
    , m_Descs(label)
    , m_ValueBuffer(label)
    , m_Hash(source.m_Hash)
    , m_LayoutHash(source.m_LayoutHash)
    , m_Flag(source.m_Flag)
{
    std::memcpy(m_TypeStart, source.m_TypeStart, sizeof(m_TypeStart));
    const size_t count = static_cast<size_t>(source.GetPropertyCount());
    const size_t valueBytes = source.m_ValueBuffer.size();
    if (count == 0 && valueBytes == 0)
        return;
    // Copies are made to be changed in place (copy on write): one block holds all three arrays,
    // which borrow it; growing an array later moves that array to memory of its own.
    const size_t valueRoom = (valueBytes + 15) & ~size_t(15);
    // Values come first, padded to 16 bytes, then names, then descriptors. With 20 value bytes and
    // 2 properties the names start at 32, the descriptors at 40, and the block is 48 bytes.
    m_OwnedBlock = AllocateMemory(valueRoom + 8 * count, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    if (m_OwnedBlock == nullptr)
        return;
    uint8_t* values = static_cast<uint8_t*>(m_OwnedBlock);
    int32_t* names = reinterpret_cast<int32_t*>(values + valueRoom);
    uint32_t* descs = reinterpret_cast<uint32_t*>(names + count);
    if (valueBytes != 0)
        std::memcpy(values, source.m_ValueBuffer.data(), valueBytes);
    if (count != 0)
    {
        std::memcpy(names, source.m_Names.data(), count * sizeof(int32_t));
        std::memcpy(descs, source.m_Descs.data(), count * sizeof(uint32_t));
    }
    m_ValueBuffer.assign_external(values, values + valueBytes);
    m_Names.assign_external(names, names + count);
    m_Descs.assign_external(descs, descs + count);
}

ShaderPropertySheet::~ShaderPropertySheet()
{
    FreeOwnedBlock();
}

// The arrays may still point into the block, so they are emptied before it is freed. An array that
// has since grown into memory of its own releases that memory here too.
void ShaderPropertySheet::FreeOwnedBlock()
{
    if (m_OwnedBlock == nullptr)
        return;
    m_Names.clear_and_free();
    m_Descs.clear_and_free();
    m_ValueBuffer.clear_and_free();
    FreeMemory(m_OwnedBlock, m_Names.get_memory_label());
    m_OwnedBlock = nullptr;
}

// Replaces the contents but keeps this sheet's own storage; nothing is shared with the source
// afterwards. The self check matters because assigning would otherwise read from the arrays being
// overwritten.
void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& source)
{
    if (&source == this)
        return;
    std::memcpy(m_TypeStart, source.m_TypeStart, sizeof(m_TypeStart));
    m_Names.assign(source.m_Names.begin(), source.m_Names.end());
    m_Descs.assign(source.m_Descs.begin(), source.m_Descs.end());
    m_ValueBuffer.assign(source.m_ValueBuffer.begin(), source.m_ValueBuffer.end());
    m_Hash = source.m_Hash;
    m_LayoutHash = source.m_LayoutHash;
    m_Flag = source.m_Flag;
}

void ShaderPropertySheet::Clear(bool keepMemory)
{
    std::memset(m_TypeStart, 0, sizeof(m_TypeStart));
    m_Hash = 0;
    m_LayoutHash = 0;
    if (keepMemory)
    {
        // The owned block is kept as well, since the emptied arrays may still borrow it as their
        // capacity.
        m_Names.clear();
        m_Descs.clear();
        m_ValueBuffer.clear();
    }
    else
    {
        m_Names.clear_and_free();
        m_Descs.clear_and_free();
        m_ValueBuffer.clear_and_free();
        FreeOwnedBlock();
    }
}

void ShaderPropertySheet::Reserve(size_t propertyCount)
{
    m_Names.reserve(propertyCount);
    m_Descs.reserve(propertyCount);
}

void ShaderPropertySheet::ReserveValueBuffer(size_t bytes)
{
    m_ValueBuffer.reserve(bytes);
}

// An empty sheet hashes to 0 for both values. Otherwise the result depends on the order of entries
// and on the layout of the value buffer: the same values added in another order can hash
// differently.
uint32_t ShaderPropertySheet::ComputeHash()
{
    const size_t count = static_cast<size_t>(GetPropertyCount());
    if (count == 0)
    {
        m_Hash = 0;
        m_LayoutHash = 0;
        return 0;
    }
    // Each hash seeds the next: names, then descriptors, then values. The layout hash therefore
    // covers names, offsets, array sizes and flags but no values, and two sheets that differ only
    // in values share it.
    const uint32_t namesHash = XXH32(m_Names.data(), count * sizeof(int32_t), ShaderPropertySheetDetail::kHashSeed);
    m_LayoutHash = XXH32(m_Descs.data(), count * sizeof(uint32_t), namesHash);
    m_Hash = XXH32(m_ValueBuffer.data(), m_ValueBuffer.size(), m_LayoutHash);
    return m_Hash;
}

// Scans the runs of every type, whereas FindPropertyIndex looks only in one. A name stored as a
// vector is found here but not by a search for a float.
bool ShaderPropertySheet::HasProperty(FastPropertyName name) const
{
    return ShaderPropertySheetDetail::ScanIds(m_Names.data(), 0, GetPropertyCount(), name.index) >= 0;
}

// The index is a position in the whole name array, not within the type's run, and it goes stale
// when an entry is inserted before it. Gives -1 for an invalid type or a missing name.
int ShaderPropertySheet::FindPropertyIndex(FastPropertyName name, int type) const
{
    if (!ShaderPropertySheetDetail::IsValidType(type))
        return -1;
    return ShaderPropertySheetDetail::ScanIds(m_Names.data(), m_TypeStart[type], m_TypeStart[type + 1], name.index);
}

// The byte offset, unlike the index, survives later additions because existing values are not
// rearranged.
int ShaderPropertySheet::FindPropertyOffset(FastPropertyName name, int type) const
{
    const int index = FindPropertyIndex(name, type);
    return index < 0 ? -1 : static_cast<int>(GetShaderPropOffset(m_Descs[index]));
}

// The range check also catches the -1 of a failed find and indices of other types, which give 0.
// Flagged colors are held in linear form when the color space is linear, so they are converted
// back for the caller.
float ShaderPropertySheet::GetFloat(int index) const
{
    if (index < m_TypeStart[kShaderPropFloat] || index >= m_TypeStart[kShaderPropFloat + 1])
        return 0.0f;
    const uint32_t desc = m_Descs[index];
    float value;
    std::memcpy(&value, GetValuePtr(GetShaderPropOffset(desc)), sizeof(value));
    if ((desc & kShaderPropColorFlag) != 0 && ShaderPropertySheetDetail::IsLinearColorSpace())
        value = LinearToGammaSpace(value);
    return value;
}

// An index outside the vector run returns a default-constructed vector. Only x, y and z are
// converted for a color; w is stored and returned as is.
Vector4f ShaderPropertySheet::GetVector(int index) const
{
    Vector4f value;
    if (index < m_TypeStart[kShaderPropVector] || index >= m_TypeStart[kShaderPropVector + 1])
        return value;
    const uint32_t desc = m_Descs[index];
    std::memcpy(&value, GetValuePtr(GetShaderPropOffset(desc)), sizeof(value));
    if ((desc & kShaderPropColorFlag) != 0 && ShaderPropertySheetDetail::IsLinearColorSpace())
    {
        value.x = LinearToGammaSpace(value.x);
        value.y = LinearToGammaSpace(value.y);
        value.z = LinearToGammaSpace(value.z);
    }
    return value;
}

// Inserts at the end of the type's run and returns the new index. The caller must have validated
// type and arraySize. With starts {0, 2, 3, 3, 3, 3}, a new float goes to index 2, the vector
// there moves to 3, and the starts become {0, 3, 4, 4, 4, 4}.
int ShaderPropertySheet::AddProperty(FastPropertyName name, int type, int arraySize)
{
    const size_t oldSize = m_ValueBuffer.size();
    const size_t newSize = oldSize + static_cast<size_t>(arraySize) * static_cast<size_t>(GetShaderPropertyTypeSize(type));
    if (newSize > kShaderPropOffsetMask)
    {
        // A 20-bit offset cannot name bytes past this point: refuse rather than corrupt descriptors.
        ErrorString(Format("Property (%s) cannot be added: the property sheet's values would pass %u bytes.", name.GetName(),
            static_cast<unsigned>(kShaderPropOffsetMask)));
        return -1;
    }
    const int position = m_TypeStart[type + 1];
    const uint32_t desc = static_cast<uint32_t>(oldSize) | (static_cast<uint32_t>(arraySize) << kShaderPropArraySizeShift);
    // Opened in place: the inserted values are locals, and the arrays' general insert copies its
    // source first (it may lie inside the array), an allocation for every property of every
    // per-draw sheet.
    const size_t count = m_Names.size();
    m_Names.resize_uninitialized(count + 1);
    m_Descs.resize_uninitialized(count + 1);
    // If either array could not grow, both go back to the old count. The type starts and values
    // have not been touched yet, so the sheet is as it was before the call.
    if (m_Names.size() != count + 1 || m_Descs.size() != count + 1)
    {
        m_Names.resize_uninitialized(count);
        m_Descs.resize_uninitialized(count);
        return -1;
    }
    const size_t tail = count - static_cast<size_t>(position);
    std::memmove(m_Names.data() + position + 1, m_Names.data() + position, tail * sizeof(m_Names[0]));
    std::memmove(m_Descs.data() + position + 1, m_Descs.data() + position, tail * sizeof(m_Descs[0]));
    m_Names[static_cast<size_t>(position)] = name.index;
    m_Descs[static_cast<size_t>(position)] = desc;
    // Every later type now begins one entry further on; the last start is the total count, so it
    // grows as well.
    for (int t = type + 1; t <= kShaderPropTypeCount; ++t)
        ++m_TypeStart[t];
    m_ValueBuffer.resize_uninitialized(newSize, true);
    // Setters overwrite these; zeros keep a property added without a value deterministic.
    std::memset(m_ValueBuffer.data() + oldSize, 0, newSize - oldSize);
    return position;
}

// An existing entry is returned with its old array size, and arraySize is then ignored; callers
// writing more than one element must check the stored size. The append flag skips the search, so
// appending a name already present makes a second entry, and lookups keep finding the first.
int ShaderPropertySheet::FindOrAddProperty(FastPropertyName name, int type, int arraySize, uint32_t flags)
{
    if (!ShaderPropertySheetDetail::IsValidType(type) || arraySize < 1 || arraySize > kShaderPropMaxArraySize)
    {
        ErrorString(Format("Property (%s) has an invalid type (%d) or array size (%d).", name.GetName(), type, arraySize));
        return -1;
    }
    if ((flags & kShaderPropFlagAppend) == 0)
    {
        const int index = FindPropertyIndex(name, type);
        if (index >= 0)
            return index;
    }
    return AddProperty(name, type, arraySize);
}

void ShaderPropertySheet::SetFloat(FastPropertyName name, float value, uint32_t flags)
{
    const int index = FindOrAddProperty(name, kShaderPropFloat, 1, flags);
    if (index < 0)
        return;
    // The color flag stays with the entry: later calls without it still convert. It must be set
    // before the test below, or the first color value would be stored unconverted.
    if ((flags & kShaderPropFlagColor) != 0)
        m_Descs[index] |= kShaderPropColorFlag;
    if ((m_Descs[index] & kShaderPropColorFlag) != 0 && ShaderPropertySheetDetail::IsLinearColorSpace())
        value = GammaToLinearSpace(value);
    std::memcpy(ValueAt(GetShaderPropOffset(m_Descs[index])), &value, sizeof(value));
}

void ShaderPropertySheet::SetVector(FastPropertyName name, const Vector4f& value, uint32_t flags)
{
    const int index = FindOrAddProperty(name, kShaderPropVector, 1, flags);
    if (index < 0)
        return;
    if ((flags & kShaderPropFlagColor) != 0)
        m_Descs[index] |= kShaderPropColorFlag;
    Vector4f stored = value;
    if ((m_Descs[index] & kShaderPropColorFlag) != 0 && ShaderPropertySheetDetail::IsLinearColorSpace())
    {
        stored.x = GammaToLinearSpace(stored.x);
        stored.y = GammaToLinearSpace(stored.y);
        stored.z = GammaToLinearSpace(stored.z);
    }
    std::memcpy(ValueAt(GetShaderPropOffset(m_Descs[index])), &stored, sizeof(stored));
}

// Changes one component and keeps the others, taken from the stored vector or, for a new property,
// from defaultValue.
void ShaderPropertySheet::SetVectorComponent(FastPropertyName name, int component, const Vector4f& defaultValue, uint32_t flags, float value)
{
    if (component < 0 || component > 3)
    {
        ErrorString(Format("Property (%s): vector component %d is out of range (0 to 3).", name.GetName(), component));
        return;
    }
    const bool linear = ShaderPropertySheetDetail::IsLinearColorSpace();
    const bool colorComponent = component != 3;
    Vector4f working = defaultValue;
    int index = FindPropertyIndex(name, kShaderPropVector);
    // These components are already in stored form, so they are written back as they are; only the
    // incoming component may need conversion. Going through GetVector and SetVector instead would
    // convert all three color components both ways.
    if (index >= 0)
        std::memcpy(&working, GetValuePtr(GetShaderPropOffset(m_Descs[index])), sizeof(working));
    else
    {
        if (colorComponent && (flags & kShaderPropFlagColor) != 0 && linear)
        {
            working.x = GammaToLinearSpace(working.x);
            working.y = GammaToLinearSpace(working.y);
            working.z = GammaToLinearSpace(working.z);
        }
        index = FindOrAddProperty(name, kShaderPropVector, 1, flags);
        if (index < 0)
            return;
    }
    if ((flags & kShaderPropFlagColor) != 0)
        m_Descs[index] |= kShaderPropColorFlag;
    if (colorComponent && (m_Descs[index] & kShaderPropColorFlag) != 0 && linear)
        value = GammaToLinearSpace(value);
    working[component] = value;
    std::memcpy(ValueAt(GetShaderPropOffset(m_Descs[index])), &working, sizeof(working));
}

void ShaderPropertySheet::SetMatrix(FastPropertyName name, const Matrix4x4f& value, uint32_t flags)
{
    const int index = FindOrAddProperty(name, kShaderPropMatrix, 1, flags);
    if (index >= 0)
        std::memcpy(ValueAt(GetShaderPropOffset(m_Descs[index])), value.m_Data, sizeof(value.m_Data));
}

void ShaderPropertySheet::SetBuffer(FastPropertyName name, ComputeBufferID buffer, uint32_t flags)
{
    const int index = FindOrAddProperty(name, kShaderPropBuffer, 1, flags);
    if (index >= 0)
        std::memcpy(ValueAt(GetShaderPropOffset(m_Descs[index])), &buffer, sizeof(buffer));
}

// Returns the property's index, or -1 when nothing was stored. A count of 0 is ignored without a
// message, and a null source fills the elements with zeros.
int ShaderPropertySheet::SetArrayProperty(FastPropertyName name, int type, const void* source, int count)
{
    if (count == 0)
        return -1;
    if (count < 0 || !ShaderPropertySheetDetail::IsValidType(type))
    {
        ErrorString(Format("Property (%s): invalid array of type %d with %d elements.", name.GetName(), type, count));
        return -1;
    }
    if (count > kShaderPropMaxArraySize)
    {
        WarningString(Format("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).", name.GetName(), count,
            kShaderPropMaxArraySize));
        count = kShaderPropMaxArraySize;
    }
    const int index = FindOrAddProperty(name, type, count, 0);
    if (index < 0)
        return -1;
    // An array keeps the size it was created with, because other values may follow it directly in
    // the buffer. Storing 10 elements over an array of 8 writes 8; storing 4 writes the first 4
    // and leaves the rest unchanged.
    const int stored = GetShaderPropArraySize(m_Descs[index]);
    if (stored < count)
    {
        WarningString(Format("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.", name.GetName(), count, stored));
        count = stored;
    }
    uint8_t* destination = ValueAt(GetShaderPropOffset(m_Descs[index]));
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(GetShaderPropertyTypeSize(type));
    if (source != nullptr)
        std::memcpy(destination, source, bytes);
    else
        std::memset(destination, 0, bytes);
    return index;
}

// Takes a byte offset, as FindPropertyOffset returns, not an entry index. Adding a property can
// move the buffer, so the reference must not be held across an addition.
const ShaderTextureValue& ShaderPropertySheet::GetTextureValue(int offset) const
{
    return *reinterpret_cast<const ShaderTextureValue*>(m_ValueBuffer.data() + offset);
}

ShaderTextureValue* ShaderPropertySheet::TextureValueAt(int offset)
{
    return reinterpret_cast<ShaderTextureValue*>(m_ValueBuffer.data() + offset);
}

// One float and one vector need 20 value bytes, 2 * 8 bytes of names and descriptors, and 32 of
// overhead: 68 in all.
size_t ShaderPropertySheet::GetSerializedSize() const
{
    return m_ValueBuffer.size() + 8 * static_cast<size_t>(GetPropertyCount()) + ShaderPropertySheetDetail::kSerializedOverheadBytes;
}

// The destination must hold GetSerializedSize() bytes. Order: type starts, names, descriptors,
// values, hash, layout hash. The hashes are written as last computed, so ComputeHash has to come
// first if the sheet has changed.
void ShaderPropertySheet::Serialize(void* destination) const
{
    const size_t count = static_cast<size_t>(GetPropertyCount());
    uint8_t* out = static_cast<uint8_t*>(destination);
    std::memcpy(out, m_TypeStart, sizeof(m_TypeStart));
    out += sizeof(m_TypeStart);
    if (count != 0)
    {
        std::memcpy(out, m_Names.data(), count * 4);
        std::memcpy(out + count * 4, m_Descs.data(), count * 4);
    }
    out += count * 8;
    if (!m_ValueBuffer.empty())
        std::memcpy(out, m_ValueBuffer.data(), m_ValueBuffer.size());
    out += m_ValueBuffer.size();
    std::memcpy(out, &m_Hash, 4);
    std::memcpy(out + 4, &m_LayoutHash, 4);
}

// Adopts the block without copying: the three arrays point into it, so it must outlive their use,
// and setters write into it. The sheet is cleared first, so a refused block leaves it empty.
bool ShaderPropertySheet::InitFromSerialized(void* block, size_t blockSize)
{
    using namespace ShaderPropertySheetDetail;
    Clear(false);
    uint8_t* bytes = static_cast<uint8_t*>(block);
    int32_t starts[kShaderPropTypeCount + 1];
    const char* problem = nullptr;
    uint64_t count = 0;
    if (block == nullptr || blockSize < kSerializedOverheadBytes)
        problem = "shorter than its header";
    else if ((reinterpret_cast<uintptr_t>(block) & 3) != 0)
        problem = "not aligned to 4 bytes";
    else
    {
        std::memcpy(starts, bytes, sizeof(starts));
        if (starts[0] != 0)
            problem = "type starts not beginning at 0";
        // Starts that begin at 0 and never descend make each run well formed and the total count
        // non-negative, which the size arithmetic below relies on.
        for (int t = 0; t < kShaderPropTypeCount && problem == nullptr; ++t)
            if (starts[t + 1] < starts[t])
                problem = "type starts not ascending";
        if (problem == nullptr)
        {
            count = static_cast<uint64_t>(starts[kShaderPropTypeCount]);
            if (kSerializedOverheadBytes + 8 * count > blockSize)
                problem = "property count larger than the block";
        }
    }
    // The value size is not stored but is what remains: a 68-byte block with 2 properties has 68 -
    // 32 - 16 = 20 value bytes.
    const uint64_t valueBytes = problem == nullptr ? blockSize - kSerializedOverheadBytes - 8 * count : 0;
    const uint32_t* descs = reinterpret_cast<const uint32_t*>(bytes + kSerializedHeaderBytes + 4 * count);
    for (int t = 0; t < kShaderPropTypeCount && problem == nullptr; ++t)
        for (int i = starts[t]; i < starts[t + 1] && problem == nullptr; ++i)
        {
            // Later reads and writes use descriptor offsets without a bounds check, so each
            // value's full extent is checked here, in 64 bits so that the sum cannot wrap.
            const uint64_t offset = GetShaderPropOffset(descs[i]);
            const uint64_t end = offset + static_cast<uint64_t>(GetShaderPropArraySize(descs[i])) * kTypeSizes[t];
            if ((offset & 3) != 0 || end > valueBytes)
                problem = "property values outside the block";
        }
    if (problem != nullptr)
    {
        ErrorString(Format("Serialized property sheet of %zu bytes refused: %s.", blockSize, problem));
        return false;
    }
    std::memcpy(m_TypeStart, starts, sizeof(starts));
    int32_t* names = reinterpret_cast<int32_t*>(bytes + kSerializedHeaderBytes);
    uint32_t* writableDescs = reinterpret_cast<uint32_t*>(names + count);
    uint8_t* values = bytes + kSerializedHeaderBytes + 8 * count;
    m_Names.assign_external(names, names + count);
    m_Descs.assign_external(writableDescs, writableDescs + count);
    m_ValueBuffer.assign_external(values, values + valueBytes);
    std::memcpy(&m_Hash, values + valueBytes, 4);
    std::memcpy(&m_LayoutHash, values + valueBytes + 4, 4);
    return true;
}

DynamicPropertySheet::DynamicPropertySheet(MemLabelId label)
    : ShaderPropertySheet(label)
    , m_Pending(label)
{
}

DynamicPropertySheet::~DynamicPropertySheet()
{
    m_Pending.clear_and_free();
}

// Queues an entry whose value bytes already exist, so AppendPendingValueBytes has to come first.
// Lookups do not see it until CommitPendingProperties. The type check also keeps the three-element
// count and insert arrays of the commit in range.
void DynamicPropertySheet::AddPendingProperty(int type, FastPropertyName name, uint32_t desc)
{
    const uint64_t end = static_cast<uint64_t>(GetShaderPropOffset(desc)) +
        static_cast<uint64_t>(GetShaderPropArraySize(desc)) * static_cast<uint64_t>(GetShaderPropertyTypeSize(type));
    if (type < kShaderPropFloat || type > kShaderPropMatrix || end > m_ValueBuffer.size())
    {
        ErrorString(Format("Pending property (%s) refused: type %d or its values lie outside the sheet.", name.GetName(), type));
        return;
    }
    m_Pending.push_back(PendingProperty{type, name.index, desc});
}

// Returns the offset of the new zeroed bytes, to be put into the descriptors of pending records,
// or -1 when they do not fit.
int DynamicPropertySheet::AppendPendingValueBytes(size_t bytes)
{
    const size_t oldSize = m_ValueBuffer.size();
    if (bytes > kShaderPropOffsetMask - oldSize)
    {
        ErrorString(Format("Pending values of %zu bytes do not fit in the property sheet.", bytes));
        return -1;
    }
    m_ValueBuffer.resize_uninitialized(oldSize + bytes);
    std::memset(m_ValueBuffer.data() + oldSize, 0, bytes);
    return static_cast<int>(oldSize);
}

// Merges all pending records in one pass, so an existing entry moves at most once however many are
// added. Names are not searched: a record whose name already exists in its type becomes a second
// entry after it.
void DynamicPropertySheet::CommitPendingProperties()
{
    if (m_Pending.empty())
        return;
    int pendingCount[3] = {0, 0, 0};
    for (const PendingProperty& p : m_Pending)
        ++pendingCount[p.type];
    const int oldCount = GetPropertyCount();
    const size_t newCount = static_cast<size_t>(oldCount) + m_Pending.size();
    m_Names.resize_uninitialized(newCount, true);
    m_Descs.resize_uninitialized(newCount, true);

    // shiftBelow[t]: pending records of the types below t (only floats, vectors and matrices pend).
    int shiftBelow[kShaderPropTypeCount + 1] = {};
    // With starts {0, 2, 3, 3, 4, 4} and one float and two vectors pending, shiftBelow is {0, 1,
    // 3, 3, 3, 3}.
    for (int t = 1; t <= kShaderPropTypeCount; ++t)
        shiftBelow[t] = shiftBelow[t - 1] + (t - 1 <= kShaderPropMatrix ? pendingCount[t - 1] : 0);
    // Entries move up, so the copy runs from the last type and last entry down; going forward
    // would overwrite entries not yet moved. In the example, entry 3 goes to 6, entry 2 goes to 3,
    // and the floats stay.
    for (int t = kShaderPropTypeCount - 1; t >= 0; --t)
    {
        const int shift = shiftBelow[t];
        if (shift == 0)
            continue;
        for (int i = m_TypeStart[t + 1] - 1; i >= m_TypeStart[t]; --i)
        {
            m_Names[i + shift] = m_Names[i];
            m_Descs[i + shift] = m_Descs[i];
        }
    }
    int insertAt[3];
    // The gap for each type follows its moved entries: float 2, vector 4, matrix 6 in the example.
    // This needs the old type starts, so it must precede their update, which gives {0, 3, 6, 6, 7,
    // 7}.
    for (int t = 0; t <= kShaderPropMatrix; ++t)
        insertAt[t] = m_TypeStart[t + 1] + shiftBelow[t];
    for (int t = 0; t < kShaderPropTypeCount; ++t)
        m_TypeStart[t + 1] += shiftBelow[t + 1];
    // Records of one type keep the order in which they were queued.
    for (const PendingProperty& p : m_Pending)
    {
        m_Names[insertAt[p.type]] = p.name;
        m_Descs[insertAt[p.type]] = p.desc;
        ++insertAt[p.type];
    }
    m_Pending.clear();
}

void ShaderPassContext::CopyFrom(const ShaderPassContext& other)
{
    headWord = other.headWord;
    keywords = other.keywords;
    properties.CopyFrom(other.properties);
    applyStencilState = other.applyStencilState;
}

// A repeated call keeps the existing context. Neither this nor the cleanup takes a lock, so they
// must not run at the same time as each other or as users of the context.
void InitSharedPassContext()
{
    using ShaderPropertySheetDetail::g_SharedPassContext;
    if (g_SharedPassContext != nullptr)
        return;
    g_SharedPassContext = ONDREL_NEW_ALIGNED(ShaderPassContext, kMemShader, 16)(kMemShader);
}

// Resetting the pointer lets a later InitSharedPassContext create a fresh context and makes a
// second cleanup do nothing.
void CleanupSharedPassContext()
{
    using ShaderPropertySheetDetail::g_SharedPassContext;
    if (g_SharedPassContext == nullptr)
        return;
    ONDREL_DELETE(g_SharedPassContext, kMemShader);
    g_SharedPassContext = nullptr;
}

// Null before InitSharedPassContext and after CleanupSharedPassContext. The caller borrows the
// context and must not delete it.
ShaderPassContext* GetSharedPassContext()
{
    return ShaderPropertySheetDetail::g_SharedPassContext;
}
