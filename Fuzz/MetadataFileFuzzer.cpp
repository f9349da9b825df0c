// Feeds arbitrary bytes to the metadata-file reader as "global-metadata.dat": once as given and
// once with this executable's fingerprint patched in, so the assembly table is parsed too.
// Nothing may crash or hang; a bad file is refused with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/MetadataFile.h"

namespace
{
void Quiet(const char*) {}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint64_t fingerprint = [] {
        mr::SetErrorSink(&Quiet);
        mr::GcHeap::Initialize();
        mr::RunPendingDescriptions();
        return mr::ComputeMetadataFingerprint();
    }();
    static const std::string path = "/tmp/metadata-fuzz-" + std::to_string(getpid()) + ".dat";
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            if (bytes.size() < 16)
                break;
            for (int i = 0; i < 8; ++i)
                bytes[8 + i] = static_cast<char>((fingerprint >> (8 * i)) & 0xFF);
        }
        if (!WriteFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
            break;
        mr::MetadataFile file;
        if (file.Open(path, fingerprint)) {
            for (const std::string& name : file.AssemblyNames())
                (void)file.Lists(name);
        } else if (file.Error().empty()) {
            __builtin_trap();  // a refusal always carries its reason
        }
    }
    std::remove(path.c_str());
    return 0;
}
