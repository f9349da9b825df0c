// printf-style and placeholder formatting into engine strings, byte-size and number texts.
// All functions are reentrant and may be called from any thread.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/String.h"

/// Size of Format's buffer; longer output is cut to kFormatBufferSize - 1 characters.
constexpr size_t kFormatBufferSize = 10240;
/// FormatWithPlaceholders takes at most this many arguments.
constexpr int kMaxPlaceholderArguments = 10;

core::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
core::string FormatVA(const char* format, va_list args);
/// The platform's vsnprintf: returns what it returns.
int FormatToBuffer(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int FormatToBufferVA(char* buffer, size_t size, const char* format, va_list args);

/// Replaces "{0}" .. "{9}" with the text arguments, which end at a null pointer (or after 10).
/// "{{" and "}}" write single braces; a placeholder without an argument is kept as written.
core::string FormatWithPlaceholders(const char* pattern, ...);
core::string FormatWithPlaceholdersArray(const char* pattern, const char* const* arguments, int count);

/// "Unknown", "%lld B", "%01.1f KB", "%01.1f MB" or "%01.2f GB".
core::string FormatBytes(int64_t bytes);

core::string IntToString(int32_t value);
core::string UnsignedIntToString(uint32_t value);
core::string Int64ToString(int64_t value);
core::string UInt64ToString(uint64_t value);
core::string FloatToString(double value);
