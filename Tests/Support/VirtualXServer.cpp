/*
 * Forks a child that becomes Xvfb and blocks until it reports its display number through a pipe.
 * The destructor terminates and reaps that child. Any failure on the way leaves the display name
 * empty.
 */
#include "Tests/Support/VirtualXServer.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

VirtualXServer::VirtualXServer(const char* screen)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    m_Pid = fork();
    if (m_Pid == 0)
    {
        prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlives the test
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", screen, static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's write end open, read would never see end of file if Xvfb exited early.
    close(fds[1]);
    if (m_Pid < 0)
    {
        close(fds[0]);
        return;
    }
    // Xvfb writes its display number once it accepts connections.
    char buffer[32] = {};
    // The number may arrive in pieces; the spare last byte keeps the buffer terminated for atoi.
    size_t used = 0;
    for (ssize_t n; used < sizeof(buffer) - 1 && (n = read(fds[0], buffer + used, sizeof(buffer) - 1 - used)) > 0;)
    {
        used += static_cast<size_t>(n);
        if (std::memchr(buffer, '\n', used) != nullptr)
            break;
    }
    close(fds[0]);
    if (used > 0 && buffer[0] >= '0' && buffer[0] <= '9')
        m_Display = ":" + std::to_string(std::atoi(buffer));
}

VirtualXServer::~VirtualXServer()
{
    if (m_Pid > 0)
    {
        kill(m_Pid, SIGTERM);
        waitpid(m_Pid, nullptr, 0);
    }
}
