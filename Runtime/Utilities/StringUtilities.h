// Text helpers: number parsing, hexadecimal conversion, ASCII case-folded comparisons, trimming,
// splitting and searching. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

/// Decimal text to a 64-bit value; out-of-range values clamp to the 64-bit limits, no digits give 0.
int64_t StringToInt(const char* text);
inline int64_t StringToInt(const core::string& text) { return StringToInt(text.c_str()); }
uint64_t StringToUInt64(const char* text);
/// Optional sign, digits, optional "." and fraction digits (no exponent). `consumed` gets the
/// number of characters read, the "." included.
float StringToFloat(const char* text, int* consumed = nullptr);

/// Two lowercase digits per byte, no terminator: `out` needs 2 × count characters.
void BytesToHexString(const void* bytes, size_t count, char* out);
/// 32 lowercase hexadecimal characters for 16 bytes.
core::string Hash128ToString(const uint8_t bytes[16]);
/// The value of one hexadecimal digit ('0'-'9', 'a'-'f', 'A'-'F'), or -1 for any other character.
inline int ParseHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
/// Two characters per byte, high digit first. Stops at the text's end and zero-fills the rest.
void HexStringToBytes(const char* text, size_t byteCount, void* out);

bool BeginsWith(const char* text, const char* prefix);
bool BeginsWithCaseInsensitive(const char* text, const char* prefix);
bool EndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(const char* text, size_t length, const char* suffix, size_t suffixLength);
bool EndsWith(const char* text, const char* suffix);
bool EndsWithCaseInsensitive(const char* text, const char* suffix);
inline bool BeginsWith(const core::string& text, const char* prefix) { return BeginsWith(text.c_str(), prefix); }
inline bool EndsWith(const core::string& text, const char* suffix) { return EndsWith(text.c_str(), text.size(), suffix, core::string::Length(suffix)); }

/// Byte comparisons as unsigned characters: the difference of the first differing bytes.
int StrCmp(const char* a, const char* b);
/// As StrCmp after folding ASCII 'A'-'Z' only.
int StrICmp(const char* a, const char* b);
int StrNICmp(const char* a, const char* b, size_t n);
int StrNCmp(const char* a, const char* b, size_t n);
const char* FindSubstring(const char* text, const char* pattern);
char ToLowerAscii(char c);

/// a, the separator (only when both a and b are non-empty), b; keeps a's label.
core::string JoinWithSeparator(const core::string& a, const char* separator, const core::string& b);
core::string Concat(const char* a, const char* b);
core::string Concat(const core::string& a, const char* b);

/// The text without leading and trailing characters from `characters`.
core::string Trim(const core::string& text, const char* characters = " \t");
/// Appends the non-empty pieces between separators; with maximum > 1 the last piece holds the
/// rest of the text; maximum 1 gives the whole text, 0 or less means no limit.
void Split(const core::string& text, char separator, dynamic_array<core::string>& out, int maximum = 0);

/// Index or -1. The backward searches start at the last character when `start` is beyond it.
int FindFirstNotOf(const core::string& text, const char* characters, int start = 0);
int FindLastNotOf(const core::string& text, const char* characters, int start = -1);
int FindLastOf(const core::string& text, const char* characters, int start = -1);
