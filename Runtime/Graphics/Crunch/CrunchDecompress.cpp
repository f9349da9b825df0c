/*
 * Decodes a Huffman-coded texture stream into DXT, BC4, BC5 or ETC blocks, one mip level per call.
 * crnd_open_context checks the header, reads the Huffman models the levels use and unpacks the
 * endpoint and selector palettes; crnd_decode_level then walks a level's bits, which pick palette
 * entries block by block; crnd_close_context frees it all. The context borrows the stream, so the
 * caller must keep those bytes until the close. Two levels cannot be decoded at the same time on
 * one context, since they share its block buffer. Memory goes through one replaceable callback
 * held in globals.
 */
#include "Runtime/Graphics/Crunch/CrunchDecompress.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "Platform/Console/Console.h"

namespace crnd
{
namespace
{
// The unit path the allocation reports name.
const char kReportPath[] = "External/TextureCompressors/Crunch/inc/crn_decomp";
constexpr size_t kMaxAllocation = 0x7FFF0000u;
// Present in a context from its construction until crnd_close_context writes 0 over it; the decode
// and close calls refuse a context without it.
constexpr uint32_t kContextMark = 0x1EF9CABDu;
// Staying under 65536 lets a symbol fit in 16 bits, which sorted, compactSymbol and the upper half
// of a lookup entry need.
constexpr uint32_t kMaxSymbols = (1u << 14) - 1; // the largest count 14 bits state
// Also the number of stream bits MatchSymbol compares, so raising this alone would break the
// search.
constexpr int kMaxCodeLength = 16;
constexpr int kMaxTableBits = 11;

// Callback and user data are one pair. A block is freed through the callback in force at that
// time, so the pair must not change while a block from the one before is alive.
CrunchReallocCallback g_Callback = &CrunchSystemHeapCallback;
void* g_CallbackData = nullptr;
// Read with relaxed order: both settings decode the same symbols, so it does not matter at which
// symbol or level a change is seen.
std::atomic<bool> g_LookupTables{true};

void Report(int line, const char* message)
{
    ConsoleWrite(0, "%s(%d): Assertion failure: \"%s\"\n", kReportPath, line, message);
}

// ---- arrays on the decoder's allocator ----

template<class T>
class CrunchArray
{
public:
    // Elements are plain bytes to this class: memset zeroes them, crnd_realloc moves them and no
    // destructor runs, so T must be a type that allows that. Copying is off because the array owns
    // its block.
    CrunchArray() = default;
    CrunchArray(const CrunchArray&) = delete;
    CrunchArray& operator=(const CrunchArray&) = delete;
    ~CrunchArray() { Release(); }

    void Release()
    {
        if (m_Data != nullptr)
            crnd_free(m_Data);
        m_Data = nullptr;
        m_Size = m_Capacity = 0;
    }
    /// Grows to `count` elements, new ones zero; false (nothing changed) when memory fails.
    bool Resize(uint32_t count)
    {
        if (count > m_Capacity)
        {
            // Multiplied in 64 bits, so that a large count cannot wrap and slip under the limit.
            const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(T);
            if (bytes > kMaxAllocation)
            {
                m_Failed = true;
                return false;
            }
            size_t actual = 0;
            // Held apart from m_Data, so that a failed realloc does not lose the block the array
            // still owns.
            void* grown = m_Data == nullptr ? crnd_malloc(static_cast<size_t>(bytes), &actual)
                                            : crnd_realloc(m_Data, static_cast<size_t>(bytes), &actual, true);
            if (grown == nullptr)
            {
                m_Failed = true;
                return false;
            }
            m_Data = static_cast<T*>(grown);
            // Capacity counts what the allocator really gave: 100 usable bytes hold 100 / 8 = 12
            // elements of 8 bytes, and growth up to 12 then needs no further call.
            m_Capacity = static_cast<uint32_t>(std::min<size_t>(actual / sizeof(T), 0xFFFFFFFFu));
            // A callback that gives less than asked for: the array keeps its old size.
            if (m_Capacity < count)
            {
                m_Failed = true;
                return false;
            }
        }
        // Shrinking just lowers m_Size and keeps the block; a later growth zeroes again from
        // m_Size on, so old values do not come back.
        if (count > m_Size)
            std::memset(static_cast<void*>(m_Data + m_Size), 0, (count - m_Size) * sizeof(T));
        m_Size = count;
        return true;
    }
    uint32_t Size() const { return m_Size; }
    T* Data() { return m_Data; }
    const T* Data() const { return m_Data; }
    T& operator[](uint32_t i) { return m_Data[i]; }
    const T& operator[](uint32_t i) const { return m_Data[i]; }
    bool Failed() const { return m_Failed; }

private:
    T* m_Data = nullptr;
    uint32_t m_Size = 0;
    uint32_t m_Capacity = 0;
    bool m_Failed = false;
};

// ---- bit reader ----

struct CrunchBitReader
{
    const uint8_t* next = nullptr;
    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;
    uint32_t size = 0;
    // Unread bits sit at the top: bit 31 is the next one and the highest bitCount bits are valid,
    // with zeros below them.
    uint32_t bitBuffer = 0;
    int bitCount = 0;

    bool Start(const uint8_t* section, uint32_t sectionSize)
    {
        if (sectionSize == 0)
            return false;
        next = start = section;
        end = section + sectionSize;
        size = sectionSize;
        bitBuffer = 0;
        bitCount = 0;
        return true;
    }
    // Past the end the reader supplies zeros with no error, so a section that is too short goes
    // unnoticed here. Loops over it must be bounded by counts, not by running out of bits.
    uint32_t NextByte() { return next < end ? *next++ : 0u; }
    // From an empty buffer, ReadSmall(3) on the byte 0xA5 loads 0xA5000000, returns the top bits
    // 101 = 5 and keeps 5 bits. Zero bits return early because the shift by 32 - n would be a
    // shift by 32, which is undefined.
    uint32_t ReadSmall(int n)
    {
        if (n == 0)
            return 0;
        while (bitCount < n)
        {
            bitCount += 8;
            bitBuffer |= NextByte() << (32 - bitCount);
        }
        const uint32_t result = bitBuffer >> (32 - n);
        bitBuffer <<= n;
        bitCount -= n;
        return result;
    }
    // Wide reads are split so that the 32-bit buffer has room for whole bytes: Read(24) takes 8
    // bits and then 16, high part first.
    uint32_t Read(int n)
    {
        if (n > 16)
        {
            const uint32_t first = ReadSmall(n - 16);
            return first << 16 | ReadSmall(16);
        }
        return ReadSmall(n);
    }
};

// ---- Huffman models ----

struct HuffmanDecodeTables
{
    // Symbols the model states, used or not; usedCount counts those that have a code and is the
    // filled length of sorted.
    uint32_t symbolCount = 0;
    uint32_t usedCount = 0;
    uint32_t tableBits = 0;
    uint32_t tableShift = 32;
    // A 16-bit prefix plus one that is at most this is answered by lookup; larger ones begin the
    // search at startLength. Zero turns the table off.
    uint32_t lookupLimit = 0;
    uint32_t startLength = 0;
    uint32_t minLength = 0;
    uint32_t maxLength = 0;
    // limits[l - 1] is one more than the highest 16-bit prefix that a code of length l can start,
    // or 0 when that length has no codes. offsets[l - 1] added to a code of length l gives its
    // place in sorted.
    uint32_t limits[kMaxCodeLength + 1] = {};
    uint32_t offsets[kMaxCodeLength + 1] = {};
    // Entries are symbol << 16 | length, with all bits set where no code reaches.
    CrunchArray<uint32_t> lookup;
    CrunchArray<uint16_t> sorted;
    // The level walks' copy of the lookup table, split so that the length that consumes a code
    // is loaded and used as it is (the chain from one symbol's bits to the next is a shift, a byte
    // load and a shift): the code length, or 0 where the full path answers (no code, or codes
    // past the lookup limit), and beside it the symbol. 3 bytes an entry, so that the tables a
    // level walk reads stay in the nearest caches. Held in place (not behind a pointer): the walks
    // reach them from the tables they already hold.
    uint8_t compactLength[1u << kMaxTableBits] = {};
    uint16_t compactSymbol[1u << kMaxTableBits] = {};

    // `forLevels`: also the compact table, for models the level walks read.
    bool Build(const uint8_t* lengths, uint32_t count, bool forLevels);
};

// Gives canonical codes: short before long, and in symbol order within a length. For lengths {1,
// 2, 2} the codes are 0, 10 and 11, limits begins 0x8000, 0x10000 and sorted is {0, 1, 2}. Lengths
// of 0 or above 16 get no code.
bool HuffmanDecodeTables::Build(const uint8_t* lengths, uint32_t count, bool forLevels)
{
    if (count == 0 || count > kMaxSymbols)
        return false;
    symbolCount = count;
    uint32_t perLength[kMaxCodeLength + 1] = {};
    for (uint32_t i = 0; i < count; ++i)
        if (lengths[i] != 0 && lengths[i] <= kMaxCodeLength)
            ++perLength[lengths[i]];
    uint32_t firstCode[kMaxCodeLength + 1] = {};
    uint32_t code = 0, used = 0;
    minLength = 0;
    maxLength = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l)
    {
        const uint32_t n = perLength[l];
        if (n == 0)
            limits[l - 1] = 0;
        else
        {
            if (minLength == 0)
                minLength = static_cast<uint32_t>(l);
            maxLength = static_cast<uint32_t>(l);
            firstCode[l] = code;
            // The last code of length l, moved to the top of 16 bits and padded with ones, plus
            // one. For codes 10 and 11 that is (3 << 14 | 0x3FFF) + 1 = 0x10000. The plus one
            // leaves 0 free to mean no codes.
            limits[l - 1] = 1 + (((code + n - 1) << (16 - l)) | ((1u << (16 - l)) - 1));
            offsets[l - 1] = used;
            code += n;
            used += n;
        }
        code <<= 1;
    }
    usedCount = used;
    if (!sorted.Resize(std::max<uint32_t>(used, 1)))
        return false;
    uint32_t next[kMaxCodeLength + 1] = {};
    for (uint32_t s = 0; s < count; ++s)
    {
        const uint32_t l = lengths[s];
        if (l == 0 || l > kMaxCodeLength)
            continue;
        // offsets still holds plain positions here; the loop further down that subtracts firstCode
        // must not run before this one.
        sorted[offsets[l - 1] + next[l]++] = static_cast<uint16_t>(s);
    }
    // The table takes every code up to the longest one (at most 11 bits), so that each symbol
    // of most models is one lookup of the next bits; longer codes take the per-length search.
    const uint32_t t = used == 0 ? 0u : std::min<uint32_t>(maxLength, kMaxTableBits);
    tableBits = t;
    if (t > 0)
    {
        const uint32_t entries = 1u << t;
        if (!lookup.Resize(entries))
            return false;
        // Entries that no code fills keep a length of 0xFFFF, which MatchSymbol and the compact
        // table both reject as out of range.
        std::fill(lookup.Data(), lookup.Data() + entries, 0xFFFFFFFFu);
        // Symbols of one length take consecutive codes in symbol order.
        uint64_t nextCode[kMaxCodeLength + 1];
        for (int l = 0; l <= kMaxCodeLength; ++l)
            nextCode[l] = firstCode[l];
        for (uint32_t s = 0; s < count; ++s)
        {
            const uint32_t l = lengths[s];
            if (l == 0 || l > t)
                continue;
            const uint64_t c = nextCode[l]++;
            // A code of length l owns each index that begins with it, 2^(t - l) of them. With t =
            // 2, code 0 of length 1 fills entries 0 and 1, and codes 10 and 11 fill 2 and 3.
            const uint64_t from = c << (t - l), to = (c + 1) << (t - l);
            // A code set that claims more codes than its lengths allow writes nothing past the table.
            for (uint64_t i = from; i < to && i < entries; ++i)
                // The length in the low bits: the shift that consumes the code takes it as it is.
                lookup[static_cast<uint32_t>(i)] = (s << 16) | l;
        }
    }
    // Turns positions into values to add to a code. For lengths {1, 2, 2}, length 2 starts at
    // position 1 with code 2, so its offset becomes 1 - 2, wrapped in 32 bits; adding code 2 gives
    // 1 again.
    for (int l = 1; l <= kMaxCodeLength; ++l)
        if (perLength[l] != 0)
            offsets[l - 1] -= firstCode[l];
    lookupLimit = 0;
    startLength = minLength;
    if (t > 0)
    {
        int largest = 0;
        for (int l = 1; l <= static_cast<int>(t); ++l)
            if (perLength[l] != 0)
                largest = l;
        if (largest != 0)
        {
            // The limit is that of the longest length in use that the table covers; startLength
            // becomes the first longer length in use, or t + 1 when there is none.
            lookupLimit = limits[largest - 1];
            startLength = t + 1;
            for (int l = static_cast<int>(t) + 1; l <= kMaxCodeLength; ++l)
                if (perLength[l] != 0)
                {
                    startLength = static_cast<uint32_t>(l);
                    break;
                }
        }
    }
    limits[kMaxCodeLength] = 0xFFFFFFFFu;
    offsets[kMaxCodeLength] = 0xFFFFFu;
    // With t = 0 this is 32, but MatchSymbol does not reach that shift: lookupLimit is then 0 and
    // its k is at least 1.
    tableShift = 32 - t;
    if (forLevels)
    {
        // Always kMaxTableBits wide (a smaller table's entries repeated), so that the level walks
        // index it with a constant shift and without asking first.
        const uint32_t entries = 1u << kMaxTableBits;
        for (uint32_t i = 0; i < entries; ++i)
        {
            const uint32_t own = i >> (kMaxTableBits - t);
            const uint32_t entry = t > 0 ? lookup[own] : 0xFFFFFFFFu;
            const uint32_t length = entry & 0xFFFFu, symbol = entry >> 16;
            // Only where every code starting with these bits is within the lookup limit, so that
            // a non-zero entry alone tells that the full decode would take the table's entry.
            const bool withinLimit = (static_cast<uint64_t>(own) + 1) << (16 - t) <= lookupLimit;
            const bool compact = withinLimit && length >= 1 && length <= kMaxTableBits;
            compactLength[i] = compact ? static_cast<uint8_t>(length) : 0;
            compactSymbol[i] = compact ? static_cast<uint16_t>(symbol) : 0;
        }
    }
    return true;
}

// Code lengths read from the stream and the tables made from them. Init sizes the lengths, the
// caller fills them, and BuildTables must follow before DecodeSymbol, which dereferences tables
// without a test.
struct StaticHuffmanModel
{
    uint32_t symbolCount = 0;
    CrunchArray<uint8_t> lengths;
    // Owned, and null until BuildTables. It is placed in crnd_malloc memory, so Release runs its
    // destructor by hand before crnd_free.
    HuffmanDecodeTables* tables = nullptr;

    StaticHuffmanModel() = default;
    StaticHuffmanModel(const StaticHuffmanModel&) = delete;
    StaticHuffmanModel& operator=(const StaticHuffmanModel&) = delete;
    ~StaticHuffmanModel() { Release(); }

    void Release()
    {
        if (tables != nullptr)
        {
            tables->~HuffmanDecodeTables();
            crnd_free(tables);
        }
        tables = nullptr;
        lengths.Release();
        symbolCount = 0;
    }
    bool Init(uint32_t count)
    {
        // Releasing first makes Resize start from nothing, so the lengths are all zero; ReadModel
        // steps over runs of zeros without writing them and relies on that.
        Release();
        if (count > kMaxSymbols || !lengths.Resize(count))
            return false;
        symbolCount = count;
        return true;
    }
    bool BuildTables(bool forLevels = false)
    {
        if (tables == nullptr)
        {
            void* memory = crnd_malloc(sizeof(HuffmanDecodeTables));
            if (memory == nullptr)
                return false;
            tables = new (memory) HuffmanDecodeTables();
        }
        return tables->Build(lengths.Data(), symbolCount, forLevels);
    }
    bool IsEmpty() const { return symbolCount == 0 || tables == nullptr; }
};

// The symbol whose code starts the 32 bits `next` (most significant bit first) and its code's
// length: through the lookup table for the codes it holds when `useLookup`, else through the
// per-length search. A code that matches none gives length 0.
[[gnu::always_inline]] inline uint32_t MatchSymbol(uint32_t next, const HuffmanDecodeTables& tables, bool useLookup, uint32_t& length)
{
    // The next 16 bits plus one, 1 to 0x10000, on the scale of limits. With codes 0, 10 and 11 and
    // the bits 10 followed by zeros, k is 0x8001: above limits[0] = 0x8000, so the length is 2,
    // and index -1 + 2 = 1 gives symbol 1.
    const uint32_t k = (next >> 16) + 1;
    if (useLookup && k <= tables.lookupLimit)
    {
        const uint32_t entry = tables.lookup[next >> tables.tableShift];
        length = entry & 0xFFFFu;
        if (length == 0 || length > kMaxCodeLength)
        {
            length = 0;
            return 0;
        }
        return entry >> 16;
    }
    length = std::max<uint32_t>(tables.minLength, 1);
    // A prefix above the table's limit cannot belong to a length the table covers, so the search
    // passes over those lengths.
    if (k > tables.lookupLimit)
        length = std::max<uint32_t>(tables.startLength, 1);
    while (length <= kMaxCodeLength && tables.limits[length - 1] < k)
        ++length;
    if (length > kMaxCodeLength)
    {
        length = 0;
        return 0;
    }
    const uint32_t index = tables.offsets[length - 1] + (next >> (32 - length));
    // Only the used symbols are listed: any other index is a code that matches none.
    if (index >= tables.symbolCount || index >= tables.usedCount)
    {
        length = 0;
        return 0;
    }
    return tables.sorted[index];
}

// One symbol; a code that matches none gives symbol 0 and consumes nothing.
uint32_t DecodeSymbol(CrunchBitReader& reader, const StaticHuffmanModel& model)
{
    const HuffmanDecodeTables& tables = *model.tables;
    // Tops the buffer up to 16 bits or more, the longest code. Below 16, two bytes bring it to 16
    // to 31; from 16 to 23, one byte brings it to 24 to 31. It stays under 32, which keeps the
    // shifts in range.
    if (reader.bitCount < 24)
    {
        if (reader.bitCount < 16)
        {
            const uint32_t b0 = reader.NextByte();
            const uint32_t b1 = reader.NextByte();
            reader.bitCount += 16;
            reader.bitBuffer |= (b0 << 8 | b1) << (32 - reader.bitCount);
        }
        else
        {
            reader.bitCount += 8;
            reader.bitBuffer |= reader.NextByte() << (32 - reader.bitCount);
        }
    }
    uint32_t length = 0;
    const uint32_t symbol =
        MatchSymbol(reader.bitBuffer, tables, g_LookupTables.load(std::memory_order_relaxed), length);
    // Nothing was consumed, so the same bits come back on the next call; a caller's loop has to
    // advance by its own count.
    if (length == 0)
        return 0;
    reader.bitBuffer <<= length;
    reader.bitCount -= static_cast<int>(length);
    return symbol;
}

// The reader of the level walks with the lookup tables off: the bit sequence CrunchBitReader
// gives (most significant bit first, zero past the section's end), held in 64 bits and refilled
// with eight bytes at a time while eight remain, so that most symbols cost no refill at all.
struct LevelBitReader
{
    const uint8_t* next = nullptr;
    const uint8_t* end = nullptr;
    uint64_t bits = 0; // the next bit is bit 63
    uint32_t count = 0; // valid bits; those below them are already the stream's next bits or zero

    LevelBitReader(const uint8_t* section, uint32_t size) : next(section), end(section + size) { Refill(); }

    [[gnu::always_inline]] void Refill()
    {
        if (end - next >= 8)
        {
            uint64_t word;
            std::memcpy(&word, next, sizeof(word));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            word = __builtin_bswap64(word);
#endif
            // Takes every whole byte that fits: count becomes 56 to 63.
            bits |= word >> count;
            // With 20 valid bits, (63 - 20) >> 3 = 5 bytes are taken, and 20 | 56 = 60 = 20 + 40
            // is the new count. Bits placed below the count are the stream's own next bits, so the
            // next refill ORs the same values over them.
            next += (63 - count) >> 3;
            count |= 56;
            return;
        }
        RefillNearEnd();
    }
    [[gnu::noinline]] void RefillNearEnd()
    {
        // Used when fewer than eight bytes remain, where an eight-byte load would run past the
        // section; beyond the end it feeds zeros.
        while (count < 56)
        {
            const uint64_t byte = next < end ? *next++ : 0u;
            bits |= byte << (56 - count);
            count += 8;
        }
    }
};

// One level symbol with the lookup tables off, the same as DecodeSymbol gives for the same bits:
// every code through the per-length search.
[[gnu::always_inline]] inline uint32_t DecodeLevelSymbolBySearch(LevelBitReader& reader, const HuffmanDecodeTables& tables)
{
    if (reader.count < kMaxCodeLength)
        reader.Refill();
    uint32_t length = 0;
    const uint32_t symbol = MatchSymbol(static_cast<uint32_t>(reader.bits >> 32), tables, false, length);
    if (length == 0)
        return 0;
    reader.bits <<= length;
    reader.count -= length;
    return symbol;
}

// The reader of the level walks with the lookup tables on: the same bit sequence as
// LevelBitReader, but refilled once before each group of at most five symbols rather than tested
// before every symbol. A symbol the compact table holds is at most kMaxTableBits long, so a full
// buffer (56 bits or more) serves five such symbols with at least kMaxTableBits + 1 bits left for
// each lookup; a symbol that takes the full path refills around itself. The walk keeps the reader
// in a local whose address never escapes, so its state lives in registers across a row.
struct TableLevelReader
{
    const uint8_t* next = nullptr;
    const uint8_t* end = nullptr;
    uint64_t bits = 0; // the next bit is bit 63
    uint32_t count = 0; // valid bits; those below them are already the stream's next bits or zero

    TableLevelReader(const uint8_t* section, uint32_t size) : next(section), end(section + size) { Refill(); }

    /// Leaves at least 56 valid bits (zeros past the section's end).
    [[gnu::always_inline]] void Refill()
    {
        if (end - next >= 8) [[likely]]
        {
            uint64_t word;
            std::memcpy(&word, next, sizeof(word));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            word = __builtin_bswap64(word);
#endif
            bits |= word >> count;
            next += (63 - count) >> 3;
            count |= 56;
            return;
        }
        // The loop's count is not returned, so it is worked out again below: from 20, ((63 - 20)
        // >> 3) << 3 = 40 gives 60, where the loop stopped. From 56 up it adds 0.
        const NearEnd filled = RefillNearEnd(next, end, bits, count);
        bits = filled.bits;
        next = filled.next;
        // Whole bytes up to 56 bits or more, as the loop there takes them.
        count += ((63 - count) >> 3) << 3;
    }
    struct NearEnd
    {
        uint64_t bits;
        const uint8_t* next;
    };
    // Takes and returns plain values (in registers), so that the walk's reader is never addressed.
    [[gnu::noinline]] static NearEnd RefillNearEnd(const uint8_t* next, const uint8_t* end, uint64_t bits, uint32_t count)
    {
        for (; count < 56; count += 8)
        {
            const uint64_t byte = next < end ? *next++ : 0u;
            bits |= byte << (56 - count);
        }
        return NearEnd{bits, next};
    }
};

// One level symbol with the lookup tables, the same as DecodeSymbol gives for the same bits. At
// most five calls after a Refill (see TableLevelReader).
[[gnu::always_inline]] inline uint32_t DecodeTableSymbol(TableLevelReader& reader, const HuffmanDecodeTables& tables)
{
    const uint64_t index = reader.bits >> (64 - kMaxTableBits);
    const uint32_t tableLength = tables.compactLength[index];
    if (tableLength != 0) [[likely]]
    {
        reader.bits <<= tableLength;
        reader.count -= tableLength;
        return tables.compactSymbol[index];
    }
    // Up to kMaxCodeLength bits: refilled before when fewer remain, and after, so that the symbols
    // after it in the group find a full buffer again.
    if (reader.count < kMaxCodeLength)
        reader.Refill();
    uint32_t length = 0;
    const uint32_t symbol = MatchSymbol(static_cast<uint32_t>(reader.bits >> 32), tables, true, length);
    // A code that matches none has length 0, so these two lines consume nothing, as in
    // DecodeSymbol.
    reader.bits <<= length;
    reader.count -= length;
    reader.Refill();
    return length == 0 ? 0u : symbol;
}

// The walks' symbol: through the tables with their reader, through the search with the other.
[[gnu::always_inline]] inline uint32_t WalkSymbol(TableLevelReader& reader, const HuffmanDecodeTables& tables)
{
    return DecodeTableSymbol(reader, tables);
}
[[gnu::always_inline]] inline uint32_t WalkSymbol(LevelBitReader& reader, const HuffmanDecodeTables& tables)
{
    return DecodeLevelSymbolBySearch(reader, tables);
}

// `forLevels`: a model the level walks read (it gets their compact table).
bool ReadModel(CrunchBitReader& reader, StaticHuffmanModel& model, bool forLevels = false)
{
    // The small code that packs the symbol lengths sends its own lengths in this order. Symbols
    // after the m that are sent keep length 0, and m may not exceed the 21 entries.
    static const uint8_t kOrder[21] = {17, 18, 19, 20, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15, 16};
    // A model is a 14-bit symbol count, a 5-bit count m, m lengths of 3 bits for a small code, and
    // then the symbol lengths written in that code. A count of 0 is accepted and leaves the model
    // empty.
    const uint32_t n = reader.Read(14);
    if (!model.Init(n))
        return false;
    if (n == 0)
        return true;
    const uint32_t m = reader.Read(5);
    if (m < 1 || m > 21)
        return false;
    StaticHuffmanModel codeLengths;
    if (!codeLengths.Init(21))
        return false;
    for (uint32_t i = 0; i < m; ++i)
        codeLengths.lengths[kOrder[i]] = static_cast<uint8_t>(reader.Read(3));
    if (!codeLengths.BuildTables())
        return false;
    uint32_t p = 0;
    while (p < n)
    {
        // Symbols 0 to 16 are lengths; 17 and 18 are runs of 3 to 10 and 11 to 138 zeros; 19 and
        // 20 repeat the length before 3 to 6 and 7 to 70 times. Each accepted symbol moves p on by
        // at least one, so the loop ends even when the section has run out.
        const uint32_t c = DecodeSymbol(reader, codeLengths);
        if (c <= 16)
        {
            model.lengths[p++] = static_cast<uint8_t>(c);
            continue;
        }
        uint32_t run = 0;
        bool repeat = false;
        if (c == 17)
            run = 3 + reader.Read(3);
        else if (c == 18)
            run = 11 + reader.Read(7);
        else if (c == 19)
            run = 3 + reader.Read(2), repeat = true;
        else if (c == 20)
            run = 7 + reader.Read(6), repeat = true;
        else
            return false;
        if (run > n - p)
            return false;
        if (repeat)
        {
            // A repeat needs a length before it, and not a zero one; zeros have their own run
            // symbols.
            if (p == 0 || model.lengths[p - 1] == 0)
                return false;
            const uint8_t previous = model.lengths[p - 1];
            for (uint32_t i = 0; i < run; ++i)
                model.lengths[p++] = previous;
        }
        else
            p += run;
    }
    return p == n && model.BuildTables(forLevels);
}

// ---- header ----

uint32_t Be(const uint8_t* p, int bytes)
{
    // Highest byte first: the bytes 01 02 03 give 0x010203. The result holds four bytes at most,
    // and the caller must know that they lie inside the data.
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | p[i];
    return value;
}

// Eight header bytes: where a palette's section starts, how many bytes it takes and how many
// entries it unpacks to. The two-byte count keeps palette indices within the 16-bit fields of
// BlockBufferElement.
struct PaletteLocator
{
    uint32_t offset, size, count;
};

PaletteLocator Locator(const uint8_t* header, int at)
{
    return PaletteLocator{Be(header + at, 3), Be(header + at + 3, 3), Be(header + at + 6, 2)};
}

bool CheckHeader(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < kCrunchHeaderMinSize)
        return false;
    if (data[0] != 0x48 || data[1] != 0x78)
        return false;
    return Be(data + 2, 2) >= kCrunchHeaderMinSize && Be(data + 6, 4) <= length;
}

// Slots in CrunchUnpackContext::models. ReadTables reads the models in another order, colour
// selectors before alpha endpoints, so these values are not stream positions.
enum ModelIndex
{
    kReferenceModel,
    kColorEndpointDelta,
    kAlphaEndpointDelta,
    kColorSelectorDelta,
    kAlphaSelectorDelta,
    kModelCount
};

// What a block leaves for the row below it: its palette indices and the reference bits already
// decoded for the block underneath. WalkDXT keeps one per block column, WalkETC two.
struct BlockBufferElement
{
    uint16_t reference, color, alpha0, alpha1;
};
} // namespace

// ---- allocation ----

void* CrunchSystemHeapCallback(void* block, size_t size, size_t* actualSize, bool movable, void*)
{
    // One function allocates, frees and resizes, told apart by its arguments: a null block
    // allocates, size 0 frees, and the rest resizes.
    if (block == nullptr)
    {
        void* result = std::malloc(size);
        if (actualSize != nullptr)
            *actualSize = result != nullptr ? malloc_usable_size(result) : 0;
        return result;
    }
    if (size == 0)
    {
        std::free(block);
        if (actualSize != nullptr)
            *actualSize = 0;
        return nullptr;
    }
    void* current = block;
    void* result = nullptr;
    // When the block may not move, or realloc fails, the result is null while the block stays
    // valid, and actualSize tells its present size.
    if (movable)
    {
        result = std::realloc(block, size);
        if (result != nullptr)
            current = result;
    }
    if (actualSize != nullptr)
        *actualSize = malloc_usable_size(current);
    return result;
}

void crnd_set_memory_callback(CrunchReallocCallback callback, void* userData)
{
    // Null brings back the system heap and drops the user data with it, so the pair stays matched.
    g_Callback = callback != nullptr ? callback : &CrunchSystemHeapCallback;
    g_CallbackData = callback != nullptr ? userData : nullptr;
}

void* crnd_malloc(size_t size, size_t* actualSize)
{
    // Rounded up to a multiple of 4, with 0 becoming 4: 5 gives 8. Near the top of size_t the sum
    // wraps, but the limit test below refuses such sizes before rounded is used.
    const size_t rounded = size == 0 ? 4 : (size + 3) & ~static_cast<size_t>(3);
    if (actualSize != nullptr)
        *actualSize = 0;
    if (size > kMaxAllocation)
    {
        Report(__LINE__, "crnd_malloc: size too big");
        return nullptr;
    }
    size_t actual = 0;
    void* block = g_Callback(nullptr, rounded, &actual, true, g_CallbackData);
    // A block smaller than asked for counts as a failure and is given back, so a caller that gets
    // a pointer has at least the size it wanted.
    if (block == nullptr || actual < rounded)
    {
        Report(__LINE__, "crnd_malloc: out of memory");
        if (block != nullptr)
            g_Callback(block, 0, nullptr, true, g_CallbackData);
        return nullptr;
    }
    if (actualSize != nullptr)
        *actualSize = actual;
    return block;
}

// With the system heap, null for a nonzero size means that the old block is still valid and still
// the caller's, which CrunchArray::Resize relies on.
void* crnd_realloc(void* block, size_t size, size_t* actualSize, bool movable)
{
    if (actualSize != nullptr)
        *actualSize = 0;
    // Blocks are expected on 8-byte boundaries, so a replacement callback has to return such
    // addresses. Null passes the test.
    if ((reinterpret_cast<uintptr_t>(block) & 7) != 0)
    {
        Report(__LINE__, "crnd_realloc: bad ptr");
        return nullptr;
    }
    if (size > kMaxAllocation)
    {
        Report(__LINE__, "crnd_malloc: size too big");
        return nullptr;
    }
    size_t actual = 0;
    void* result = g_Callback(block, size, &actual, movable, g_CallbackData);
    if (actualSize != nullptr)
        *actualSize = actual;
    return result;
}

void crnd_free(void* block)
{
    if (block == nullptr)
        return;
    if ((reinterpret_cast<uintptr_t>(block) & 7) != 0)
    {
        Report(__LINE__, "crnd_free: bad ptr");
        return;
    }
    g_Callback(block, 0, nullptr, true, g_CallbackData);
}

void SetCrunchLookupTablesEnabledForTesting(bool enabled)
{
    g_LookupTables.store(enabled, std::memory_order_relaxed);
}

uint32_t CrunchBytesPerBlock(uint64_t formatCode)
{
    if (formatCode > 12)
        return 0;
    return formatCode == 0 || formatCode == 9 || formatCode == 10 || formatCode == 11 ? 8u : 16u;
}

uint32_t CrunchBitsPerPixel(uint64_t formatCode)
{
    // A block is 4 x 4 = 16 pixels, so the bits per pixel are bytes x 8 / 16: 8 bytes give 4 and
    // 16 bytes give 8.
    return formatCode > 12 ? 0u : CrunchBytesPerBlock(formatCode) / 2;
}

// ---- the context ----

struct CrunchUnpackContext
{
    uint32_t mark = kContextMark;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    const uint8_t* header = nullptr;
    // Shared by the model and palette readers, and restarted by StartSection for each section. The
    // level walks make readers of their own.
    CrunchBitReader reader;
    StaticHuffmanModel models[kModelCount];
    CrunchArray<uint32_t> colorEndpoints;
    CrunchArray<uint32_t> colorSelectors;
    CrunchArray<uint16_t> alphaEndpoints;
    CrunchArray<uint16_t> alphaSelectors;
    CrunchArray<BlockBufferElement> blockBuffer;

    uint32_t Code() const { return header[18]; }
    uint32_t Width() const { return Be(header + 12, 2); }
    uint32_t Height() const { return Be(header + 14, 2); }
    uint32_t Levels() const { return header[16]; }
    uint32_t Faces() const { return header[17]; }
    /// Starts the reader over a section inside the stream; false for an empty or outlying one.
    bool StartSection(uint32_t offset, uint32_t size)
    {
        // The subtraction after the offset test means that offset + size is never formed and
        // cannot wrap.
        if (size == 0 || offset > length || size > length - offset)
            return false;
        return reader.Start(data + offset, size);
    }
    bool ReadTables();
    bool ReadColorEndpoints(const PaletteLocator& at);
    bool ReadColorSelectors(const PaletteLocator& at);
    bool ReadAlphaEndpoints(const PaletteLocator& at);
    bool ReadAlphaSelectors(const PaletteLocator& at);
    /// Walks one level's bit stream over every face (stream codes 0 and 2 to 12).
    bool DecodeLevel(const uint8_t* levelData, uint32_t levelSize, uint8_t** destinations, uint32_t faces, uint32_t pitch,
        uint32_t blocksX, uint32_t blocksY);
};

namespace
{
bool IsETC(uint32_t code)
{
    return code >= 10 && code <= 12;
}

// The low byte goes first on either branch, so the walks can build block words the same way on
// each machine.
void Write32(uint8_t* at, uint32_t value)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // One store: byte stores through the output pointer cannot be merged (it may alias anything).
    std::memcpy(at, &value, sizeof(value));
#else
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
#endif
}

// index + delta, wrapped once; false when it is still outside the palette.
bool AddIndex(uint32_t& index, uint32_t delta, uint32_t count)
{
    // With 7 entries, index 5 and delta 4 give 9 - 7 = 2; index 6 and delta 9 give 15 - 7 = 8,
    // which is refused. An empty palette refuses each index.
    index += delta;
    if (index >= count)
        index -= count;
    return index < count;
}
} // namespace

// The reference model is read for each stream, the delta models just for palettes the header
// counts as non-empty; the others stay empty, and DecodeLevel tests for that. A stream with
// neither palette is refused.
bool CrunchUnpackContext::ReadTables()
{
    const PaletteLocator colorEndpoints = Locator(header, 33), alphaEndpoints = Locator(header, 49);
    if (!StartSection(Be(header + 67, 3), Be(header + 65, 2)))
        return false;
    if (!ReadModel(reader, models[kReferenceModel], true))
        return false;
    if (colorEndpoints.count != 0)
    {
        // Each ReadModel starts at the bit where the one before stopped, so these calls cannot be
        // reordered.
        if (!ReadModel(reader, models[kColorEndpointDelta], true) || !ReadModel(reader, models[kColorSelectorDelta], true))
            return false;
    }
    if (alphaEndpoints.count != 0)
    {
        if (!ReadModel(reader, models[kAlphaEndpointDelta], true) || !ReadModel(reader, models[kAlphaSelectorDelta], true))
            return false;
    }
    return colorEndpoints.count != 0 || alphaEndpoints.count != 0;
}

bool CrunchUnpackContext::ReadColorEndpoints(const PaletteLocator& at)
{
    const bool etc = IsETC(Code());
    if (!StartSection(at.offset, at.size))
        return false;
    // Model a serves the 5-bit red and blue values, and the four bytes of an ETC entry; model b
    // serves the 6-bit green values and is not read for ETC.
    StaticHuffmanModel a, b;
    if (!ReadModel(reader, a) || a.IsEmpty())
        return false;
    if (!etc && (!ReadModel(reader, b) || b.IsEmpty()))
        return false;
    if (!colorEndpoints.Resize(at.count))
        return false;
    if (etc)
    {
        uint32_t v = 0;
        for (uint32_t i = 0; i < at.count; ++i)
        {
            // Four deltas go into the four bytes of v, which carries over between entries. With
            // deltas below 32 a byte's sum is at most 62, so no carry reaches the next byte before
            // the mask cuts each one back to 5 bits.
            for (int lane = 0; lane < 32; lane += 8)
                v += DecodeSymbol(reader, a) << lane;
            v &= 0x1F1F1F1Fu;
            colorEndpoints[i] = v;
        }
        return true;
    }
    uint32_t r0 = 0, g0 = 0, b0 = 0, r1 = 0, g1 = 0, b1 = 0;
    for (uint32_t i = 0; i < at.count; ++i)
    {
        // Each channel is a running sum wrapped to its width: red 30 plus a delta of 5 is 35 & 31
        // = 3. The six statements follow the order of the stream.
        r0 = (r0 + DecodeSymbol(reader, a)) & 31;
        g0 = (g0 + DecodeSymbol(reader, b)) & 63;
        b0 = (b0 + DecodeSymbol(reader, a)) & 31;
        r1 = (r1 + DecodeSymbol(reader, a)) & 31;
        g1 = (g1 + DecodeSymbol(reader, b)) & 63;
        b1 = (b1 + DecodeSymbol(reader, a)) & 31;
        // Two 5-6-5 colours, the first in the low half: full red as the first colour is 31 << 11 =
        // 0xF800.
        colorEndpoints[i] = b0 | g0 << 5 | r0 << 11 | b1 << 16 | g1 << 21 | r1 << 27;
    }
    return true;
}

bool CrunchUnpackContext::ReadColorSelectors(const PaletteLocator& at)
{
    const bool etc = IsETC(Code());
    if (!StartSection(at.offset, at.size))
        return false;
    StaticHuffmanModel model;
    if (!ReadModel(reader, model) || model.IsEmpty())
        return false;
    // ETC keeps two words an entry, one for each flip of the block, so that WalkETC just picks one
    // and turns nothing itself.
    if (!colorSelectors.Resize(etc ? at.count * 2 : at.count))
        return false;
    uint32_t s = 0;
    for (uint32_t i = 0; i < at.count; ++i)
    {
        // A symbol holds 4 bits, the 2-bit selectors of two pixels, as an XOR against the entry
        // before; s must therefore live on between entries.
        for (int shift = 0; shift < 32; shift += 4)
            s ^= DecodeSymbol(reader, model) << shift;
        if (!etc)
        {
            // Turns a pixel's step along the colour ramp into its DXT code. The new high bit is
            // high ^ low and the new low bit is the old high one, so 0, 1, 2, 3 become 0, 2, 3, 1.
            colorSelectors[i] = ((s ^ (s << 1)) & 0xAAAAAAAAu) | ((s >> 1) & 0x55555555u);
            continue;
        }
        // The same for ETC, where the steps 0, 1, 2, 3 from darkest to lightest become the codes
        // 3, 2, 0, 1.
        const uint32_t x = (~s & 0xAAAAAAAAu) | (~(s ^ (s >> 1)) & 0x55555555u);
        uint32_t transposed = 0, own = 0;
        for (int h = 0; h < 4; ++h)
            for (int w = 0; w < 4; ++w)
            {
                // ETC numbers pixels down the columns and stores each 16-bit half high byte first,
                // while Write32 writes the low byte first; adding 8 modulo 16 swaps the bytes. For
                // w = 1, h = 2, t is 14: the selector's high bit goes to bit 14 and its low bit to
                // bit 30.
                const int t = (8 + h + 4 * w) & 15;
                // The two reads differ by exchanging rows and columns: for w = 1, h = 2, a comes
                // from bit 12 of x and b from bit 18.
                const uint32_t a = x >> (8 * w + 2 * h);
                const uint32_t b = x >> (8 * h + 2 * w);
                transposed |= (((a >> 1) & 1) | ((a & 1) << 16)) << t;
                own |= (((b >> 1) & 1) | ((b & 1) << 16)) << t;
            }
        colorSelectors[2 * i] = transposed;
        colorSelectors[2 * i + 1] = own;
    }
    return true;
}

bool CrunchUnpackContext::ReadAlphaEndpoints(const PaletteLocator& at)
{
    if (!StartSection(at.offset, at.size))
        return false;
    StaticHuffmanModel model;
    if (!ReadModel(reader, model) || model.IsEmpty())
        return false;
    if (!alphaEndpoints.Resize(at.count))
        return false;
    uint32_t a0 = 0, a1 = 0;
    for (uint32_t i = 0; i < at.count; ++i)
    {
        const uint32_t d0 = DecodeSymbol(reader, model);
        const uint32_t d1 = DecodeSymbol(reader, model);
        // Running sums modulo 256: 250 plus a delta of 10 is 260 & 0xFF = 4.
        a0 = (a0 + d0) & 0xFF;
        a1 = (a1 + d1) & 0xFF;
        alphaEndpoints[i] = static_cast<uint16_t>(a0 | a1 << 8);
    }
    return true;
}

bool CrunchUnpackContext::ReadAlphaSelectors(const PaletteLocator& at)
{
    if (!StartSection(at.offset, at.size))
        return false;
    StaticHuffmanModel model;
    if (!ReadModel(reader, model) || model.IsEmpty())
        return false;
    if (Code() != 12)
    {
        // Sixteen pixels of 3 bits are 48 bits, so an entry takes three 16-bit words.
        if (!alphaSelectors.Resize(at.count * 3))
            return false;
        // Maps a step along the alpha ramp to its DXT code: the ends 0 and 7 become 0 and 1, and a
        // step i between them becomes i + 1.
        static const uint32_t kLinear[8] = {0, 2, 3, 4, 5, 6, 7, 1};
        uint32_t table[64];
        // Translates two pixels at once: index 15 is the steps 7 and 1, which give 1 | 2 << 3 =
        // 17.
        for (uint32_t i = 0; i < 64; ++i)
            table[i] = kLinear[i & 7] | (kLinear[i >> 3] << 3);
        uint32_t s0 = 0, s1 = 0;
        for (uint32_t i = 0; i < at.count; ++i)
        {
            uint32_t x0 = 0, x1 = 0;
            for (int j = 0; j < 24; j += 6)
            {
                // s0 keeps the first eight pixels and s1 the last eight, as steps; the translated
                // codes go to x0 and x1. The steps have to carry over to the next entry, since the
                // deltas are XORs against them.
                s0 ^= DecodeSymbol(reader, model) << j;
                x0 |= table[(s0 >> j) & 63] << j;
            }
            for (int j = 0; j < 24; j += 6)
            {
                s1 ^= DecodeSymbol(reader, model) << j;
                x1 |= table[(s1 >> j) & 63] << j;
            }
            // Two 24-bit halves are cut into three 16-bit words: the middle one takes the top 8
            // bits of x0 and the low 8 of x1.
            alphaSelectors[3 * i] = static_cast<uint16_t>(x0);
            alphaSelectors[3 * i + 1] = static_cast<uint16_t>((x0 >> 16) | (x1 << 8));
            alphaSelectors[3 * i + 2] = static_cast<uint16_t>(x1 >> 8);
        }
        return true;
    }
    // Code 12 takes six words an entry, three for flip 0 and then three for flip 1.
    if (!alphaSelectors.Resize(at.count * 6))
        return false;
    uint8_t s[8] = {};
    for (uint32_t i = 0; i < at.count; ++i)
    {
        uint8_t d[12] = {};
        uint32_t g = 0;
        // The bounds matter at p = 15, where the second layout asks for byte 6 + 6 = 12, with a
        // value of 0.
        auto put = [&d](int index, uint32_t value) {
            if (index >= 0 && index < 12)
                d[index] = static_cast<uint8_t>(d[index] | value);
        };
        for (int p = 0; p < 16; ++p)
        {
            // An even p decodes one symbol for two pixels and uses its low 3 bits; the odd p after
            // it shifts down to the next 3. s keeps the previous entry for the XOR.
            if ((p & 1) == 0)
                g = s[p / 2] = static_cast<uint8_t>(s[p / 2] ^ DecodeSymbol(reader, model));
            else
                g >>= 3;
            uint32_t v = g & 7;
            // Steps 0 to 3 become 3 to 0 and 4 to 7 stay, which is how EAC numbers its modifiers
            // from lowest to highest.
            if (v <= 3)
                v = 3 - v;
            // The bit just past pixel p's three, counted from the top of the first byte. For p =
            // 2, q is 9: byte 1 gets the value's last bit in its bit 7, and byte 0 gets the upper
            // two as v >> 1.
            const int q = 3 * (p + 1);
            put(q >> 3, (v << (8 - (q & 7))) & 0xFF);
            if ((q & 7) < 3)
                put((q >> 3) - 1, v >> (q & 7));
            // The same position with row and column exchanged: p = 1 has q = 6 and qt = 6 + 9 =
            // 15, which is the end of pixel 4.
            const int qt = q + 9 * ((p & 3) - (p >> 2));
            put(6 + (qt >> 3), (v << (8 - (qt & 7))) & 0xFF);
            if ((qt & 7) < 3)
                put(5 + (qt >> 3), v >> (qt & 7));
        }
        for (int e = 0; e < 6; ++e)
            alphaSelectors[6 * i + e] = static_cast<uint16_t>(d[2 * e] | d[2 * e + 1] << 8);
    }
    return true;
}

namespace
{
// The models and palettes one level walk reads, gathered once per call.
struct LevelPalettes
{
    // Borrowed pointers into the context, which hold because nothing resizes its arrays during a
    // walk. Parts that a format does not use may be null with a count of 0; the template flags
    // keep the walks off them.
    const HuffmanDecodeTables* reference;
    const HuffmanDecodeTables* colorEndpointDelta;
    const HuffmanDecodeTables* colorSelectorDelta;
    const HuffmanDecodeTables* alphaEndpointDelta;
    const HuffmanDecodeTables* alphaSelectorDelta;
    const uint32_t* colorEndpoints;
    const uint32_t* colorSelectors;
    const uint16_t* alphaEndpoints;
    const uint16_t* alphaSelectors;
    uint32_t colorCount, colorSelectorCount, alphaCount, alphaSelectorCount;
};

// The DXT walk for one layout: colour blocks (DXT1), an alpha block before them (DXT5 layout),
// alpha only (BC4) or two alpha blocks (BC5).
template<bool kLookup, bool kColor, bool kAlpha, bool kTwoAlpha>
bool WalkDXT(const uint8_t* levelData, uint32_t levelSize, const LevelPalettes& p, BlockBufferElement* blockBuffer, uint8_t** destinations,
    uint32_t faces, uint32_t pitch, uint32_t blocksX, uint32_t blocksY, uint32_t bytesPerBlock)
{
    // Blocks are coded in 2 x 2 groups, so odd sizes are rounded up: 5 blocks become 6, and the
    // extra one is decoded but not written.
    const uint32_t blocksX2 = (blocksX + 1) & ~1u, blocksY2 = (blocksY + 1) & ~1u;
    // A local reader (with the tables, one whose state stays in registers).
    std::conditional_t<kLookup, TableLevelReader, LevelBitReader> reader(levelData, levelSize);
    // Running palette indices, kept across rows and faces because a delta is relative to the block
    // before it in stream order.
    uint32_t c = 0, a0 = 0, a1 = 0, g = 0;
    for (uint32_t f = 0; f < faces; ++f)
    {
        for (uint32_t y = 0; y < blocksY2; ++y)
        {
            uint8_t* row = destinations[f] + static_cast<size_t>(y) * pitch;
            for (uint32_t x = 0; x < blocksX2; ++x)
            {
                BlockBufferElement& element = blockBuffer[x];
                // At most five symbols a block (the reference, up to two endpoint deltas, up to two
                // selectors).
                if constexpr (kLookup)
                    reader.Refill();
                // One symbol holds 2-bit references for the four blocks of a group. With 0xB4, the
                // left block takes 0 and leaves 1 for the block under it; then the right one takes
                // 3 and leaves 2.
                if (((x | y) & 1) == 0)
                    g = WalkSymbol(reader, *p.reference);
                uint32_t r;
                if ((y & 1) != 0)
                    r = element.reference;
                else
                {
                    r = g & 3;
                    element.reference = static_cast<uint16_t>((g >> 2) & 3);
                    g >>= 4;
                }
                // Reference 0 moves the indices on by decoded deltas, 1 keeps those of the block
                // before, and 2 or 3 take those of the block above from the buffer.
                if (r == 0)
                {
                    if (kColor && !AddIndex(c, WalkSymbol(reader, *p.colorEndpointDelta), p.colorCount))
                        return false;
                    if (kAlpha && !AddIndex(a0, WalkSymbol(reader, *p.alphaEndpointDelta), p.alphaCount))
                        return false;
                    if (kTwoAlpha && !AddIndex(a1, WalkSymbol(reader, *p.alphaEndpointDelta), p.alphaCount))
                        return false;
                }
                if (r <= 1)
                {
                    element.color = static_cast<uint16_t>(c);
                    element.alpha0 = static_cast<uint16_t>(a0);
                    element.alpha1 = static_cast<uint16_t>(a1);
                }
                else
                {
                    c = element.color;
                    a0 = element.alpha0;
                    a1 = element.alpha1;
                }
                uint32_t cs = 0, as0 = 0, as1 = 0;
                if (kColor)
                    cs = WalkSymbol(reader, *p.colorSelectorDelta);
                if (kAlpha)
                    as0 = WalkSymbol(reader, *p.alphaSelectorDelta);
                if (kTwoAlpha)
                    as1 = WalkSymbol(reader, *p.alphaSelectorDelta);
                // Indices loaded from the block buffer or decoded: all must name palette entries.
                if ((kColor && (c >= p.colorCount || cs >= p.colorSelectorCount)) ||
                    (kAlpha && (a0 >= p.alphaCount || as0 >= p.alphaSelectorCount)) ||
                    (kTwoAlpha && (a1 >= p.alphaCount || as1 >= p.alphaSelectorCount)))
                    return false;
                // Comes after the decoding on purpose: the symbols of a padding block must be
                // consumed, or each later block would be read from the wrong bits.
                if (x >= blocksX || y >= blocksY)
                    continue;
                uint8_t* out = row + static_cast<size_t>(x) * bytesPerBlock;
                if (kAlpha)
                {
                    // Two endpoint bytes and then the 48 selector bits make 8 bytes; in the
                    // layouts with colour, the colour block follows.
                    Write32(out, p.alphaEndpoints[a0] | static_cast<uint32_t>(p.alphaSelectors[3 * as0]) << 16);
                    Write32(out + 4, p.alphaSelectors[3 * as0 + 1] | static_cast<uint32_t>(p.alphaSelectors[3 * as0 + 2]) << 16);
                    out += 8;
                }
                if (kTwoAlpha)
                {
                    Write32(out, p.alphaEndpoints[a1] | static_cast<uint32_t>(p.alphaSelectors[3 * as1]) << 16);
                    Write32(out + 4, p.alphaSelectors[3 * as1 + 1] | static_cast<uint32_t>(p.alphaSelectors[3 * as1 + 2]) << 16);
                }
                if (kColor)
                {
                    Write32(out, p.colorEndpoints[c]);
                    Write32(out + 4, p.colorSelectors[cs]);
                }
            }
        }
    }
    return true;
}

// The ETC walk: ETC1 blocks, or with kAlpha an EAC alpha block before each (ETC2 RGBA).
template<bool kLookup, bool kAlpha>
bool WalkETC(const uint8_t* levelData, uint32_t levelSize, const LevelPalettes& p, BlockBufferElement* blockBuffer, uint8_t** destinations, uint32_t faces,
    uint32_t pitch, uint32_t blocksX, uint32_t blocksY, uint32_t bytesPerBlock)
{
    const uint32_t blocksX2 = (blocksX + 1) & ~1u, blocksY2 = (blocksY + 1) & ~1u;
    std::conditional_t<kLookup, TableLevelReader, LevelBitReader> reader(levelData, levelSize);
    // The diagonal pair holds the second half of the block above and to the left. It is not reset
    // between rows, so at x = 0 it still has values from the end of the row before.
    uint32_t c = 0, a0 = 0, diagonalColor = 0, diagonalAlpha = 0;
    for (uint32_t f = 0; f < faces; ++f)
    {
        for (uint32_t y = 0; y < blocksY2; ++y)
        {
            uint8_t* row = destinations[f] + static_cast<size_t>(y) * pitch;
            for (uint32_t x = 0; x < blocksX2; ++x)
            {
                BlockBufferElement& first = blockBuffer[2 * x];
                BlockBufferElement& second = blockBuffer[2 * x + 1];
                // Up to six symbols a block: three before the selectors, three from them on.
                if constexpr (kLookup)
                    reader.Refill();
                uint32_t r;
                if ((y & 1) == 0)
                {
                    // One symbol covers a block and the one under it, each with a 2-bit reference
                    // and a 2-bit mode. 0xB4 gives r = 12 here, reference 0 and mode 3, and 9 for
                    // the block below, reference 1 and mode 2.
                    const uint32_t v = WalkSymbol(reader, *p.reference);
                    r = (v & 3) | ((v >> 2) & 12);
                    first.reference = static_cast<uint16_t>(((v >> 2) & 3) | ((v >> 4) & 12));
                }
                else
                    r = first.reference;
                uint32_t current = 0;
                // Picks the first half's endpoint: 0 moves on by a delta, 1 repeats the last
                // index, 2 takes the first half of the block above, and 3 the diagonal one.
                switch (r & 3)
                {
                    case 0:
                        if (!AddIndex(c, WalkSymbol(reader, *p.colorEndpointDelta), p.colorCount))
                            return false;
                        if (kAlpha && !AddIndex(a0, WalkSymbol(reader, *p.alphaEndpointDelta), p.alphaCount))
                            return false;
                        first.color = static_cast<uint16_t>(c);
                        first.alpha0 = static_cast<uint16_t>(a0);
                        current = c;
                        break;
                    case 1:
                        first.color = static_cast<uint16_t>(c);
                        first.alpha0 = static_cast<uint16_t>(a0);
                        current = c;
                        break;
                    case 2:
                        current = first.color;
                        a0 = first.alpha0;
                        break;
                    default:
                        current = diagonalColor;
                        a0 = diagonalAlpha;
                        first.color = static_cast<uint16_t>(diagonalColor);
                        first.alpha0 = static_cast<uint16_t>(diagonalAlpha);
                        break;
                }
                if (current >= p.colorCount || (kAlpha && a0 >= p.alphaCount))
                    return false;
                const uint32_t e0 = p.colorEndpoints[current];
                if constexpr (kLookup)
                    reader.Refill();
                const uint32_t cs = WalkSymbol(reader, *p.colorSelectorDelta);
                const uint32_t as = kAlpha ? WalkSymbol(reader, *p.alphaSelectorDelta) : 0u;
                if (cs >= p.colorSelectorCount || (kAlpha && as >= p.alphaSelectorCount))
                    return false;
                // Mode 0 gives both halves the same endpoint; the others move the second half on
                // by a delta. c ends as the second half's index, which is where the next block
                // starts from.
                const uint32_t m = r >> 2;
                c = current;
                if (m != 0 && !AddIndex(c, WalkSymbol(reader, *p.colorEndpointDelta), p.colorCount))
                    return false;
                const uint32_t e1 = p.colorEndpoints[c];
                // Read before the overwrite below: the element still holds the row above, and the
                // next block needs that as its diagonal.
                diagonalColor = second.color;
                diagonalAlpha = second.alpha0;
                second.color = static_cast<uint16_t>(c);
                second.alpha0 = static_cast<uint16_t>(a0);
                if (x >= blocksX || y >= blocksY)
                    continue;
                // Modes 0 and 1 give flip 1, modes 2 and 3 give flip 0.
                const uint32_t flip = (m >> 1) ^ 1;
                uint32_t differential = 1;
                for (int i = 0; i < 3; ++i)
                {
                    const uint32_t c0 = (e0 >> (8 * i)) & 0xFF, c1 = (e1 >> (8 * i)) & 0xFF;
                    // The differential form stores the second colour as a 3-bit signed difference,
                    // -4 to +3. One channel outside that range sends the whole block to the form
                    // with two 4-bit colours.
                    if (!(c0 + 3 >= c1 && c1 + 4 >= c0))
                    {
                        differential = 0;
                        break;
                    }
                }
                uint8_t block[4];
                for (int i = 0; i < 3; ++i)
                {
                    const uint32_t c0 = (e0 >> (8 * i)) & 0xFF, c1 = (e1 >> (8 * i)) & 0xFF;
                    // From 20 to 18 the differential byte is 20 << 3 | (-2 & 7) = 166. From 20 to
                    // 4 the difference does not fit, and the top four bits of each make 160 | 2 =
                    // 162.
                    block[i] = static_cast<uint8_t>(differential != 0 ? (c0 << 3) | ((c1 - c0) & 7) : ((c0 << 3) & 0xF0) | (c1 >> 1));
                }
                block[3] = static_cast<uint8_t>(flip | (differential << 1) | ((e1 >> 24) << 2) | ((e0 >> 24) << 5));
                uint8_t* out = row + static_cast<size_t>(x) * bytesPerBlock;
                if (kAlpha)
                {
                    const uint32_t s = 6 * as + 3 * flip;
                    Write32(out, p.alphaEndpoints[a0] | static_cast<uint32_t>(p.alphaSelectors[s]) << 16);
                    Write32(out + 4, p.alphaSelectors[s + 1] | static_cast<uint32_t>(p.alphaSelectors[s + 2]) << 16);
                    out += 8;
                }
                std::memcpy(out, block, 4);
                Write32(out + 4, p.colorSelectors[2 * cs + flip]);
            }
        }
    }
    return true;
}

template<bool kLookup>
bool WalkLevel(uint32_t code, const uint8_t* levelData, uint32_t levelSize, const LevelPalettes& p, BlockBufferElement* blockBuffer, uint8_t** destinations,
    uint32_t faces, uint32_t pitch, uint32_t blocksX, uint32_t blocksY)
{
    // Turns the run-time format code into template flags, so the inner loops are built per layout.
    // The last line serves codes 10 and 11; crnd_decode_level has already refused 1 and those
    // above 12.
    const uint32_t bytesPerBlock = CrunchBytesPerBlock(code);
    if (code == 0)
        return WalkDXT<kLookup, true, false, false>(levelData, levelSize, p, blockBuffer, destinations, faces, pitch, blocksX, blocksY, bytesPerBlock);
    if (code >= 2 && code <= 6)
        return WalkDXT<kLookup, true, true, false>(levelData, levelSize, p, blockBuffer, destinations, faces, pitch, blocksX, blocksY, bytesPerBlock);
    if (code == 7 || code == 8)
        return WalkDXT<kLookup, false, true, true>(levelData, levelSize, p, blockBuffer, destinations, faces, pitch, blocksX, blocksY, bytesPerBlock);
    if (code == 9)
        return WalkDXT<kLookup, false, true, false>(levelData, levelSize, p, blockBuffer, destinations, faces, pitch, blocksX, blocksY, bytesPerBlock);
    if (code == 12)
        return WalkETC<kLookup, true>(levelData, levelSize, p, blockBuffer, destinations, faces, pitch, blocksX, blocksY, bytesPerBlock);
    return WalkETC<kLookup, false>(levelData, levelSize, p, blockBuffer, destinations, faces, pitch, blocksX, blocksY, bytesPerBlock);
}
} // namespace

bool CrunchUnpackContext::DecodeLevel(const uint8_t* levelData, uint32_t levelSize, uint8_t** destinations, uint32_t faces,
    uint32_t pitch, uint32_t blocksX, uint32_t blocksY)
{
    const uint32_t code = Code();
    const bool etc = IsETC(code);
    // These two must agree with the flags WalkLevel chooses: they decide which models are tested
    // for being empty below, and the walks dereference their tables without asking.
    const bool color = etc || code == 0 || (code >= 2 && code <= 6);
    const bool alpha = (code >= 2 && code <= 9) || code == 12;
    const uint32_t blocksX2 = (blocksX + 1) & ~1u;
    // The buffer does not shrink and is not cleared between levels, so it can still hold another
    // level's indices; the walks test what they load from it against the palette sizes.
    if (!blockBuffer.Resize(std::max(blockBuffer.Size(), etc ? 2 * blocksX2 : blocksX2)))
        return false;
    if (models[kReferenceModel].IsEmpty() ||
        (color && (models[kColorEndpointDelta].IsEmpty() || models[kColorSelectorDelta].IsEmpty() || colorEndpoints.Size() == 0 ||
                      colorSelectors.Size() == 0)) ||
        (alpha && (models[kAlphaEndpointDelta].IsEmpty() || models[kAlphaSelectorDelta].IsEmpty() || alphaEndpoints.Size() == 0 ||
                      alphaSelectors.Size() == 0)))
        return false;
    LevelPalettes p;
    p.reference = models[kReferenceModel].tables;
    p.colorEndpointDelta = models[kColorEndpointDelta].tables;
    p.colorSelectorDelta = models[kColorSelectorDelta].tables;
    p.alphaEndpointDelta = models[kAlphaEndpointDelta].tables;
    p.alphaSelectorDelta = models[kAlphaSelectorDelta].tables;
    p.colorEndpoints = colorEndpoints.Data();
    p.colorSelectors = colorSelectors.Data();
    p.alphaEndpoints = alphaEndpoints.Data();
    p.alphaSelectors = alphaSelectors.Data();
    p.colorCount = colorEndpoints.Size();
    // Array sizes are in words and these counts in entries: two words an entry for ETC colour, and
    // for alpha six with code 12 and three otherwise.
    p.colorSelectorCount = etc ? colorSelectors.Size() / 2 : colorSelectors.Size();
    p.alphaCount = alphaEndpoints.Size();
    p.alphaSelectorCount = code == 12 ? alphaSelectors.Size() / 6 : alphaSelectors.Size() / 3;
    if (g_LookupTables.load(std::memory_order_relaxed))
        return WalkLevel<true>(code, levelData, levelSize, p, blockBuffer.Data(), destinations, faces, pitch, blocksX, blocksY);
    return WalkLevel<false>(code, levelData, levelSize, p, blockBuffer.Data(), destinations, faces, pitch, blocksX, blocksY);
}

bool crnd_query_texture_info(const void* data, uint32_t length, CrunchTextureInfo* info)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The caller has to set recordSize before the call; another size is refused and nothing is
    // written.
    if (info == nullptr || info->recordSize != sizeof(CrunchTextureInfo) || !CheckHeader(bytes, length))
        return false;
    info->width = Be(bytes + 12, 2);
    info->height = Be(bytes + 14, 2);
    info->levelCount = bytes[16];
    info->faceCount = bytes[17];
    info->format = bytes[18];
    info->bytesPerBlock = info->format == 0 || info->format == 9 || info->format == 10 || info->format == 11 ? 8u : 16u;
    info->userData0 = Be(bytes + 25, 4);
    info->userData1 = Be(bytes + 29, 4);
    return true;
}

CrunchUnpackContext* crnd_open_context(const void* data, uint32_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // 62 bytes is the smallest length asked for here; the header check then wants its full size.
    if (bytes == nullptr || length < 62 || !CheckHeader(bytes, length))
        return nullptr;
    void* memory = crnd_malloc(sizeof(CrunchUnpackContext));
    if (memory == nullptr)
        return nullptr;
    CrunchUnpackContext* context = new (memory) CrunchUnpackContext();
    context->data = bytes;
    context->length = length;
    context->header = bytes;
    // The level offsets must lie inside the stream.
    const uint32_t levels = bytes[16];
    // The level offsets take 4 bytes a level from byte 70, so 10 levels need 110 bytes. The &&
    // keeps ReadTables from running when they do not fit.
    bool ok = 70 + 4 * levels <= length && context->ReadTables();
    const PaletteLocator colorEndpoints = Locator(bytes, 33), colorSelectors = Locator(bytes, 41);
    const PaletteLocator alphaEndpoints = Locator(bytes, 49), alphaSelectors = Locator(bytes, 57);
    if (ok && colorEndpoints.count != 0)
        ok = context->ReadColorEndpoints(colorEndpoints) && context->ReadColorSelectors(colorSelectors);
    if (ok && alphaEndpoints.count != 0)
        ok = context->ReadAlphaEndpoints(alphaEndpoints) && context->ReadAlphaSelectors(alphaSelectors);
    if (!ok)
    {
        // Closing works after a failure at each of these stages, since parts that were not read
        // are simply empty.
        crnd_close_context(context);
        return nullptr;
    }
    return context;
}

bool crnd_decode_level(CrunchUnpackContext* context, void** destinations, uint32_t destinationSize, uint32_t rowPitch, uint32_t levelIndex)
{
    // destinations has one buffer per face, and destinationSize is the size of each, not their
    // sum. A false result can also come from the middle of a walk, when some blocks have already
    // been written.
    if (context == nullptr || destinations == nullptr || destinationSize < 8 || levelIndex >= kCrunchMaxLevels ||
        context->mark != kContextMark || levelIndex >= context->Levels())
        return false;
    const uint32_t faces = context->Faces();
    if (faces == 0 || faces > kCrunchMaxFaces)
        return false;
    for (uint32_t f = 0; f < faces; ++f)
        if (destinations[f] == nullptr)
            return false;
    const uint32_t code = context->Code();
    const uint32_t bytesPerBlock = CrunchBytesPerBlock(code);
    if (bytesPerBlock == 0 || code == 1)
        return false;
    const uint32_t width = std::max(1u, context->Width() >> levelIndex), height = std::max(1u, context->Height() >> levelIndex);
    // A width of 100 at level 2 is 25 pixels, and (25 + 3) >> 2 = 7 blocks; at 8 bytes a block the
    // smallest pitch is 56.
    const uint32_t blocksX = (width + 3) >> 2, blocksY = (height + 3) >> 2;
    const uint32_t minimumPitch = bytesPerBlock * blocksX;
    // A pitch of 0 asks for tightly packed rows.
    if (rowPitch == 0)
        rowPitch = minimumPitch;
    else if ((rowPitch & 3) != 0 || rowPitch < minimumPitch)
        return false;
    if (static_cast<uint64_t>(rowPitch) * blocksY > destinationSize)
        return false;
    // Level offsets increase and lie inside the stream: level i runs to level i+1's offset.
    const uint8_t* header = context->header;
    const uint32_t offset = Be(header + 70 + 4 * levelIndex, 4);
    // The last level has no offset after it, so it runs to the end of the bytes given to
    // crnd_open_context.
    const uint32_t end = levelIndex + 1 < context->Levels() ? Be(header + 70 + 4 * (levelIndex + 1), 4) : context->length;
    if (offset >= end || end > context->length)
        return false;
    uint8_t* rows[kCrunchMaxFaces];
    for (uint32_t f = 0; f < faces; ++f)
        rows[f] = static_cast<uint8_t*>(destinations[f]);
    return context->DecodeLevel(context->data + offset, end - offset, rows, faces, rowPitch, blocksX, blocksY);
}

bool crnd_close_context(CrunchUnpackContext* context)
{
    if (context == nullptr || context->mark != kContextMark)
        return false;
    // The destructor is called by hand because the object was placed in crnd_malloc memory. It
    // frees the models and arrays, so it must run before the context's own block goes back.
    context->mark = 0;
    context->~CrunchUnpackContext();
    crnd_free(context);
    return true;
}
} // namespace crnd
