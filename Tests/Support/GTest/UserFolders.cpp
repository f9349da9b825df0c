// Gives every test program a documents, library and caches folder of its own, in a fresh
// temporary folder removed when the program ends: what the engine keeps in the user's folders
// (analytics values, saved progress, preferences) never lands in the real home folder, and two
// test programs or shards running at once never share those files. Programs a test starts inherit
// the same folders. Tests that set their own folders still do so through the platform's setters.
// Linked into every test program, like the GL case listener.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace
{
class TestUserFolders
{
public:
    TestUserFolders()
    {
        // A death test's child starts the program again with its parent's environment: it uses
        // the parent's folders rather than making (and, ending abruptly, leaving) one of its own.
        if (std::getenv("ONDREL_TEST_USER_FOLDERS"))
            return;
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/ondrel-test-home-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        m_Root = pattern;
        setenv("ONDREL_TEST_USER_FOLDERS", m_Root.c_str(), 1);
        // Mesa keeps its compiled shaders under the caches folder unless told otherwise: keep them
        // where they were, so each program does not compile every shader again.
        if (!std::getenv("MESA_SHADER_CACHE_DIR"))
        {
            const char* caches = std::getenv("XDG_CACHE_HOME");
            const char* home = std::getenv("HOME");
            if (caches && caches[0] == '/')
                setenv("MESA_SHADER_CACHE_DIR", (std::string(caches) + "/mesa_shader_cache").c_str(), 1);
            else if (home && home[0])
                setenv("MESA_SHADER_CACHE_DIR", (std::string(home) + "/.cache/mesa_shader_cache").c_str(), 1);
        }
        setenv("XDG_DOCUMENTS_DIR", (m_Root + "/Documents").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_Root + "/Library").c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_Root + "/Caches").c_str(), 1);
    }
    ~TestUserFolders()
    {
        // Only the process that made the folder removes it (a death test's child shares it).
        if (!m_Root.empty() && getpid() == m_Owner)
        {
            std::error_code error;
            std::filesystem::remove_all(m_Root, error);
        }
    }

private:
    std::string m_Root;
    pid_t m_Owner = getpid();
};

const TestUserFolders g_TestUserFolders;
} // namespace
