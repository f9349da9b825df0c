#include "Runtime/Serialize/Json/JsonDocument.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <cstring>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

namespace
{
thread_local unsigned t_JsonLibraryAssertions = 0;
}

void JsonLibraryAssertionFailed(const char* expression, const char* file, int line)
{
    ++t_JsonLibraryAssertions;
    ErrorString(Format("JSON library check failed: %s (%s:%d)", expression, file, line));
}

unsigned GetJsonLibraryAssertionCount()
{
    return t_JsonLibraryAssertions;
}

void* JsonEngineAllocator::Malloc(size_t size)
{
    return size != 0 ? ONDREL_MALLOC_ALIGNED(kMemTempAlloc, size, 16) : nullptr;
}

void* JsonEngineAllocator::Realloc(void* original, size_t, size_t newSize)
{
    if (newSize == 0)
    {
        Free(original);
        return nullptr;
    }
    if (original == nullptr)
        return Malloc(newSize);
    return ONDREL_REALLOC_ALIGNED(kMemTempAlloc, original, newSize, 16);
}

void JsonEngineAllocator::Free(void* pointer)
{
    if (pointer != nullptr)
        ONDREL_FREE(kMemTempAlloc, pointer);
}

const char* GetJsonParseErrorText(int code)
{
    static const char* const kTexts[18] = {
        "No error.",
        "The document is empty.",
        "The document root must not follow by other values.",
        "Invalid value.",
        "Missing a name for object member.",
        "Missing a colon after a name of object member.",
        "Missing a comma or '}' after an object member.",
        "Missing a comma or ']' after an array element.",
        "Incorrect hex digit after \\u escape in string.",
        "The surrogate pair in string is invalid.",
        "Invalid escape character in string.",
        "Missing a closing quotation mark in string.",
        "Invalid encoding in string.",
        "Number too big to be stored in double.",
        "Miss fraction part in number.",
        "Miss exponent in number.",
        "Terminate parsing due to Handler error.",
        "Unspecific syntax error.",
    };
    return code >= 0 && code < 18 ? kTexts[code] : "Unknown error.";
}

namespace JsonDocumentDetail
{
// The printers' output: a list of temporary blocks that grows without moving what is written
// (no reallocation of a large buffer), copied once into the output string at the end.
class JsonPrintStream
{
public:
    typedef char Ch;
    static constexpr size_t kBlockSize = 64 * 1024;

    JsonPrintStream() : m_Blocks(kMemTempAlloc) {}
    ~JsonPrintStream()
    {
        for (const Block& block : m_Blocks)
            JsonEngineAllocator::Free(block.data);
    }
    JsonPrintStream(const JsonPrintStream&) = delete;
    JsonPrintStream& operator=(const JsonPrintStream&) = delete;

    void Put(char c)
    {
        if (m_Cursor == m_End)
            AddBlock(1);
        *m_Cursor++ = c;
    }
    void PutUnsafe(char c) { *m_Cursor++ = c; }
    void PutRun(char c, size_t count)
    {
        Reserve(count);
        std::memset(m_Cursor, c, count);
        m_Cursor += count;
    }
    // Room for `count` more characters in the current block.
    void Reserve(size_t count)
    {
        if (static_cast<size_t>(m_End - m_Cursor) < count)
            AddBlock(count);
    }
    void Flush() {}

    void CopyTo(core::string& out)
    {
        CloseBlock();
        size_t total = 0;
        for (const Block& block : m_Blocks)
            total += block.used;
        out.resize(total);
        char* at = out.data();
        for (const Block& block : m_Blocks)
        {
            std::memcpy(at, block.data, block.used);
            at += block.used;
        }
    }

private:
    struct Block
    {
        char* data;
        size_t used;
    };

    void CloseBlock()
    {
        if (!m_Blocks.empty())
            m_Blocks.back().used = static_cast<size_t>(m_Cursor - m_Blocks.back().data);
    }
    void AddBlock(size_t least)
    {
        CloseBlock();
        const size_t size = least > kBlockSize ? least : kBlockSize;
        JsonEngineAllocator allocator;
        char* data = static_cast<char*>(allocator.Malloc(size));
        m_Blocks.push_back(Block{data, 0});
        m_Cursor = data;
        m_End = data + size;
    }

    dynamic_array<Block> m_Blocks;
    char* m_Cursor = nullptr;
    char* m_End = nullptr;
};

// The writers reserve before runs of characters and then write without checks.
inline void PutReserve(JsonPrintStream& stream, size_t count)
{
    stream.Reserve(count);
}
inline void PutUnsafe(JsonPrintStream& stream, char c)
{
    stream.PutUnsafe(c);
}
inline void PutN(JsonPrintStream& stream, char c, size_t n)
{
    stream.PutRun(c, n);
}

using CompactJsonWriter = rapidjson::Writer<JsonPrintStream, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonEngineAllocator>;
using PrettyJsonWriter = rapidjson::PrettyWriter<JsonPrintStream, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonEngineAllocator>;
} // namespace JsonDocumentDetail

void PrintJsonValue(const JsonValue& value, core::string& out, bool pretty)
{
    using namespace JsonDocumentDetail;
    JsonPrintStream stream;
    if (pretty)
    {
        PrettyJsonWriter writer(stream);
        writer.SetIndent(' ', 4);
        value.Accept(writer);
    }
    else
    {
        CompactJsonWriter writer(stream);
        value.Accept(writer);
    }
    stream.CopyTo(out);
}
