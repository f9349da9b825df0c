// Writes "global-metadata.dat" for the class records compiled into this tool, which links the
// same managed assemblies as the player.
// Usage: MirrakMetadataWriter <managed-folder> [assembly-name ...]
// Without names it lists every compiled-in assembly, the core library first.
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/MetadataFile.h"

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <managed-folder> [assembly-name ...]\n", argv[0]);
        return 2;
    }
    mr::GcHeap::Initialize();
    mr::RunPendingDescriptions();
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i)
        names.emplace_back(argv[i]);
    if (names.empty()) {
        for (mr::ManagedImage* image : mr::ClassRegistry::Get().Images())
            if (!image->m_Classes.empty() || image->m_Declared)
                names.push_back(image->m_Name);
        std::stable_partition(names.begin(), names.end(), [](const std::string& n) { return n == mr::kCorlibImageName; });
    }
    std::string path = std::string(argv[1]) + "/" + mr::kMetadataFolderName + "/" + mr::kMetadataFileName;
    if (!mr::WriteMetadataFile(path, names))
        return 1;
    std::printf("wrote %s (%zu assemblies)\n", path.c_str(), names.size());
    return 0;
}
