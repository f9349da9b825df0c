/*
 * Covers two small services: console printing shared between a hook and a file, and the random
 * byte source. The print test installs a hook that records its text and returns a chosen number,
 * writes through ConsoleWrite, then compares the record with what reached a temporary file. The
 * hook found at the start is put back before the checks.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Platform/Console/Console.h"
#include "Platform/Random/RandomBytes.h"

namespace
{
std::string g_Hooked;
int g_HookResult = 0;
int RecordingHook(int printerType, const char* format, va_list args)
{
    char buffer[256];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    g_Hooked += std::to_string(printerType) + ":" + buffer;
    return g_HookResult;
}

std::string ReadAll(FILE* file)
{
    // The stream was last written to, and C requires a flush or reposition before it may be read.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, n);
    return text;
}
} // namespace

TEST(Console, HookResultBitZeroAlsoWritesTheConsoleFile)
{
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const ConsolePrintHook saved = GetConsolePrintHook();
    SetConsoleFile(file);
    SetConsolePrintHook(&RecordingHook);
    g_Hooked.clear();
    g_HookResult = 0;
    ConsoleWrite(2, "%s-%d", "quiet", 1);
    // With result 0 "quiet-1" stays with the hook; with 1 "loud-2" reaches hook and file; without
    // a hook "plain" goes straight to the file.
    g_HookResult = 1;
    ConsoleWrite(3, "%s-%d", "loud", 2);
    SetConsolePrintHook(nullptr);
    ConsoleWrite(0, "plain");
    SetConsolePrintHook(saved);
    SetConsoleFile(nullptr);
    EXPECT_EQ(g_Hooked, "2:quiet-13:loud-2");
    EXPECT_EQ(ReadAll(file), "loud-2plain");
    std::fclose(file);
}

TEST(RandomBytes, FillsTheBuffer)
{
    unsigned char a[16] = {}, b[16] = {};
    ASSERT_TRUE(GetRandomBytes(a, sizeof(a)));
    ASSERT_TRUE(GetRandomBytes(b, sizeof(b)));
    // Two random 16-byte draws match with odds of 1 in 2^128, so equal buffers mean they were not
    // filled.
    EXPECT_NE(std::memcmp(a, b, sizeof(a)), 0);
}
