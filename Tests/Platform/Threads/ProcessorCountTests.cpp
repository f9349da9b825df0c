/*
 * Checks how the processor count is chosen and where its limits come from: an override, an
 * environment variable, the affinity mask and control-group quotas. The count tests change
 * process-wide state and restore it in TearDown, or change it in a forked child. The control-group
 * tests write a small tree of proc and cgroup files under a temporary root and pass that root to
 * the reader, so the machine's own groups play no part.
 */
#include "Platform/Threads/ProcessorCount.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
class ProcessorCountTest : public ::testing::Test
{
protected:
    // The override and the variable belong to the whole process, so both are cleared here even
    // when a test stops at a failed assertion.
    void TearDown() override
    {
        SetProcessorCountOverride(0);
        unsetenv(kProcessorCountEnvironmentVariable);
    }
};

TEST_F(ProcessorCountTest, OverrideBeatsEnvironmentBeatsTheUsableCount)
{
    // A value inherited from the shell would otherwise decide the first comparison.
    unsetenv(kProcessorCountEnvironmentVariable);
    EXPECT_EQ(GetProcessorCount(), GetUsableProcessorCount());
    EXPECT_GE(GetUsableProcessorCount(), 1);
    EXPECT_LE(GetUsableProcessorCount(), GetOnlineProcessorCount());

    setenv(kProcessorCountEnvironmentVariable, "3", 1);
    EXPECT_EQ(GetProcessorCount(), 3);

    SetProcessorCountOverride(5);
    EXPECT_EQ(GetProcessorCount(), 5);

    SetProcessorCountOverride(0);
    EXPECT_EQ(GetProcessorCount(), 3);
    // Zero has already removed the override of 5. A negative value is not taken as a count either,
    // so the variable's 3 still shows.
    SetProcessorCountOverride(-4);
    EXPECT_EQ(GetProcessorCount(), 3);
}

TEST_F(ProcessorCountTest, InvalidEnvironmentValuesFallBackToTheUsableCount)
{
    // Zero, negative numbers, words and trailing characters are refused whole, so 4x is not read
    // as 4. The long row of nines does not fit in 64 bits, and 5000 is well formed but still
    // refused.
    for (const char* text : {"", "0", "-2", "abc", "4x", "99999999999999999999", "5000"})
    {
        setenv(kProcessorCountEnvironmentVariable, text, 1);
        EXPECT_EQ(GetProcessorCount(), GetUsableProcessorCount()) << '"' << text << '"';
    }
}

// A child narrowed to one processor, and on a machine with more, to two, counts exactly those;
// the online count stays the machine's.
TEST_F(ProcessorCountTest, TheUsableCountFollowsTheAffinityMask)
{
    cpu_set_t inherited;
    CPU_ZERO(&inherited);
    ASSERT_EQ(sched_getaffinity(0, sizeof(inherited), &inherited), 0);
    // Processor ids in the mask need not start at 0 or be contiguous, so the ids themselves are
    // collected and the child picks from them.
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &inherited))
            allowed.push_back(cpu);
    ASSERT_FALSE(allowed.empty());

    for (size_t keep : {size_t(1), size_t(2)})
    {
        if (keep > allowed.size())
            continue;
        // The mask is narrowed in a child so that the test process keeps its own. The child
        // reports through its exit code, because a gtest failure recorded there would stay in its
        // copy of memory.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            cpu_set_t narrowed;
            CPU_ZERO(&narrowed);
            for (size_t i = 0; i < keep; ++i)
                CPU_SET(allowed[i], &narrowed);
            if (sched_setaffinity(0, sizeof(narrowed), &narrowed) != 0)
                _exit(100);
            // On a mismatch the count travels in the exit code: a child kept to 1 processor that
            // counts 4 exits with 14.
            const int usable = GetUsableProcessorCount();
            // A quota below the mask would lower it further; none is expected under one or two.
            if (usable != static_cast<int>(keep))
                _exit(10 + usable);
            if (GetOnlineProcessorCount() < static_cast<int>(allowed.size()))
                _exit(101);
            // _exit skips the exit handlers and the stdio flush inherited from the parent, and
            // keeps the child from running on into the remaining tests.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // WEXITSTATUS has a meaning only for a child that exited normally, so this has to come
        // first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "kept " << keep << " processors (10 + the count, or 100/101 on set-up)";
    }
}

// A partial processor counts as a whole one: 150000 / 100000 is 1.5 and gives 2, and 1 / 100000
// still gives 1. A quota or period that is not positive gives 0, which stands for no limit, and
// the huge quota is held to 4096.
TEST(ProcessorCountQuota, QuotaOverPeriodRoundsUp)
{
    struct Case
    {
        long long quota;
        long long period;
        int processors;
    };
    for (const Case c : {Case{200000, 100000, 2}, Case{150000, 100000, 2}, Case{50000, 100000, 1}, Case{1, 100000, 1},
             Case{-1, 100000, 0}, Case{0, 100000, 0}, Case{100000, 0, 0}, Case{400000000000000LL, 1, 4096}})
        EXPECT_EQ(ProcessorCountDetail::ProcessorsForQuota(c.quota, c.period), c.processors)
            << c.quota << " / " << c.period;
}

// A small file-system tree with the files the quota is read from.
class ControlGroupTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/ondrel-cgroup-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        std::filesystem::create_directories(m_Root + "/proc/self");
    }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    void Write(const std::string& path, const std::string& text)
    {
        // The strings are joined with + because path begins with a slash; the / operator of
        // std::filesystem would drop the root and write to the real location.
        const std::filesystem::path full = m_Root + path;
        std::filesystem::create_directories(full.parent_path());
        // The temporary stream truncates the file and closes it at the end of the statement, so a
        // second Write replaces the text and the reader sees it complete.
        std::ofstream(full) << text;
    }

    std::string m_Root;
};

TEST_F(ControlGroupTree, Version2TakesTheSmallestLimitOnTheGroupsPath)
{
    Write("/proc/self/cgroup", "0::/jobs/build\n");
    Write("/proc/self/mountinfo",
        "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
        "30 22 0:26 / /sys/fs/cgroup rw,nosuid,nodev - cgroup2 cgroup2 rw,nsdelegate\n");
    Write("/sys/fs/cgroup/cpu.max", "max 100000\n");
    Write("/sys/fs/cgroup/jobs/cpu.max", "300000 100000\n");
    Write("/sys/fs/cgroup/jobs/build/cpu.max", "max 100000\n");
    // The three levels say max, 300000 / 100000 and max, so the parent's 3 holds for the group
    // below it.
    EXPECT_EQ(ProcessorCountDetail::ReadControlGroupProcessorLimit(m_Root), 3);

    Write("/sys/fs/cgroup/jobs/build/cpu.max", "150000 100000\n");
    // The group's own 1.5 rounds up to 2 and is now below the parent's 3.
    EXPECT_EQ(ProcessorCountDetail::ReadControlGroupProcessorLimit(m_Root), 2);

    // No limit anywhere, and a file that says nothing useful.
    Write("/sys/fs/cgroup/jobs/cpu.max", "max 100000\n");
    Write("/sys/fs/cgroup/jobs/build/cpu.max", "garbage\n");
    EXPECT_EQ(ProcessorCountDetail::ReadControlGroupProcessorLimit(m_Root), 0);
}

TEST_F(ControlGroupTree, Version1ReadsTheCpuControllersQuotaBelowItsMountRoot)
{
    // A container's view: the cpu hierarchy is mounted from /docker/abc, the group is below it,
    // and the mount point has a space in its name.
    Write("/proc/self/cgroup", "5:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc/worker\n0::/\n");
    // The mount root /docker/abc is taken off the group path /docker/abc/worker, which leaves
    // /worker under the mount point. mountinfo writes a space as the octal escape \040, so the
    // folder on disk is "cpu acct".
    Write("/proc/self/mountinfo",
        "40 30 0:30 /docker/abc /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"
        "41 30 0:31 /docker/abc /sys/fs/cgroup/cpu\\040acct rw - cgroup cgroup rw,cpu,cpuacct\n");
    Write("/sys/fs/cgroup/cpu acct/cpu.cfs_quota_us", "-1\n");
    Write("/sys/fs/cgroup/cpu acct/cpu.cfs_period_us", "100000\n");
    Write("/sys/fs/cgroup/cpu acct/worker/cpu.cfs_quota_us", "250000\n");
    Write("/sys/fs/cgroup/cpu acct/worker/cpu.cfs_period_us", "100000\n");
    Write("/sys/fs/cgroup/memory/cpu.cfs_quota_us", "100000\n"); // not the cpu controller: ignored
    Write("/sys/fs/cgroup/memory/cpu.cfs_period_us", "100000\n");
    // 250000 / 100000 is 2.5 and rounds up to 3. The parent's -1 sets no limit, and the memory
    // folder's pair would have given 1.
    EXPECT_EQ(ProcessorCountDetail::ReadControlGroupProcessorLimit(m_Root), 3);
}

TEST_F(ControlGroupTree, MissingOrUnmountedGroupsSetNoLimit)
{
    EXPECT_EQ(ProcessorCountDetail::ReadControlGroupProcessorLimit(m_Root), 0); // no files at all
    Write("/proc/self/cgroup", "0::/a\n");
    Write("/proc/self/mountinfo", "22 1 0:21 / /proc rw - proc proc rw\n"); // no cgroup2 mount
    EXPECT_EQ(ProcessorCountDetail::ReadControlGroupProcessorLimit(m_Root), 0);
    // A path that climbs out of its mount is not followed; only the mount's own folder counts.
    Write("/proc/self/cgroup", "0::/../../etc\n");
    Write("/proc/self/mountinfo", "30 22 0:26 / /cg rw - cgroup2 cgroup2 rw\n");
    Write("/cg/cpu.max", "100000 100000\n");
    EXPECT_EQ(ProcessorCountDetail::ReadControlGroupProcessorLimit(m_Root), 1);
}
}
