// JSON documents of the engine: the document and value types over the engine memory manager (every
// block under the temporary-allocation label, 16-byte aligned, values in a pool freed as a whole),
// the library's assertions, the parse-error texts, and printing a value compactly or with four spaces per
// level. A document belongs to the one thread that uses it.
#pragma once

#include <cstddef>

// Every writer prints NaN and infinities (NaN, Infinity, -Infinity). The packaged library's
// pretty printer only builds with the default write flags, so the default is set here, before any
// of its headers: include the library only through this header.
#ifndef RAPIDJSON_WRITE_DEFAULT_FLAGS
#define RAPIDJSON_WRITE_DEFAULT_FLAGS kWriteNanAndInfFlag
#endif
// A broken invariant inside the library is logged and counted, never the end of the process: a
// parse that meets one fails with "Unspecific syntax error." (JsonTextReader.h).
void JsonLibraryAssertionFailed(const char* expression, const char* file, int line);
#define RAPIDJSON_ASSERT(x) ((x) ? static_cast<void>(0) : JsonLibraryAssertionFailed(#x, __FILE__, __LINE__))
#include <rapidjson/document.h>

#include "Runtime/Core/String.h"

// The block allocator behind documents and print buffers.
class JsonEngineAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size);
    void* Realloc(void* original, size_t originalSize, size_t newSize);
    static void Free(void* pointer);
};

using JsonPoolAllocator = rapidjson::MemoryPoolAllocator<JsonEngineAllocator>;
using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, JsonPoolAllocator, JsonEngineAllocator>;
using JsonValue = JsonDocument::ValueType;

// How many of the library's invariants broke on this thread so far.
unsigned GetJsonLibraryAssertionCount();

// The text of a parse error code ("Unknown error." for a code outside 0 to 17).
const char* GetJsonParseErrorText(int code);

// Prints the value into `out` (replacing its contents): compact, or pretty with four spaces per
// level and ": " after names. NaN and infinities print as NaN, Infinity and -Infinity.
void PrintJsonValue(const JsonValue& value, core::string& out, bool pretty);
