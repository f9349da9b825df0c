// Reading JSON text into a document: the grammar of RFC 8259 plus NaN, Infinity and -Infinity (as
// the writers print them), without recursion, numbers converted exactly (round to nearest, beyond
// the range of a double to an infinity or a zero) and never through the library's own number
// reader, whose conversions can fail an assertion or run into undefined behaviour on odd input.
// Errors carry the library's parse error codes and texts. Any thread; one document per call.
#pragma once

#include <cstddef>

#include "Runtime/Serialize/Json/JsonDocument.h"

struct JsonParseResult
{
    int code = 0; // a rapidjson::ParseErrorCode; 0 when the text was read
    size_t offset = 0; // where in the text the error was found
    bool IsError() const { return code != 0; }
};

// Parses the NUL-terminated text in place: strings are unescaped in the buffer, which the
// document then points into (it must outlive the document). The document holds the root value;
// after an error it is null.
JsonParseResult ParseJsonInSitu(JsonDocument& document, char* text);
// The same for text that must stay unchanged: strings are copied into the document.
JsonParseResult ParseJsonCopy(JsonDocument& document, const char* text);
