#pragma once
// A writer of sub-program data entries and of the program data that holds them, for tests, the
// fuzz seeds and the shader-asset tests that build shaders by hand: an entry is described field by
// field (every field of the format can be set, so malformed entries are easy to make) and written
// in the engine's byte layout (32-bit little-endian words, strings padded to 4 bytes).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace SubProgramEntryWriter
{
using Bytes = std::vector<uint8_t>;

inline void Word(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The length word, the bytes and zero padding to a multiple of 4.
inline void String(Bytes& out, const std::string& text)
{
    Word(out, static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    while (out.size() % 4 != 0)
        out.push_back(0);
}

struct Parameter
{
    std::string name;
    uint32_t type = 0; // 0 float, 1 int, ...
    uint32_t rows = 1;
    uint32_t columns = 4;
    bool isMatrix = false;
    uint32_t arraySize = 0;
    uint32_t index = 0; // location or byte offset
};

struct Struct
{
    std::string name;
    uint32_t index = 0;
    uint32_t arraySize = 0;
    uint32_t structSize = 0;
    std::vector<Parameter> members;
};

// Block 0 of an entry is the global block; the others are constant buffers.
struct Block
{
    std::string name;
    uint32_t size = 0;
    std::vector<Parameter> parameters;
    std::vector<Struct> structs;
};

struct Resource
{
    std::string name;
    uint32_t kind = 0; // 0 texture, 1 constant-buffer binding, 2 buffer, 3 random-write texture, 4 sampler
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t multisampled = 0; // written for textures from the multisampled version on
};

struct Entry
{
    uint32_t version = 201708220u;
    uint32_t programType = 0;
    uint32_t reserved[4] = {0, 0, 0, 0};
    std::vector<std::string> keywords;
    std::string code;
    uint32_t sourceMap = 0;
    std::vector<std::pair<uint32_t, uint32_t>> bindings; // (source, target)
    std::vector<Block> blocks{Block{}};                  // the global block, empty
    std::vector<Resource> resources;
};

inline void WriteParameter(Bytes& out, const Parameter& p)
{
    String(out, p.name);
    Word(out, p.type);
    Word(out, p.rows);
    Word(out, p.columns);
    Word(out, p.isMatrix ? 1u : 0u);
    Word(out, p.arraySize);
    Word(out, p.index);
}

inline Bytes Write(const Entry& entry)
{
    Bytes out;
    Word(out, entry.version);
    Word(out, entry.programType);
    for (uint32_t word : entry.reserved)
        Word(out, word);
    Word(out, static_cast<uint32_t>(entry.keywords.size()));
    for (const std::string& keyword : entry.keywords)
        String(out, keyword);
    String(out, entry.code); // the code is laid out like a string: size, bytes, padding
    Word(out, entry.sourceMap);
    Word(out, static_cast<uint32_t>(entry.bindings.size()));
    for (const auto& binding : entry.bindings)
    {
        Word(out, binding.first);
        Word(out, binding.second);
    }
    Word(out, static_cast<uint32_t>(entry.blocks.size()));
    for (const Block& block : entry.blocks)
    {
        String(out, block.name);
        Word(out, block.size);
        Word(out, static_cast<uint32_t>(block.parameters.size()));
        for (const Parameter& p : block.parameters)
            WriteParameter(out, p);
        if (entry.version < 201703280u)
            continue;
        Word(out, static_cast<uint32_t>(block.structs.size()));
        for (const Struct& s : block.structs)
        {
            String(out, s.name);
            Word(out, s.index);
            Word(out, s.arraySize);
            Word(out, s.structSize);
            Word(out, static_cast<uint32_t>(s.members.size()));
            for (const Parameter& member : s.members)
                WriteParameter(out, member);
        }
    }
    Word(out, static_cast<uint32_t>(entry.resources.size()));
    for (const Resource& r : entry.resources)
    {
        String(out, r.name);
        Word(out, r.kind);
        Word(out, r.a);
        Word(out, r.b);
        if (r.kind == 0 && entry.version >= 201708220u)
            Word(out, r.multisampled);
    }
    return out;
}

// A shader's program data: the entry count, (offset, length) per entry, then the entries.
inline Bytes WriteProgramData(const std::vector<Bytes>& entries)
{
    Bytes out;
    Word(out, static_cast<uint32_t>(entries.size()));
    uint32_t offset = static_cast<uint32_t>(4 + 8 * entries.size());
    for (const Bytes& entry : entries)
    {
        Word(out, offset);
        Word(out, static_cast<uint32_t>(entry.size()));
        offset += static_cast<uint32_t>(entry.size());
    }
    for (const Bytes& entry : entries)
        out.insert(out.end(), entry.begin(), entry.end());
    return out;
}

// The texture resource's b word: the sampler index in the upper 24 bits, the dimension below.
inline uint32_t TextureWord(uint32_t sampler, uint32_t dimension)
{
    return (sampler << 8) | (dimension & 0xFFu);
}
} // namespace SubProgramEntryWriter
