// Test code only: writes Crunch streams, so that the decoder can be tested on streams whose every
// symbol the test chose. No Crunch encoder exists on this machine; this writes the stream format
// the decoder reads: the big-endian header with its palette locators and level offsets, Huffman
// models sent through the 21-symbol code-length code, palette sections (running deltas and
// XORs) and level symbol streams. Models are canonical codes from the code lengths a test gives
// (Fixed: one length for every symbol).
#pragma once

#include <cstdint>
#include <vector>

namespace CrunchStreamWriting
{
struct Model
{
    std::vector<uint8_t> lengths; // code length per symbol, 0 unused, at most 16
    /// Every symbol below `symbols` with one length (the smallest that holds them, at least 1).
    static Model Fixed(uint32_t symbols);
    /// The canonical code of a symbol (left in the low `length` bits).
    uint32_t Code(uint32_t symbol, int& length) const;
};

class BitWriter
{
public:
    /// The low `bits` bits of value, most significant first.
    void Put(uint32_t value, int bits);
    void PutSymbol(const Model& model, uint32_t symbol);
    /// A model: its symbol count, the code-length code and every length (0 to 16 directly).
    void PutModel(const Model& model);
    /// The bytes so far, the last one padded with zero bits.
    std::vector<uint8_t> Bytes() const;

private:
    std::vector<uint8_t> m_Bytes;
    int m_BitsInLast = 8;
};

struct Palette
{
    uint32_t count = 0;
    std::vector<uint8_t> section; // models, then the symbols of every entry
};

struct Stream
{
    uint16_t width = 4, height = 4;
    uint8_t levels = 1, faces = 1, formatCode = 0;
    uint32_t userData0 = 1;
    uint16_t headerSize = 0; // 0: 70 + 4 per level
    std::vector<uint8_t> tables; // the models' section
    Palette colorEndpoints, colorSelectors, alphaEndpoints, alphaSelectors;
    std::vector<std::vector<uint8_t>> levelData;
};

/// Header, tables, palettes and levels laid out in that order.
std::vector<uint8_t> Write(const Stream& stream);

// ---- palette sections from wanted entries ----

/// DXT colour endpoints (two RGB565 colours per entry): models 32 and 64 symbols of deltas.
Palette DxtColorEndpoints(const std::vector<uint32_t>& entries);
/// DXT colour selectors (the block's 2-bit selectors, pixel 0 lowest): one model of 16 symbols.
Palette DxtColorSelectors(const std::vector<uint32_t>& selectors);
/// ETC endpoints (bytes 0-2 5-bit colour, byte 3 the table): one model of 32 symbols.
Palette EtcColorEndpoints(const std::vector<uint32_t>& entries);
/// Alpha endpoint pairs (low byte first): one model of 256 symbols.
Palette AlphaEndpoints(const std::vector<uint16_t>& entries);
/// Raw symbols through one fixed model of `symbols` (ETC selectors, alpha selectors).
Palette RawPalette(uint32_t count, uint32_t symbols, const std::vector<uint32_t>& values);

/// The models every walk reads: a reference model, then colour endpoint-delta and selector-delta
/// models when colour is used, alpha ones when alpha is used.
struct Models
{
    Model reference = Model::Fixed(1);
    Model colorEndpointDelta, colorSelectorDelta, alphaEndpointDelta, alphaSelectorDelta;
    bool color = true, alpha = false;
    std::vector<uint8_t> Section() const;
};

/// One level in which every block takes new indices (reference 0), for the DXT walk or the ETC
/// walk: per block, in walk order (each face's rows and columns rounded up to even), the colour
/// endpoint and selector indices and, with alpha, the alpha endpoint and selector indices. Indices
/// are sent as deltas of the running ones; blocks past the list repeat the running indices.
struct BlockIndices
{
    uint32_t color = 0, colorSelector = 0, alpha = 0, alphaSelector = 0;
};
std::vector<uint8_t> Level(const Models& models, uint32_t colorCount, uint32_t alphaCount, bool etc, uint32_t blocksX, uint32_t blocksY,
    uint32_t faces, const std::vector<BlockIndices>& blocks);
} // namespace CrunchStreamWriting
