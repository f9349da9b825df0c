// Arrays of engine strings and (string, object reference) pairs as engine classes serialize them
// for name lists and path tables, and the binary writer for an array of C strings.
#pragma once

#include <cstddef>
#include <utility>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

class BinaryWriteTransfer;

// "vector" of "string": the generic array transfers handle it in every kind.
typedef dynamic_array<core::string> StringArray;
// "first" (a "string") then "second" (a "PPtr<Object>").
typedef std::pair<core::string, PPtr<Object>> StringObjectPair;

// Writes count C strings exactly as a StringArray of the same texts (null writes as "").
void TransferCStringArray(BinaryWriteTransfer& transfer, const char* const* strings, size_t count);
