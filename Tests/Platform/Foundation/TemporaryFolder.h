// Test helper: an empty temporary folder, removed with everything in it at the end of scope.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct TemporaryFolder
{
    TemporaryFolder()
    {
        // mkdtemp replaces the six X characters in place, so this must be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/ondrel-test-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            path = pattern;
    }
    ~TemporaryFolder()
    {
        // With an error code remove_all reports failure through it, so a failed removal does not
        // throw from the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // A copy would remove the same folder a second time, while the other one was still using it.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::string operator/(const std::string& relative) const { return path + "/" + relative; }
    void Write(const std::string& relative, const std::string& contents) const
    {
        std::filesystem::create_directories(std::filesystem::path(*this / relative).parent_path());
        std::ofstream(*this / relative, std::ios::binary) << contents;
    }
    std::string Read(const std::string& relative) const
    {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(*this / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(*this / relative); }

    std::string path;
};
