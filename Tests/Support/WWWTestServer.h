// Test helper: the loopback HTTP(S) server script (WWWTestServer.py) run as a child process,
// stopped by its pid at the end of scope, and a throwaway certificate authority with a server
// certificate for 127.0.0.1 made by the openssl tool in a temporary folder.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "Tests/Platform/Foundation/TemporaryFolder.h"

class WWWTestServer
{
public:
    struct Options
    {
        std::string certificate; // PEM files: TLS when given
        std::string key;
        std::string root;        // served under /files/
    };
    WWWTestServer() : WWWTestServer(Options()) {}
    explicit WWWTestServer(const Options& options);
    ~WWWTestServer();
    WWWTestServer(const WWWTestServer&) = delete;
    WWWTestServer& operator=(const WWWTestServer&) = delete;

    bool Running() const { return m_Port > 0; }
    int Port() const { return m_Port; }
    /// "http://127.0.0.1:PORT" + path (https when TLS).
    std::string URL(const std::string& path) const;

private:
    pid_t m_Pid = -1;
    int m_Port = 0;
    bool m_TLS = false;
};

/// Runs a program to its end; true when it exited with status 0. Its output is discarded.
bool RunTestProgram(const std::vector<std::string>& arguments);

/// A CA certificate ("ca.pem") and a server certificate and key for 127.0.0.1 signed by it
/// ("server.pem", "server.key"), in `folder`. False when the openssl tool failed.
bool MakeThrowawayCertificates(const TemporaryFolder& folder);
