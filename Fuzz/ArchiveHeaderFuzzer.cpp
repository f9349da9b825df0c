// Parses outside bytes as an archive: every layout's header, block info and directory, and the
// older directory form, with the node checks that follow a parse. Nothing may crash or hang,
// whatever the counts, sizes and offsets claim.
#include <cstdint>

#include "Runtime/VirtualFileSystem/ArchiveFormat.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FileSystemEntry entry = MakeMemoryFileEntry(kMemFile, kFileOpenRead, const_cast<uint8_t*>(data), size, false);
    FileAccessor file;
    if (file.Open(entry, kFileOpenRead))
    {
        ArchiveDescription description;
        if (ReadArchiveHeader(file, 0, description) == kArchiveParseOk)
        {
            uint64_t streamSize = 0;
            for (const ArchiveBlock& block : description.blocks)
                streamSize += block.uncompressedSize;
            RemoveUnusableArchiveNodes(description.nodes, streamSize, "fuzz");
        }
    }
    file.Close();
    dynamic_array<ArchiveNode> nodes(kMemFile);
    ParseOlderDirectory(data, size, nodes);
    return 0;
}
