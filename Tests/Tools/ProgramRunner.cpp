#include "Tests/Tools/ProgramRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Tests/Support/SourceDirectory.h"

extern char** environ;

namespace ProgramRunner
{
namespace
{
double Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

int DecodeStatus(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Forks the program with its standard output and error on the given descriptors.
pid_t Start(const std::vector<std::string>& arguments, const Options& options, int out, int err)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back(*entry);
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    std::vector<std::string> argumentCopy = arguments;
    std::vector<char*> argv, envp;
    for (std::string& a : argumentCopy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0)
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives the test
        dup2(out, 1);
        dup2(err, 2);
        if (!options.workingFolder.empty() && chdir(options.workingFolder.c_str()) != 0)
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}
} // namespace

Result Run(const std::vector<std::string>& arguments, const Options& options)
{
    Result result;
    int out[2], err[2];
    if (pipe(out) != 0)
        return result;
    if (pipe(err) != 0)
    {
        close(out[0]);
        close(out[1]);
        return result;
    }
    const pid_t pid = Start(arguments, options, out[1], err[1]);
    close(out[1]);
    close(err[1]);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    int open = 2;
    char buffer[65536];
    while (open > 0)
    {
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i)
        {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
            if (n > 0)
                texts[i]->append(buffer, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
            {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        result.status = DecodeStatus(status);
    return result;
}

Background::Background(const std::vector<std::string>& arguments, const std::string& outputFile, const Options& options)
{
    const int file = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0)
        return;
    m_Pid = Start(arguments, options, file, file);
    close(file);
}

Background::~Background()
{
    if (m_Pid > 0 && m_Status < 0)
    {
        kill(m_Pid, SIGKILL);
        waitpid(m_Pid, nullptr, 0);
    }
}

int Background::Wait(double seconds)
{
    const double end = Now() + seconds;
    while (m_Pid > 0 && m_Status < 0)
    {
        int status = 0;
        const pid_t done = waitpid(m_Pid, &status, WNOHANG);
        if (done == m_Pid)
            m_Status = DecodeStatus(status);
        else if (Now() > end)
            break;
        else
            usleep(2000);
    }
    return m_Status;
}

bool WaitForFile(const std::string& path, double seconds)
{
    // The writer closes the file when it is complete: wait for that, not for its creation.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const std::string name = std::filesystem::path(path).filename().string();
    const double end = Now() + seconds;
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    bool found = false;
    while (!found && Now() < end)
    {
        // The folder may not exist yet: until it does, poll for it.
        if (inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0)
        {
            usleep(2000);
            continue;
        }
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && info.st_size > 0)
        {
            // Written before the watch began (complete once its size stops changing).
            usleep(20000);
            struct stat again;
            found = stat(path.c_str(), &again) == 0 && again.st_size == info.st_size;
            continue;
        }
        pollfd fd = {watch, POLLIN, 0};
        if (poll(&fd, 1, 100) <= 0)
            continue;
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = read(watch, buffer, sizeof(buffer));
        for (ssize_t at = 0; n > 0 && at < n;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && name == event->name)
                found = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (watch >= 0)
        close(watch);
    return found;
}

long ResidentKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

std::string HeadlessDriver()
{
    return TestSupport::BuildPath("bin/OndrelHeadlessRun");
}

std::string Shell()
{
    return TestSupport::BuildPath("Classes/brelloq");
}

std::string DemoBundle()
{
    return TestSupport::BuildPath("Demo");
}

bool WriteBundle(const std::string& description, const std::string& bundle)
{
    const Result data = Run({TestSupport::BuildPath("bin/OndrelDataFolderWriter"), "--description", description, "--bundle", bundle});
    if (data.status != 0)
        return false;
    return Run({TestSupport::BuildPath("bin/MirrakMetadataWriter"), bundle + "/Data/Managed"}).status == 0;
}

std::string SummaryField(const std::string& output, const std::string& key)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("frames: ", 0) != 0)
            continue;
        const size_t at = line.find(key + ": ");
        if (at == std::string::npos)
            return std::string();
        const size_t start = at + key.size() + 2;
        const size_t end = line.find(", ", start);
        return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    return std::string();
}
} // namespace ProgramRunner
