#include "Platform/SystemInfo/SystemInfo.h"

#include <elf.h>
#include <link.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Threads/ProcessorCount.h"
#include "Platform/UIKit/DeviceProfile.h"

std::string GetHardwareMachine()
{
    return GetDeviceProfile().model;
}

uint64_t GetPhysicalMemoryBytes()
{
    const long long profileMB = GetDeviceProfile().memoryMB;
    if (profileMB >= 0)
        return static_cast<uint64_t>(profileMB) << 20;
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return 0;
    return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

int GetHardwareProcessorCount()
{
    const int profileCount = GetDeviceProfile().processorCount;
    return profileCount > 0 ? profileCount : GetOnlineProcessorCount();
}

std::string GetArchitectureName()
{
    utsname names;
    if (uname(&names) != 0)
        return std::string();
    return names.machine;
}

bool GetTracerPid(const char* statusPath, int& pid)
{
    pid = 0;
    FILE* file = std::fopen(statusPath, "r");
    if (file == nullptr)
        return false;
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof(line), file) != nullptr)
    {
        if (std::strncmp(line, "TracerPid:", 10) == 0)
        {
            char* end = nullptr;
            const long value = std::strtol(line + 10, &end, 10);
            found = end != line + 10;
            pid = found ? static_cast<int>(value) : 0;
            break;
        }
    }
    std::fclose(file);
    return found;
}

std::string GetExecutablePath()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return std::string();
    path[n] = 0;
    return path;
}

void ForEachLoadedImage(const std::function<void(const char* path)>& visit)
{
    struct Context
    {
        const std::function<void(const char*)>* visit;
        std::string executable;
    } context{&visit, GetExecutablePath()};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            Context& c = *static_cast<Context*>(data);
            const char* name = info->dlpi_name;
            // The loader lists the main program with an empty name.
            if (name == nullptr || name[0] == 0)
                name = c.executable.c_str();
            (*c.visit)(name);
            return 0;
        },
        &context);
}

const void* GetExecutableReadOnlyDataStart()
{
    const void* start = nullptr;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            // The first entry is the main program.
            for (int i = 0; i < info->dlpi_phnum; ++i)
            {
                const ElfW(Phdr)& header = info->dlpi_phdr[i];
                if (header.p_type == PT_LOAD && (header.p_flags & (PF_W | PF_X)) == 0 && (header.p_flags & PF_R) != 0)
                {
                    *static_cast<const void**>(data) = reinterpret_cast<const void*>(info->dlpi_addr + header.p_vaddr);
                    break;
                }
            }
            return 1;
        },
        &start);
    return start;
}
