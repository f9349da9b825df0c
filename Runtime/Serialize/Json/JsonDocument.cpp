#include "Runtime/Serialize/Json/JsonDocument.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/Memory/MemoryManager.h"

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
using JsonPrintBuffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, JsonEngineAllocator>;
using CompactJsonWriter = rapidjson::Writer<JsonPrintBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonEngineAllocator>;
using PrettyJsonWriter = rapidjson::PrettyWriter<JsonPrintBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonEngineAllocator>;
} // namespace JsonDocumentDetail

void PrintJsonValue(const JsonValue& value, core::string& out, bool pretty)
{
    using namespace JsonDocumentDetail;
    JsonEngineAllocator allocator;
    JsonPrintBuffer buffer(&allocator);
    if (pretty)
    {
        PrettyJsonWriter writer(buffer);
        writer.SetIndent(' ', 4);
        value.Accept(writer);
    }
    else
    {
        CompactJsonWriter writer(buffer);
        value.Accept(writer);
    }
    out.assign(buffer.GetString(), buffer.GetSize());
}
