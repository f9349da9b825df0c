// Test helpers for the file-system tests: a process-wide file system for the test's lifetime, a
// temporary folder removed afterwards, and console capture.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Console/Console.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

// Collects what the engine console prints while in scope; nothing reaches stdout.
class ConsoleRecorder
{
public:
    ConsoleRecorder() : m_Saved(GetConsolePrintHook())
    {
        s_Active = this;
        SetConsolePrintHook(&Hook);
    }
    ~ConsoleRecorder()
    {
        SetConsolePrintHook(m_Saved);
        s_Active = nullptr;
    }
    std::string text;

private:
    static int Hook(int, const char* format, va_list args)
    {
        char buffer[4096];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        if (s_Active)
            s_Active->text += buffer;
        return 0;
    }
    static inline ConsoleRecorder* s_Active = nullptr;
    ConsolePrintHook m_Saved;
};

// A fresh process-wide file system and an empty temporary folder per test.
class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        char pattern[] = "/tmp/ondrel-vfs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }
    void TearDown() override
    {
        DestroyFileSystem();
        std::error_code ignored;
        std::filesystem::permissions(m_Root, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_Root, ignored);
    }

    std::string PathOf(const std::string& relative) const { return m_Root + "/" + relative; }
    void WriteFile(const std::string& relative, const std::string& contents) const
    {
        std::filesystem::create_directories(std::filesystem::path(PathOf(relative)).parent_path());
        std::ofstream(PathOf(relative), std::ios::binary) << contents;
    }
    std::string ReadFile(const std::string& relative) const
    {
        std::ifstream in(PathOf(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    FileSystem& Fs() { return GetFileSystem(); }

    std::string m_Root;
};
