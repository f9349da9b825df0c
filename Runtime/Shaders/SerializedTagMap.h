// The tags of a subshader, pass or render state in the parsed shader: tag-name id to tag-value
// id (ids of the shader tag registry). The words exist only in the stored form and during one
// transfer. Transfers run on the thread that reads or writes the shader.
#pragma once

#include <cstdint>
#include <map>

struct SerializedTagMap
{
    std::map<int32_t, int32_t> tags;

    static const char* GetTypeString() { return "SerializedTagMap"; }
    // Readers add the stored pairs to what the map holds (a new record is empty); a repeated
    // word keeps its first value, and words that differ only in case are one id, whose value
    // comes from the later pair in byte order.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
