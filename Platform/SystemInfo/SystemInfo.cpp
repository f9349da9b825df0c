/*
 * Answers questions about the machine and the process from the device profile, kernel text files,
 * uname, sysinfo and the dynamic loader. Model, memory and processor count ask the profile first,
 * while the functions that take a root prefix do not consult it. Clock figures pass through
 * LeadingPositiveNumber and RoundedMHz, which turn unusable text into 0 so that the next source is
 * tried.
 */
#include "Platform/SystemInfo/SystemInfo.h"

#include <elf.h>
#include <link.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/Threads/ProcessorCount.h"
#include "Platform/UIKit/DeviceProfile.h"

std::string GetHardwareMachine()
{
    return GetDeviceProfile().model;
}

namespace
{
// The file's text up to its first NUL or line end, without surrounding blanks.
std::string ReadFirstLine(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::string();
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The explicit length is needed because the set begins with NUL, where a plain C string would
    // end. Without a terminator in the text, the search gives npos and everything is kept.
    text = text.substr(0, text.find_first_of(std::string("\0\n\r", 3)));
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::string();
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

bool IsPlaceholderName(const std::string& name)
{
    static const char* const kPlaceholders[] = {"To be filled by O.E.M.", "System Product Name", "Default string", "Not Specified", "None"};
    for (const char* placeholder : kPlaceholders)
    {
        // Equal lengths are checked first, so the comparison cannot run past the placeholder. Case
        // is ignored: "DEFAULT STRING" matches.
        if (name.size() == std::strlen(placeholder) &&
            std::equal(name.begin(), name.end(), placeholder, [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); }))
            return true;
    }
    return false;
}
} // namespace

std::string ReadHostModel(const std::string& root)
{
    for (const char* path : {"/sys/firmware/devicetree/base/model", "/proc/device-tree/model", "/sys/class/dmi/id/product_name"})
    {
        // An absent file reads as empty, so the loop simply moves on to the next path.
        const std::string model = ReadFirstLine(root + path);
        if (!model.empty() && !IsPlaceholderName(model))
            return model;
    }
    utsname names;
    return uname(&names) == 0 ? std::string(names.machine) : std::string();
}

std::string ReadHostName(const std::string& root)
{
    const std::string name = ReadFirstLine(root + "/proc/sys/kernel/hostname");
    if (!name.empty())
        return name;
    utsname names;
    return uname(&names) == 0 ? std::string(names.nodename) : std::string();
}

uint64_t GetPhysicalMemoryBytes()
{
    const long long profileMB = GetDeviceProfile().memoryMB;
    // A negative size means the profile sets none, while 0 is a real answer. The shift turns MB
    // into bytes: 512 becomes 536870912.
    if (profileMB >= 0)
        return static_cast<uint64_t>(profileMB) << 20;
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return 0;
    // totalram counts blocks of mem_unit bytes; it is widened before the multiply so that a 32-bit
    // product cannot overflow.
    return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

int GetHardwareProcessorCount()
{
    const int profileCount = GetDeviceProfile().processorCount;
    // Unlike the memory size, 0 here counts as unset.
    return profileCount > 0 ? profileCount : GetOnlineProcessorCount();
}

namespace
{
// A positive decimal number at the start of the text (blanks before it allowed; read the same
// whatever the process's locale), else 0.
double LeadingPositiveNumber(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return 0.0;
    double value = 0.0;
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
    // Text after the number is ignored, so "3.5 GHz" gives 3.5. Negative, infinite, out-of-range
    // or missing numbers give 0.
    return result.ec == std::errc() && std::isfinite(value) && value > 0.0 ? value : 0.0;
}

int RoundedMHz(double mhz)
{
    // The limits keep the result within int, and NaN fails both comparisons. 2893.2 gives 2893;
    // 0.9 gives 0 rather than rounding up.
    return mhz >= 1.0 && mhz < 1.0e6 ? static_cast<int>(std::lround(mhz)) : 0;
}
} // namespace

int ReadProcessorFrequencyMHz(const std::string& root)
{
    // Each processor's cpufreq folder names its highest clock in kHz.
    double fastestKHz = 0.0;
    // With an error code, a folder that cannot be opened yields an empty loop instead of an
    // exception, and /proc/cpuinfo is tried next.
    std::error_code error;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(root + "/sys/devices/system/cpu", error))
    {
        const std::string name = entry.path().filename().string();
        // Accepts "cpu0" and "cpu12" but skips "cpufreq", "cpuidle" and a bare "cpu".
        if (name.size() <= 3 || name.compare(0, 3, "cpu") != 0 ||
            !std::all_of(name.begin() + 3, name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
            continue;
        fastestKHz = std::max(fastestKHz, LeadingPositiveNumber(ReadFirstLine((entry.path() / "cpufreq/cpuinfo_max_freq").string())));
    }
    // kHz to MHz: 3600000 gives 3600. A result of 0 falls through to the second source.
    if (const int mhz = RoundedMHz(fastestKHz / 1000.0))
        return mhz;

    // Without cpufreq (virtual machines, some kernels): the clock the processor list reports.
    std::ifstream cpuinfo(root + "/proc/cpuinfo");
    double fastestMHz = 0.0;
    std::string line;
    while (std::getline(cpuinfo, line))
    {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        // Removes the padding before the colon. For an all-blank key, npos + 1 wraps to 0 and the
        // whole key is erased.
        key.erase(key.find_last_not_of(" \t") + 1);
        if (key == "cpu MHz")
            fastestMHz = std::max(fastestMHz, LeadingPositiveNumber(line.substr(colon + 1)));
    }
    return RoundedMHz(fastestMHz);
}

int GetProcessorFrequencyMHz()
{
    // Initialised on the first call, once even if threads race; later clock changes are not seen.
    static const int s_MHz = ReadProcessorFrequencyMHz();
    return s_MHz;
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
            // strtol moves end only if it parsed a number. "TracerPid: 0" therefore returns true
            // with pid 0, which means no tracer.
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
    // readlink adds no terminator, so one byte is held back for the NUL written at path[n].
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return std::string();
    path[n] = 0;
    return path;
}

void ForEachLoadedImage(const std::function<void(const char* path)>& visit)
{
    // The loader's callback is a plain function pointer and cannot capture, so the visitor and the
    // fallback path travel through the data pointer. Both outlive the call, which finishes before
    // this function returns.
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
            // Zero continues to the next image.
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
                // Wants a loaded segment that is readable but neither writable nor executable. Its
                // address is the load base plus p_vaddr: 0x10000 + 0x2000 gives 0x12000.
                if (header.p_type == PT_LOAD && (header.p_flags & (PF_W | PF_X)) == 0 && (header.p_flags & PF_R) != 0)
                {
                    *static_cast<const void**>(data) = reinterpret_cast<const void*>(info->dlpi_addr + header.p_vaddr);
                    break;
                }
            }
            // Non-zero stops the walk after the main program, so shared libraries are not
            // searched; start stays null if no segment matched.
            return 1;
        },
        &start);
    return start;
}
