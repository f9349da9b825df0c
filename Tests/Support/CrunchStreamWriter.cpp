/*
 * Turns chosen symbols into a byte stream, from single bits up to the whole layout. BitWriter
 * packs canonical Huffman codes taken from a Model, and the palette functions, Models::Section and
 * Level each use their own writer, so every section starts on a byte boundary. Write then joins
 * the finished sections behind the header and fills in their offsets and sizes. The palette
 * functions and Level keep running values and send differences from them, so the order of entries
 * and blocks is part of the data.
 */
#include "Tests/Support/CrunchStreamWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace CrunchStreamWriting
{
namespace
{
// Overwrites bytes in place and never grows the vector, so the caller must have sized it. Bits
// above the given byte count are dropped.
void PutBe(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

const uint8_t kOrder[21] = {17, 18, 19, 20, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15, 16};
} // namespace

Model Model::Fixed(uint32_t symbols)
{
    int length = 1;
    // Five symbols give length 3, since 1 << 2 is only 4; one symbol keeps length 1, so it still
    // costs a bit.
    while ((1u << length) < symbols)
        ++length;
    Model model;
    model.lengths.assign(symbols, static_cast<uint8_t>(length));
    return model;
}

uint32_t Model::Code(uint32_t symbol, int& length) const
{
    uint32_t perLength[17] = {};
    for (uint8_t l : lengths)
        if (l != 0)
            ++perLength[l];
    uint32_t first[17] = {};
    uint32_t code = 0;
    for (int l = 1; l <= 16; ++l)
    {
        // Codes of one length are consecutive, and the next length starts at the doubled end of
        // this one. Lengths {1, 2, 2} give first[1] = 0 and first[2] = (0 + 1) << 1 = 2, so the
        // codes are 0, 10 and 11.
        first[l] = code;
        code = (code + perLength[l]) << 1;
    }
    // A symbol the model does not have is a fault of the test that writes it.
    if (symbol >= lengths.size() || lengths[symbol] == 0)
    {
        std::fprintf(stderr, "CrunchStreamWriting: symbol %u is not in a model of %zu symbols\n", symbol, lengths.size());
        std::abort();
    }
    length = lengths[symbol];
    // Symbols of equal length are ranked by symbol number.
    uint32_t rank = 0;
    for (uint32_t s = 0; s < symbol; ++s)
        rank += lengths[s] == length ? 1u : 0u;
    return first[length] + rank;
}

void BitWriter::Put(uint32_t value, int bits)
{
    for (int i = bits - 1; i >= 0; --i)
    {
        // The count starts at 8 with no bytes stored, so the first bit also comes through here and
        // back() is never called on an empty vector.
        if (m_BitsInLast == 8)
        {
            m_Bytes.push_back(0);
            m_BitsInLast = 0;
        }
        if ((value >> i) & 1)
            m_Bytes.back() = static_cast<uint8_t>(m_Bytes.back() | (0x80 >> m_BitsInLast));
        ++m_BitsInLast;
    }
}

void BitWriter::PutSymbol(const Model& model, uint32_t symbol)
{
    int length = 0;
    const uint32_t code = model.Code(symbol, length);
    Put(code, length);
}

void BitWriter::PutModel(const Model& model)
{
    // An empty model is just these 14 zero bits.
    Put(static_cast<uint32_t>(model.lengths.size()), 14);
    if (model.lengths.empty())
        return;
    // Every one of the 21 code-length symbols with length 5: symbol c is sent as c in 5 bits.
    Put(21, 5);
    Model codeLengths;
    codeLengths.lengths.assign(21, 0);
    for (int i = 0; i < 21; ++i)
    {
        Put(5, 3);
        // The i-th length sent belongs to symbol kOrder[i], not to symbol i.
        codeLengths.lengths[kOrder[i]] = 5;
    }
    for (uint8_t length : model.lengths)
        PutSymbol(codeLengths, length);
}

std::vector<uint8_t> BitWriter::Bytes() const
{
    return m_Bytes;
}

std::vector<uint8_t> Write(const Stream& stream)
{
    const uint32_t headerSize = stream.headerSize != 0 ? stream.headerSize : 70u + 4u * stream.levels;
    // A headerSize set by the test goes into the header field, but the buffer never gets smaller
    // than the fixed part plus the offset table. With headerSize 10 and one level, the field says
    // 10 while 74 bytes are allocated, so the writes below stay in bounds.
    std::vector<uint8_t> out(std::max<uint32_t>(headerSize, 70u + 4u * stream.levels), 0);
    out[0] = 0x48;
    out[1] = 0x78;
    PutBe(out, 2, headerSize, 2);
    PutBe(out, 12, stream.width, 2);
    PutBe(out, 14, stream.height, 2);
    out[16] = stream.levels;
    out[17] = stream.faces;
    out[18] = stream.formatCode;
    PutBe(out, 25, stream.userData0, 4);
    auto append = [&out](const std::vector<uint8_t>& bytes) {
        const uint32_t at = static_cast<uint32_t>(out.size());
        out.insert(out.end(), bytes.begin(), bytes.end());
        return at;
    };
    const uint32_t tables = append(stream.tables);
    PutBe(out, 65, static_cast<uint32_t>(stream.tables.size()), 2);
    PutBe(out, 67, tables, 3);
    const Palette* palettes[4] = {&stream.colorEndpoints, &stream.colorSelectors, &stream.alphaEndpoints, &stream.alphaSelectors};
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t at = append(palettes[i]->section);
        PutBe(out, 33 + 8 * i, at, 3);
        PutBe(out, 36 + 8 * i, static_cast<uint32_t>(palettes[i]->section.size()), 3);
        PutBe(out, 39 + 8 * i, palettes[i]->count, 2);
    }
    // Levels without data keep offset 0, and data beyond the level count is left out.
    for (size_t level = 0; level < stream.levelData.size() && level < stream.levels; ++level)
        PutBe(out, 70 + 4 * level, append(stream.levelData[level]), 4);
    // The total size is known only once every section has been appended.
    PutBe(out, 6, static_cast<uint32_t>(out.size()), 4);
    return out;
}

Palette DxtColorEndpoints(const std::vector<uint32_t>& entries)
{
    const Model a = Model::Fixed(32), b = Model::Fixed(64);
    BitWriter w;
    w.PutModel(a);
    w.PutModel(b);
    uint32_t running[6] = {};
    for (uint32_t e : entries)
    {
        // r0, g0, b0, r1, g1, b1 in decode order.
        const uint32_t wanted[6] = {(e >> 11) & 31, (e >> 5) & 63, e & 31, (e >> 27) & 31, (e >> 21) & 63, (e >> 16) & 31};
        for (int i = 0; i < 6; ++i)
        {
            const bool green = i == 1 || i == 4;
            const uint32_t mod = green ? 64 : 32;
            // Adding mod before the remainder keeps the unsigned difference from wrapping: going
            // from 30 to 2 in a 5-bit channel sends (2 - 30 + 32) % 32 = 4.
            w.PutSymbol(green ? b : a, (wanted[i] - running[i] + mod) % mod);
            running[i] = wanted[i];
        }
    }
    return Palette{static_cast<uint32_t>(entries.size()), w.Bytes()};
}

Palette DxtColorSelectors(const std::vector<uint32_t>& selectors)
{
    const Model model = Model::Fixed(16);
    BitWriter w;
    w.PutModel(model);
    uint32_t s = 0;
    for (uint32_t out : selectors)
    {
        // Per pixel: the low output bit is the high linear bit, the high one their XOR.
        uint32_t linear = 0;
        for (int p = 0; p < 16; ++p)
        {
            const uint32_t lo = (out >> (2 * p)) & 1, hi = (out >> (2 * p + 1)) & 1;
            // Output selectors 0, 2, 3, 1 become linear 0, 1, 2, 3. For output 1, lo is 1 and hi
            // is 0, which gives 1 | 2 = 3.
            linear |= ((hi ^ lo) | (lo << 1)) << (2 * p);
        }
        const uint32_t delta = linear ^ s;
        // Eight symbols per entry, lowest nibble first, so each symbol covers two pixels.
        for (int shift = 0; shift < 32; shift += 4)
            w.PutSymbol(model, (delta >> shift) & 15);
        s = linear;
    }
    return Palette{static_cast<uint32_t>(selectors.size()), w.Bytes()};
}

Palette EtcColorEndpoints(const std::vector<uint32_t>& entries)
{
    const Model model = Model::Fixed(32);
    BitWriter w;
    w.PutModel(model);
    uint32_t v = 0;
    for (uint32_t e : entries)
    {
        // Each byte is its own lane with a difference modulo 32, and no borrow passes between
        // lanes. The top three bits of every byte are ignored, in the symbol and in the running
        // value alike.
        for (int lane = 0; lane < 32; lane += 8)
            w.PutSymbol(model, (((e >> lane) & 31) - ((v >> lane) & 31) + 32) & 31);
        v = e & 0x1F1F1F1Fu;
    }
    return Palette{static_cast<uint32_t>(entries.size()), w.Bytes()};
}

Palette AlphaEndpoints(const std::vector<uint16_t>& entries)
{
    const Model model = Model::Fixed(256);
    BitWriter w;
    w.PutModel(model);
    uint32_t a0 = 0, a1 = 0;
    for (uint16_t e : entries)
    {
        // Each end wraps modulo 256 on its own: 250 followed by 4 sends 10.
        w.PutSymbol(model, ((e & 0xFF) - a0) & 0xFF);
        w.PutSymbol(model, ((e >> 8) - a1) & 0xFF);
        a0 = e & 0xFF;
        a1 = e >> 8;
    }
    return Palette{static_cast<uint32_t>(entries.size()), w.Bytes()};
}

// The count is stored as given and not derived from the values, because one entry may take several
// symbols. A value of `symbols` or more aborts in Model::Code.
Palette RawPalette(uint32_t count, uint32_t symbols, const std::vector<uint32_t>& values)
{
    const Model model = Model::Fixed(symbols);
    BitWriter w;
    w.PutModel(model);
    for (uint32_t v : values)
        w.PutSymbol(model, v);
    return Palette{count, w.Bytes()};
}

std::vector<uint8_t> Models::Section() const
{
    // Level tests the same two flags, so the models sent here must be the ones passed to it.
    BitWriter w;
    w.PutModel(reference);
    if (color)
    {
        w.PutModel(colorEndpointDelta);
        w.PutModel(colorSelectorDelta);
    }
    if (alpha)
    {
        w.PutModel(alphaEndpointDelta);
        w.PutModel(alphaSelectorDelta);
    }
    return w.Bytes();
}

std::vector<uint8_t> Level(const Models& models, uint32_t colorCount, uint32_t alphaCount, bool etc, uint32_t blocksX, uint32_t blocksY,
    uint32_t faces, const std::vector<BlockIndices>& blocks)
{
    BitWriter w;
    uint32_t c = 0, a = 0;
    // Rounds up to even: 5 blocks across are walked as 6, and the list needs entries for the added
    // ones too.
    const uint32_t x2 = (blocksX + 1) & ~1u, y2 = (blocksY + 1) & ~1u;
    size_t i = 0;
    // The index i runs on across faces. A reference symbol precedes each block of an even row in
    // the ETC walk, but only the top left block of each 2x2 group otherwise: 8 against 4 for a 4x4
    // face.
    for (uint32_t f = 0; f < faces; ++f)
        for (uint32_t y = 0; y < y2; ++y)
            for (uint32_t x = 0; x < x2; ++x, ++i)
            {
                // Reference 0 everywhere: every block takes new indices.
                if (etc ? (y & 1) == 0 : ((x | y) & 1) == 0)
                    w.PutSymbol(models.reference, 0);
                // Past the list both endpoint differences come out as 0.
                const BlockIndices b = i < blocks.size() ? blocks[i] : BlockIndices{c, 0, a, 0};
                if (models.color)
                {
                    // The difference wraps at the palette size, which must not be 0 here: with 10
                    // entries, going from 7 to 2 sends (2 + 10 - 7) % 10 = 5. The delta model
                    // needs a code for every difference that occurs.
                    w.PutSymbol(models.colorEndpointDelta, (b.color + colorCount - c) % colorCount);
                    c = b.color;
                }
                if (models.alpha)
                {
                    w.PutSymbol(models.alphaEndpointDelta, (b.alpha + alphaCount - a) % alphaCount);
                    a = b.alpha;
                }
                if (models.color)
                    w.PutSymbol(models.colorSelectorDelta, b.colorSelector);
                if (models.alpha)
                    w.PutSymbol(models.alphaSelectorDelta, b.alphaSelector);
            }
    return w.Bytes();
}
} // namespace CrunchStreamWriting
