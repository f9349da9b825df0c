#pragma once
// Shared helpers of the serialization tests: a log capture, temporary files and a fake async
// read manager whose requests run synchronously or on command.
#include <cstdint>
#include <string>
#include <vector>

#include <cstdarg>
#include <mutex>

#include "Platform/Console/Console.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Logging/LogAssert.h"

struct CapturedLog
{
    std::string message;
    int mode;
    std::string file;
    int line;
    int instanceID = 0;
};

/// Collects every engine log entry made while it lives and keeps them off the console.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    const std::vector<CapturedLog>& Entries() const { return m_Entries; }
    size_t Count(const std::string& message) const;
    size_t CountContaining(const std::string& text) const;
    void Clear() { m_Entries.clear(); }

private:
    static void OnLog(const void* self, const LogEntry& entry, LogType type, bool mainThread);
    static int SilentConsole(int printerType, const char* format, va_list args) { return 0; }
    std::mutex m_Mutex;
    std::vector<CapturedLog> m_Entries;
    ConsolePrintHook m_SavedHook;
};

/// A file in a fresh temporary folder, removed with it.
class TempFile
{
public:
    explicit TempFile(const std::vector<uint8_t>& bytes);
    ~TempFile();
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Folder;
    std::string m_Path;
};

/// Runs requests at once (synchronous mode) or keeps them queued until RunPending or a wait;
/// the next FailNext requests complete with status 2.
class FakeAsyncReadManager : public AsyncReadManager
{
public:
    explicit FakeAsyncReadManager(bool synchronous) : AsyncReadManager(NoWorker{}), m_Synchronous(synchronous) {}
    void Request(AsyncReadCommand& command) override;
    void WaitForCompletion(AsyncReadCommand& command) override;
    void SyncRequest(AsyncReadCommand& command) override;
    void CloseCachedFile(const core::string&) override { ++m_Closed; }
    void RunPending();
    void FailNext(int count) { m_FailCount = count; }

    /// Every read asked for, queued or synchronous, in order.
    std::vector<uint64_t> requestedOffsets;
    int m_Closed = 0;

private:
    void Run(AsyncReadCommand& command);
    bool m_Synchronous;
    int m_FailCount = 0;
    std::vector<AsyncReadCommand*> m_Pending;
};

std::vector<uint8_t> SequenceBytes(size_t count);
