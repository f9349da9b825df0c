// Feeds an archived block folder to the cloud archive's loader: the input splits at NUL bytes
// into the folder name, the session header "s" and the events "e" (a name that is not a block
// folder name is only parsed, and the files go under a fixed valid name). Whatever loads must be
// what a body may carry: a header that is empty or one JSON object, and events that are JSON
// objects. Nothing outside the fuzzer's own folder is ever touched.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "Modules/OndrelWebRequest/CloudWebService/DataBlock.h"
#include "Modules/OndrelWebRequest/CloudWebService/EventArchive.h"
#include "Modules/OndrelWebRequest/CloudWebService/EventFormats.h"

namespace
{
// A fresh archive folder for each input, removed at its end.
struct ArchiveFolder
{
    ArchiveFolder()
    {
        char pattern[] = "/tmp/ondrel-fuzz-archive-XXXXXX";
        if (::mkdtemp(pattern) != nullptr)
            path = pattern;
    }
    ~ArchiveFolder()
    {
        if (!path.empty())
            ::rmdir(path.c_str());
    }
    std::string path;
};

std::string_view Part(std::string_view& rest)
{
    const size_t split = rest.find('\0');
    const std::string_view part = rest.substr(0, split);
    rest = split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);
    return part;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace OndrelEngine::CloudWebService;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string_view name = Part(rest);
    const std::string_view header = Part(rest);
    const std::string_view events = rest;
    uint64_t id = 0;
    const bool parsed = ParseBlockFolderName(name, id);
    const ArchiveFolder scope;
    const std::string& archive = scope.path;
    if (archive.empty())
        return 0;
    const std::string folderName = parsed ? std::string(name) : std::string("1.00000000");
    const std::string folder = archive + "/" + folderName;
    ::mkdir(folder.c_str(), 0755);
    std::ofstream(folder + "/s", std::ios::binary) << header;
    std::ofstream(folder + "/e", std::ios::binary) << events;

    const core::string archivePath(archive.c_str());
    DataBlock block;
    block.m_ArchiveFolder = archivePath;
    EventArchive::LoadReport report;
    char buffer[64]; // small, so lines cross many chunks
    const EventArchive::LoadResult result = EventArchive::LoadBlock(archivePath, core::string(folderName.c_str()), buffer, sizeof(buffer), block, report);
    if (result == EventArchive::kLoaded)
    {
        if (!block.m_SessionHeader.empty() && !IsJsonObjectText(View(block.m_SessionHeader)))
            std::abort();
        for (const QueuedEvent* event : block.m_Events)
            if (!IsJsonObjectText(View(event->m_Text)) || event->m_Type != 0)
                std::abort();
        if (block.m_BlockId != id && parsed)
            std::abort();
    }
    else if (!block.m_Events.empty())
        std::abort();
    if (!EventArchive::DeleteInside(View(archivePath), EventArchive::JoinPath(View(archivePath), folderName)))
        std::abort();
    return 0;
}
