// Drives the asset-catalog handler with outside paths and operations: asset names after the
// root (slashes, "..", an empty name), opens in every mode, reads and seeks at any position and
// origin, closes twice. Nothing may crash, leak or read outside the asset folder.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Platform/Foundation/DataAsset.h"
#include "PlatformDependent/iPhonePlayer/AssetCatalogFileSystem.h"

namespace
{
// mkdtemp overwrites the X's in place, so this must stay a writable array; RemoveAssets later
// reads the finished path from it.
char g_Folder[] = "/tmp/ondrel-assets-XXXXXX";

void RemoveAssets()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_Folder, ignored);
}

void SetUpAssets()
{
    char* folder = mkdtemp(g_Folder);
    if (!folder)
        return;
    // Registered only once mkdtemp has succeeded, so the exit handler never runs on the unfilled
    // template.
    std::atexit(&RemoveAssets);
    const std::string ui = std::string(folder) + "/ui";
    mkdir(ui.c_str(), 0700);
    if (FILE* file = std::fopen((ui + "/logo").c_str(), "wb"))
    {
        std::fputs("0123456789", file);
        std::fclose(file);
    }
    SetDataAssetFolder(folder);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool initialised = [] {
        SetUpAssets();
        return true;
    }();
    (void)initialised;

    AssetCatalogFileSystemHandler handler("res:");
    FileSystemEntry entry;
    size_t at = 0;
    // Yields 0 once the input is used up, so an operation cut short still gets operands.
    auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    char buffer[64];
    // Each step consumes at least its operation byte. Until a case 0 runs, operations receive a
    // default-constructed entry.
    for (int step = 0; step < 128 && at < size; ++step)
    {
        const uint8_t op = byte();
        uint64_t read = 0;
        switch (op % 7)
        {
            case 0:
            {
                // A length byte of 50 asks for 2 path bytes; the clamp keeps the path inside the
                // input, which has no terminator.
                size_t length = byte() % 48;
                if (length > size - at)
                    length = size - at;
                // Closes before the entry is pointed at another path, so an open asset is not left
                // behind.
                handler.Close(entry);
                entry.SetForHandler(reinterpret_cast<const char*>(data + at), length, &handler);
                at += length;
                break;
            }
            case 1: handler.Open(entry, static_cast<FileOpenMode>(byte() % 5), 0); break;
            // Offsets reach 765, far past the ten-byte logo, while lengths stop at 63, within the
            // buffer.
            case 2: handler.ReadAt(entry, byte() * 3, byte() % sizeof(buffer), buffer, read); break;
            case 3: handler.Read(entry, byte() % sizeof(buffer), buffer, read); break;
            // The signed cast makes backward seeks possible: byte 0xF6 becomes -10.
            case 4: handler.Seek(entry, static_cast<int8_t>(byte()), static_cast<FileSeekOrigin>(byte() % 6)); break;
            case 5: handler.Close(entry); break;
            case 6: handler.Size(entry); handler.Exists(entry); handler.Position(entry); break;
        }
    }
    handler.Close(entry);
    return 0;
}
