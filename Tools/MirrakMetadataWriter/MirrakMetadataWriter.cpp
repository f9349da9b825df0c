// Writes "global-metadata.dat" for the class records compiled into this tool, which links the
// same managed assemblies as the player.
// Usage: MirrakMetadataWriter <managed-folder> [assembly-name ...]
// Without names it lists the core library, then the build's script assemblies in the order the
// data-folder writer lists them in the script manager (GetBuildScriptAssemblyNames).
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/MetadataFile.h"
#include "Runtime/Mono/ScriptAssemblyList.h"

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
        names.push_back(mr::kCorlibImageName);
        for (const std::string& name : GetBuildScriptAssemblyNames())
            names.push_back(name);
    }
    std::string path = std::string(argv[1]) + "/" + mr::kMetadataFolderName + "/" + mr::kMetadataFileName;
    if (!mr::WriteMetadataFile(path, names))
        return 1;
    std::printf("wrote %s (%zu assemblies)\n", path.c_str(), names.size());
    return 0;
}
