// Conversions between UTF-8 and 16-bit code units. The UTF-8 decoders write one 16-bit unit per
// code point (no surrogate pairs: code points above U+FFFF become U+FFFD). Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

enum ConversionResult
{
    kConversionOK = 0,
    kSourceExhausted = 1, // a sequence runs past the end of the input
    kTargetExhausted = 2, // the output has no room for the next unit
    kSourceIllegal = 3,
};

enum ConversionFlags
{
    kStrictConversion = 0,
    kLenientConversion = 1,
};

bool IsLegalUTF8Sequence(const uint8_t* bytes, int length);

/// Advances both cursors over what was converted; on a stop they rest at the sequence's start.
ConversionResult DecodeUTF8ToUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart,
    uint16_t* targetEnd, ConversionFlags flags);
ConversionResult EncodeUTF16ToUTF8(const uint16_t** sourceStart, const uint16_t* sourceEnd, uint8_t** targetStart,
    uint8_t* targetEnd, ConversionFlags flags);
/// One 32-bit element per sequence holding the low 16 bits of the code point.
ConversionResult DecodeUTF8ToCodeUnits(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint32_t** targetStart,
    uint32_t* targetEnd);

/// Lenient decode into at most `capacity` units. A truncated last sequence still succeeds with
/// the units before it. Illegal input: false and a count of 0. Running out of room: false with
/// the units written so far. `result` (optional) receives the decoder's result code.
bool UTF8ToUTF16(const char* text, size_t length, uint16_t* output, size_t capacity, size_t* outCount,
    ConversionResult* result = nullptr);
/// Lenient encode into at most `capacity` bytes (4 per unit always suffices).
bool UTF16ToUTF8(const uint16_t* units, size_t count, char* output, size_t capacity, size_t* outBytes,
    ConversionResult* result = nullptr);
/// Lenient encode into an engine string (replacing its text).
bool UTF16ToUTF8(const uint16_t* units, size_t count, core::string& out, ConversionResult* result = nullptr);
bool UTF8ToCodeUnits(const char* text, size_t length, uint32_t* output, size_t capacity, size_t* outCount,
    ConversionResult* result = nullptr);
/// One element per code point; the array's size is set to the number produced.
bool StringToCodeUnits(const core::string& text, dynamic_array<uint32_t>& out);
