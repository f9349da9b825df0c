// The cloud key-value store stand-in on an arbitrary account document, as another device or a
// damaged disk may leave it: opening and reading never fails the process, a text set afterwards
// reads back as set, and the other texts of a readable document survive the write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <stdlib.h>

#include "Platform/CloudStore/CloudKeyValueStore.h"

namespace
{
const std::string& FuzzFolder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/cloud-store-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return folder;
}

std::string Read(const char* key)
{
    char* text = CloudKeyValueStoreGetString(key);
    if (text == nullptr)
        std::abort(); // a store is open
    std::string copy(text);
    CloudKeyValueStoreFree(text);
    return copy;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string document = FuzzFolder() + "/fuzz.json";
    {
        std::ofstream out(document, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (!CloudKeyValueStoreOpen(FuzzFolder().c_str(), "fuzz"))
        return 0;
    const std::string before = Read("progress");
    if (!CloudKeyValueStoreSetString("written", "text \"with\" escapes\\"))
        std::abort();
    if (Read("written") != "text \"with\" escapes\\" || Read("progress") != before)
        std::abort();
    CloudKeyValueStoreDeleteString("written");
    if (!Read("written").empty())
        std::abort();
    CloudKeyValueStoreClose();
    return 0;
}
