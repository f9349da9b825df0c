/*
 * Moves a tag map between ids in memory and words in the stored form. A writer turns ids into
 * words before the shared pair transfer, and a reader turns the words back into ids after it.
 */
#include "Runtime/Shaders/SerializedTagMap.h"

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Shaders/SerializedShaderTransfer.h"
#include "Runtime/Shaders/ShaderTags.h"

template<class TransferFunction>
void SerializedTagMap::Transfer(TransferFunction& transfer)
{
    using namespace SerializedShaderTransfer;
    std::vector<std::pair<core::string, core::string>> pairs;
    if constexpr (TransferFunction::IsWriting())
    {
        // Sorted by word, so the stored order follows the text and not the id values.
        std::map<core::string, core::string> words;
        for (const auto& entry : tags)
            words.emplace(GetShaderTagName(entry.first), GetShaderTagName(entry.second));
        pairs.assign(words.begin(), words.end());
    }
    const bool found = TransferStringKeyedPairs(transfer, pairs, "tags");
    if constexpr (TransferFunction::IsReading())
    {
        if (!found)
            return;
        std::map<core::string, core::string> words;
        InsertFirstPairs(pairs, words);
        for (const auto& entry : words)
            tags[GetShaderTagID(entry.first)] = GetShaderTagID(entry.second);
    }
}

// The template body is visible only in this source file, so a transfer type needs an instantiation
// here to link.
template void SerializedTagMap::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void SerializedTagMap::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);
template void SerializedTagMap::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void SerializedTagMap::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
