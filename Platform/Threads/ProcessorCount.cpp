// Usable processor count (affinity mask, then a control group's CPU quota) with an override.
#include "Platform/Threads/ProcessorCount.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <unistd.h>
#include <vector>

// A const pointer at namespace scope would be local to this file; the extern declaration in the
// header is what gives it external linkage.
const char* const kProcessorCountEnvironmentVariable = "ONDREL_PROCESSOR_COUNT";

namespace
{
// 0 stands for no override.
std::atomic<int> g_ProcessorCountOverride{0};
std::atomic<bool> g_ReportedBadEnvironmentValue{false};

// Upper bound for a value taken from outside; the job system clamps further.
constexpr long kLargestAcceptedProcessorCount = 4096;
// The largest affinity mask asked for: the kernel refuses a mask smaller than its own.
constexpr int kLargestAffinityMaskProcessors = 1 << 16;

// Returns 0 when the variable is unset, empty or rejected. The whole text must be one number: "8"
// gives 8, while "8 cores", "0" and "5000" are refused.
int ReadEnvironmentOverride()
{
    const char* text = std::getenv(kProcessorCountEnvironmentVariable);
    if (text == nullptr || *text == '\0')
        return 0;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older error would otherwise reject
    // a good value.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > kLargestAcceptedProcessorCount)
    {
        // exchange returns the previous flag, so only one of several racing threads prints the
        // message.
        if (!g_ReportedBadEnvironmentValue.exchange(true))
            std::fprintf(stderr, "%s=\"%s\" is not a processor count between 1 and %ld; using the system's count\n",
                kProcessorCountEnvironmentVariable, text, kLargestAcceptedProcessorCount);
        return 0;
    }
    return static_cast<int>(value);
}

// The processors of the calling thread's affinity mask; 0 when it cannot be read.
int AffinityProcessorCount()
{
    // The kernel answers EINVAL when the mask is smaller than its own, so the size doubles from
    // 1024 up to 65536 processors. Any other failure ends the search with 0.
    for (int processors = 1024; processors <= kLargestAffinityMaskProcessors; processors *= 2)
    {
        cpu_set_t* mask = CPU_ALLOC(processors);
        if (mask == nullptr)
            return 0;
        const size_t size = CPU_ALLOC_SIZE(processors);
        CPU_ZERO_S(size, mask);
        const int result = sched_getaffinity(0, size, mask);
        const int count = result == 0 ? CPU_COUNT_S(size, mask) : 0;
        // errno is examined before CPU_FREE, which might change it.
        const bool tooSmall = result != 0 && errno == EINVAL;
        CPU_FREE(mask);
        if (!tooSmall)
            return count;
    }
    return 0;
}

// Reads to the end of the stream instead of asking for a size first, because files under /proc
// report a size of 0. On failure text is left as it was.
bool ReadWholeFile(const std::string& path, std::string& text)
{
    std::ifstream file(path);
    if (!file)
        return false;
    std::ostringstream contents;
    contents << file.rdbuf();
    text = contents.str();
    return true;
}

// mountinfo writes a space, tab, newline or backslash in a path as a three-digit octal escape.
std::string UnescapeMountPath(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto octal = [&](size_t at, char highest) { return text[at] >= '0' && text[at] <= highest; };
        // The first digit stops at 3 because octal 377 is 255, the largest byte. For example \040
        // becomes 4 << 3 = 32, a space. A backslash not followed by three such digits is copied
        // unchanged.
        if (text[i] == '\\' && i + 3 < text.size() && octal(i + 1, '3') && octal(i + 2, '7') && octal(i + 3, '7'))
        {
            out += static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
            i += 3;
        }
        else
            out += text[i];
    }
    return out;
}

// Empty parts are kept: "a,,b" gives three parts, and an empty text gives one empty part.
std::vector<std::string> SplitOn(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Compares whole items, so "cpu" is not found in "cpuset,cpuacct".
bool ListHas(const std::string& commaList, const char* name)
{
    for (const std::string& item : SplitOn(commaList, ','))
        if (item == name)
            return true;
    return false;
}

// A control-group mount: where it is mounted and which group of the hierarchy it shows there.
struct ControlGroupMount
{
    std::string mountPoint;
    std::string root;
    bool found = false;
};

// The cgroup2 mount (version 2), or the v1 mount whose controllers include "cpu".
ControlGroupMount FindControlGroupMount(const std::string& mountinfo, bool version2)
{
    ControlGroupMount mount;
    std::istringstream lines(mountinfo);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::vector<std::string> before;
        std::string field;
        // A varying number of optional fields precedes the lone "-", so the file system type can
        // only be located by that mark. Splitting comes before unescaping, which keeps a path
        // containing an escaped space in one field.
        while (fields >> field && field != "-")
            before.push_back(field);
        std::string type, source, superOptions;
        if (before.size() < 5 || !(fields >> type >> source >> superOptions))
            continue;
        const bool matches = version2 ? type == "cgroup2" : (type == "cgroup" && ListHas(superOptions, "cpu"));
        if (!matches)
            continue;
        // In "30 23 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw", field 3 is the root "/" and
        // field 4 the mount point "/sys/fs/cgroup". The first matching line wins.
        mount.root = UnescapeMountPath(before[3]);
        mount.mountPoint = UnescapeMountPath(before[4]);
        mount.found = true;
        return mount;
    }
    return mount;
}

bool ReadNumber(const std::string& path, long long& value)
{
    std::string text;
    if (!ReadWholeFile(path, text))
        return false;
    char* end = nullptr;
    errno = 0;
    // Text after the number is accepted, since these files end in a newline. Negative values pass
    // through and are treated as no limit by ProcessorsForQuota.
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end != text.c_str();
}

// The limit set in one group's folder; 0 when none.
int LimitInFolder(const std::string& folder, bool version2)
{
    if (version2)
    {
        std::string text;
        if (!ReadWholeFile(folder + "/cpu.max", text))
            return 0;
        // "200000 100000" means 200000 µs of CPU time per 100000 µs, hence 2 processors. The quota
        // is read as a string because it may be the word "max", which means no limit.
        std::istringstream fields(text);
        std::string quota;
        long long period = 0;
        if (!(fields >> quota >> period) || quota == "max")
            return 0;
        char* end = nullptr;
        errno = 0;
        const long long quotaValue = std::strtoll(quota.c_str(), &end, 10);
        if (errno != 0 || end == quota.c_str() || *end != '\0')
            return 0;
        return ProcessorCountDetail::ProcessorsForQuota(quotaValue, period);
    }
    long long quota = 0;
    long long period = 0;
    if (!ReadNumber(folder + "/cpu.cfs_quota_us", quota) || !ReadNumber(folder + "/cpu.cfs_period_us", period))
        return 0;
    return ProcessorCountDetail::ProcessorsForQuota(quota, period);
}

// The smallest limit on the way from the process's group up to the mount's root folder.
int LimitOnPath(const std::string& fileSystemRoot, const ControlGroupMount& mount, const std::string& groupPath, bool version2)
{
    // The mount shows the hierarchy from mount.root down; the process's group lies below it.
    std::string relative;
    // With root "/pods/a", the group "/pods/a/web" becomes "/web". The check for a following slash
    // keeps "/pods/ab" from counting as a child of "/pods/a". A group outside the root leaves
    // relative empty, so only the mount's own folder is read.
    if (mount.root == "/")
        relative = groupPath;
    else if (groupPath.compare(0, mount.root.size(), mount.root) == 0 &&
             (groupPath.size() == mount.root.size() || groupPath[mount.root.size()] == '/'))
        relative = groupPath.substr(mount.root.size());
    // Turns "/" into the empty string, which is how the loop below recognises the mount's root.
    while (!relative.empty() && relative.back() == '/')
        relative.pop_back();
    // A group path that climbs with "/.." would lead out of the mount, so only the mount's root
    // folder is read then.
    if (relative.find("/..") != std::string::npos)
        relative.clear();

    int smallest = 0;
    const std::string base = fileSystemRoot + mount.mountPoint;
    // A limit on a parent group also binds its children, so every level is read: "/a/b", then
    // "/a", then the root. Each pass shortens relative, which guarantees an end.
    for (;;)
    {
        const int limit = LimitInFolder(base + relative, version2);
        if (limit > 0 && (smallest == 0 || limit < smallest))
            smallest = limit;
        if (relative.empty())
            return smallest;
        const size_t slash = relative.rfind('/');
        relative.resize(slash == std::string::npos ? 0 : slash);
    }
}
}

namespace ProcessorCountDetail
{
int ProcessorsForQuota(long long quota, long long period)
{
    if (quota <= 0 || period <= 0)
        return 0;
    // Rounds up by testing the remainder, which avoids the overflow that adding period - 1 to a
    // huge quota could cause. 150000 over 100000 gives 1 + 1 = 2, and 50000 over 100000 gives 0 +
    // 1 = 1.
    const long long processors = quota / period + (quota % period != 0 ? 1 : 0);
    // The cap is applied before the value is narrowed to int.
    if (processors > kLargestAcceptedProcessorCount)
        return static_cast<int>(kLargestAcceptedProcessorCount);
    return processors < 1 ? 1 : static_cast<int>(processors);
}

int ReadControlGroupProcessorLimit(const std::string& fileSystemRoot)
{
    std::string groups;
    std::string mountinfo;
    if (!ReadWholeFile(fileSystemRoot + "/proc/self/cgroup", groups) ||
        !ReadWholeFile(fileSystemRoot + "/proc/self/mountinfo", mountinfo))
        return 0;
    int smallest = 0;
    std::istringstream lines(groups);
    std::string line;
    // A system can list version 1 and version 2 groups side by side, so all lines are examined and
    // the smallest limit is kept.
    while (std::getline(lines, line))
    {
        // "hierarchy:controllers:path"; version 2 is hierarchy 0 with no controllers.
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? std::string::npos : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string hierarchy = line.substr(0, first);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        // Takes the rest of the line, so a path may itself contain colons. "4:cpu,cpuacct:/app"
        // splits into "4", "cpu,cpuacct" and "/app".
        const std::string path = line.substr(second + 1);
        const bool version2 = hierarchy == "0" && controllers.empty();
        if (!version2 && !ListHas(controllers, "cpu"))
            continue;
        const ControlGroupMount mount = FindControlGroupMount(mountinfo, version2);
        if (!mount.found)
            continue;
        const int limit = LimitOnPath(fileSystemRoot, mount, path, version2);
        // 0 means no limit here and must not win as the smallest value.
        if (limit > 0 && (smallest == 0 || limit < smallest))
            smallest = limit;
    }
    return smallest;
}
}

int GetOnlineProcessorCount()
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure, which becomes 1.
    return online < 1 ? 1 : static_cast<int>(online);
}

// The affinity mask read is the calling thread's, so threads pinned differently can get different
// answers.
int GetUsableProcessorCount()
{
    int count = AffinityProcessorCount();
    if (count < 1)
        count = GetOnlineProcessorCount();
    const int quota = ProcessorCountDetail::ReadControlGroupProcessorLimit("");
    // The quota can only lower the count: with 8 processors in the mask, a quota of 2 gives 2 and
    // a quota of 16 leaves 8.
    if (quota > 0 && quota < count)
        count = quota;
    return count < 1 ? 1 : count;
}

int GetProcessorCount()
{
    // The acquire pairs with the release store in SetProcessorCountOverride. Neither this value
    // nor the environment's is limited to the processors actually usable, so either may exceed
    // them.
    const int overridden = g_ProcessorCountOverride.load(std::memory_order_acquire);
    if (overridden > 0)
        return overridden;
    const int fromEnvironment = ReadEnvironmentOverride();
    if (fromEnvironment > 0)
        return fromEnvironment;
    return GetUsableProcessorCount();
}

void SetProcessorCountOverride(int count)
{
    g_ProcessorCountOverride.store(count > 0 ? count : 0, std::memory_order_release);
}
