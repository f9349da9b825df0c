/*
 * Runs helper programs as child processes with fork and exec. The server's constructor starts a
 * Python script with its standard output on a pipe and waits for the line that names its port; the
 * destructor stops and reaps it. The certificate helper runs openssl steps to completion through
 * the same spawning function.
 */
#include "Tests/Support/WWWTestServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "Tests/Support/SourceDirectory.h"

namespace
{
pid_t SpawnTestProgram(const std::vector<std::string>& arguments, int stdoutFd)
{
    // These pointers borrow from the arguments, which stay alive through the fork; execvp needs
    // the closing null.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(stdoutFd >= 0 ? stdoutFd : null, 1);
        dup2(null, 2);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stream buffers copied
        // from the parent, and 127 makes RunTestProgram return false.
        _exit(127);
    }
    return pid;
}
} // namespace

bool RunTestProgram(const std::vector<std::string>& arguments)
{
    const pid_t pid = SpawnTestProgram(arguments, -1);
    if (pid < 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

WWWTestServer::WWWTestServer(const Options& options)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return;
    std::vector<std::string> arguments = {"python3", TestSupport::SourcePath("Tests/Classes/WWWTestServer.py")};
    if (!options.certificate.empty())
    {
        arguments.insert(arguments.end(), {"--cert", options.certificate, "--key", options.key});
        m_TLS = true;
    }
    if (!options.root.empty())
        arguments.insert(arguments.end(), {"--root", options.root});
    m_Pid = SpawnTestProgram(arguments, pipeFds[1]);
    // Leaves the write end to the child, so its early death ends the read below instead of using
    // up the whole wait.
    close(pipeFds[1]);
    // The first line names the port; wait for it at most 20 seconds.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_Pid > 0 && line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
    {
        pollfd entry = {pipeFds[0], POLLIN, 0};
        // Waits in slices of 200 ms so that the deadline is checked even while the script is
        // silent.
        if (poll(&entry, 1, 200) <= 0)
            continue;
        char buffer[64];
        const ssize_t got = read(pipeFds[0], buffer, sizeof(buffer));
        if (got <= 0)
            break;
        line.append(buffer, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    // "port 8080" gives 8080. On a timeout or other output the port stays 0 and Running() is
    // false, though the destructor still stops the child.
    if (line.compare(0, 5, "port ") == 0)
        m_Port = std::atoi(line.c_str() + 5);
}

WWWTestServer::~WWWTestServer()
{
    // The check matters: kill with pid -1 would signal every process this user may signal.
    if (m_Pid > 0)
    {
        kill(m_Pid, SIGTERM);
        int status = 0;
        waitpid(m_Pid, &status, 0);
    }
}

std::string WWWTestServer::URL(const std::string& path) const
{
    return std::string(m_TLS ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_Port) + path;
}

bool MakeThrowawayCertificates(const TemporaryFolder& folder)
{
    // Clients that connect by IP address match it against the subject alternative name, so the
    // address is given there.
    folder.Write("ext.cnf", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    const std::string ecKey = "ec:" + (folder / "params.pem");
    // The order is fixed, since each step reads files made by earlier ones: curve parameters, the
    // CA, the server's request, then its signing. The first failure skips the rest.
    return RunTestProgram({"openssl", "ecparam", "-name", "prime256v1", "-out", folder / "params.pem"})
        && RunTestProgram({"openssl", "req", "-x509", "-newkey", ecKey, "-nodes", "-keyout", folder / "ca.key", "-out", folder / "ca.pem",
            "-days", "2", "-subj", "/CN=Throwaway Test CA"})
        && RunTestProgram({"openssl", "req", "-newkey", ecKey, "-nodes", "-keyout", folder / "server.key", "-out", folder / "server.csr",
            "-subj", "/CN=127.0.0.1"})
        && RunTestProgram({"openssl", "x509", "-req", "-in", folder / "server.csr", "-CA", folder / "ca.pem", "-CAkey", folder / "ca.key",
            "-CAcreateserial", "-out", folder / "server.pem", "-days", "2", "-extfile", folder / "ext.cnf"});
}
