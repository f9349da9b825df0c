// Writes seed corpora of the fuzz targets. Decompression: LZ4 blocks from the engine's own
// compressor (plain and high-compression), LZMA buffers with and without an end marker, each
// read whole and streamed, and a truncated stream. Engine classes: a new object of every class
// written by its own transfer, for the plain and the checked reader.
// Usage: FuzzCorpusWriter Fuzz/Corpus
#include <cstdio>
#include <string>
#include <vector>

#include "Fuzz/Support/ClassTransferFuzzLayout.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Utilities/Compression.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveTestWriter.h"

namespace
{
using Bytes = std::vector<uint8_t>;

bool WriteSeed(const std::string& folder, const std::string& name, const Bytes& header, const Bytes& body)
{
    const std::string path = folder + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "FuzzCorpusWriter: cannot write %s\n", path.c_str());
        return false;
    }
    if (!header.empty())
        std::fwrite(header.data(), 1, header.size(), file);
    if (!body.empty())
        std::fwrite(body.data(), 1, body.size(), file);
    std::fclose(file);
    return true;
}

Bytes EngineLz4(const Bytes& data)
{
    Lz4Compressor compressor;
    Bytes out(compressor.GetMaxCompressedSize(static_cast<uint32_t>(data.size())));
    uint64_t size = out.size();
    if (!compressor.Compress(data.data(), data.size(), out.data(), size))
        return Bytes();
    out.resize(size);
    return out;
}

// Header bytes of a decompression seed: flags, capacity in KiB minus one, piece size minus one.
Bytes DecompressionHeader(bool lzma, bool streamed, bool statedSize, size_t capacity, uint8_t piece)
{
    const uint8_t flags = uint8_t((lzma ? 1 : 0) | (streamed ? 2 : 0) | (statedSize ? 4 : 0));
    return {flags, uint8_t((capacity + 1023) / 1024 - 1), piece};
}

bool WriteDecompressionSeeds(const std::string& corpus)
{
    const std::string folder = corpus + "/DecompressionFuzzer";
    const Bytes data = archivetest::MixedData(6000);
    const Bytes lzma = archivetest::Lzma(data);
    const Bytes lzmaEnd = archivetest::Lzma(data, true);
    bool ok = WriteSeed(folder, "lz4", DecompressionHeader(false, false, false, data.size(), 0), EngineLz4(data));
    ok &= WriteSeed(folder, "lz4-high", DecompressionHeader(false, false, false, data.size(), 0), archivetest::Lz4(data, true));
    ok &= WriteSeed(folder, "lz4-small-output", DecompressionHeader(false, false, false, 1024, 0), EngineLz4(data));
    ok &= WriteSeed(folder, "lzma", DecompressionHeader(true, false, false, data.size(), 0), lzma);
    ok &= WriteSeed(folder, "lzma-streamed-stated-size", DecompressionHeader(true, true, true, data.size(), 63), lzma);
    ok &= WriteSeed(folder, "lzma-streamed-end-marker", DecompressionHeader(true, true, false, data.size() + 1024, 6), lzmaEnd);
    ok &= WriteSeed(folder, "lzma-truncated", DecompressionHeader(true, true, false, data.size(), 255), Bytes(lzmaEnd.begin(), lzmaEnd.begin() + lzmaEnd.size() / 2));
    return ok;
}

bool WriteClassTransferSeeds(const std::string& corpus)
{
    const std::string folder = corpus + "/ClassTransferFuzzer";
    dynamic_array<const TypeRecord*> classes(kMemTempAlloc);
    GetTypeManager()->FindAllDerivedClasses(&ClassType::Object, classes, true);
    bool ok = true;
    for (const TypeRecord* type : classes)
    {
        Object* object = type->factory != nullptr ? Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault) : nullptr;
        if (object == nullptr)
            continue;
        const Bytes bytes = WriteObjectBytes(*object, 0);
        DeleteObjectInternal(object);
        const std::string name = type->className;
        ok &= WriteSeed(folder, name, {}, classtransferfuzz::Seed(type->persistentTypeID, 0, bytes));
        ok &= WriteSeed(folder, name + "-checked", {}, classtransferfuzz::Seed(type->persistentTypeID, classtransferfuzz::kCheckedRead | classtransferfuzz::kSmallBlocks, bytes));
    }
    return ok;
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: FuzzCorpusWriter <corpus folder>\n");
        return 2;
    }
    InitializeRuntime();
    InitializeEngine();
    const bool ok = WriteDecompressionSeeds(argv[1]) && WriteClassTransferSeeds(argv[1]);
    CleanupRuntime();
    return ok ? 0 : 1;
}
