// The reader of one sub-program data entry: the block of a shader's program data that holds one
// compiled variant's code with what binding it needs (keywords, vertex channel bindings, constant
// buffers with their parameters and structs, textures, buffers, random-write textures and
// samplers). Entries come from asset files, so every read is bounds-checked and no count is
// trusted for a reservation. Any thread; the keyword table it fills locks for itself.
//
// Layout (32-bit little-endian words; a string is a length word and the bytes padded to 4):
// version, program type, four reserved words, keyword count and keyword strings, code size and
// code (padded), source map, binding count and (source, target) pairs, constant-buffer count and
// blocks (name, size, parameter count and parameters, then, from kSubProgramEntryStructsVersion,
// struct count and structs), resource count and resources (name, kind, a, b and, for textures from
// kSubProgramEntryMultisampledVersion, a multisampled word). A parameter is (name, type, rows,
// columns, is-matrix, array size, index); a struct is (name, index, array size, struct size,
// member count, members). Block 0 is the global block: its parameters belong to the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Shaders/SerializedProgram.h"

inline constexpr uint32_t kSubProgramEntryMinVersion = 201609011u;
// Blocks carry a struct list from this version on.
inline constexpr uint32_t kSubProgramEntryStructsVersion = 201703280u;
// Texture resources carry a multisampled word from this version on.
inline constexpr uint32_t kSubProgramEntryMultisampledVersion = 201708220u;

// Resource kinds of an entry; others are read and skipped.
enum SubProgramEntryResourceKind : uint32_t
{
    kEntryResourceTexture = 0,
    kEntryResourceConstantBufferBinding = 1,
    kEntryResourceBuffer = 2,
    kEntryResourceRandomWriteTexture = 3,
    kEntryResourceSampler = 4,
};

/// The entry's program type, or 0 when it is shorter than 8 bytes or its version is too old.
int GetSubProgramEntryType(const uint8_t* begin, const uint8_t* end);

/// A new record holding the entry's variant (tier "any", no requirements, no blob index), or
/// null when the entry is malformed; nothing partial is kept. Keyword names read on the way stay
/// in the keyword table.
std::unique_ptr<SerializedSubProgram> ParseSubProgramEntry(const uint8_t* begin, const uint8_t* end);

/// Reads a padded string at `cursor`: true with the cursor past its padding, or false with
/// nothing read when the length word or the padded bytes do not fit before `end`.
bool ReadEntryString(const uint8_t*& cursor, const uint8_t* end, core::string& out);
/// Reads `count` bytes of code at `cursor` into `out`: false (nothing read) when they do not fit
/// before `end`; otherwise the cursor moves past the padding, stopping at `end`.
bool ReadEntryCode(const uint8_t*& cursor, const uint8_t* end, uint32_t count, dynamic_array<UInt8>& out);
