// Runs the built programs (the headless driver, the shell, the writers) as child processes for
// the tests of this folder: to the end with both outputs kept apart, or in the background with
// its outputs in a file. Test code only; one test thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ProgramRunner
{
struct Result
{
    int status = -1;    // the exit status, or 128 + the signal
    std::string out;    // standard output
    std::string err;    // standard error
};

struct Options
{
    std::string workingFolder;           // empty: the test's own
    std::vector<std::string> environment; // added to the test's ("NAME=value")
};

/// Runs `arguments` (the program first) to the end.
Result Run(const std::vector<std::string>& arguments, const Options& options = {});

/// A program running in the background; its outputs, together, go to `outputFile`. Killed if it
/// is still running when the object goes.
class Background
{
public:
    Background(const std::vector<std::string>& arguments, const std::string& outputFile, const Options& options = {});
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    pid_t Pid() const { return m_Pid; }
    /// Waits up to `seconds` for the end; the status, or -1 when it is still running.
    int Wait(double seconds);

private:
    pid_t m_Pid = -1;
    int m_Status = -1;
};

/// Waits up to `seconds` for `path` to exist as a complete file (its writer closed it).
bool WaitForFile(const std::string& path, double seconds);
/// The resident set of a running process in kilobytes (from /proc), or -1.
long ResidentKilobytes(pid_t pid);
/// The built programs.
std::string HeadlessDriver();
std::string Shell();
std::string DemoBundle();
/// Writes a bundle from a description with the built writers; false when either fails.
bool WriteBundle(const std::string& description, const std::string& bundle);
/// The value of "<key>: <value>" in the summary line of the headless driver ("" when absent).
std::string SummaryField(const std::string& output, const std::string& key);
} // namespace ProgramRunner
