/*
 * Captures engine log entries, writes throwaway files and stands in for the async read manager, so
 * that serialization tests can check messages and control when reads finish. LogCapture swaps the
 * console hook and registers a log callback for its lifetime, and TempFile ties a folder to its
 * own. In the fake manager, requests and waits lead to Run, which either uses up one planned
 * failure or performs the real read; queued commands are held by pointer and must stay alive until
 * they have run. A global test environment supplies the common string table before the tests
 * start.
 */
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Core/CommonString.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

LogCapture::LogCapture()
{
    // Saved before it is replaced, because the destructor puts this hook back; nested captures
    // therefore have to end in reverse order.
    m_SavedHook = GetConsolePrintHook();
    SetConsolePrintHook(&SilentConsole);
    EngineCallbackLists::Get().logMessage.Register(&LogCapture::OnLog, this);
}

LogCapture::~LogCapture()
{
    // Takes the same function and pointer as Register, so that the callback list keeps no pointer
    // to a destroyed capture.
    EngineCallbackLists::Get().logMessage.Unregister(&LogCapture::OnLog, this);
    SetConsolePrintHook(m_SavedHook);
}

void LogCapture::OnLog(const void* self, const LogEntry& entry, LogType, bool)
{
    // The callback signature passes a const pointer, but it was registered from a non-const this,
    // so casting the const away is valid.
    LogCapture* capture = const_cast<LogCapture*>(static_cast<const LogCapture*>(self));
    std::lock_guard<std::mutex> lock(capture->m_Mutex);
    capture->m_Entries.push_back({entry.message, entry.mode, entry.file.c_str(), entry.line, entry.instanceID});
}

size_t LogCapture::Count(const std::string& message) const
{
    return std::count_if(m_Entries.begin(), m_Entries.end(), [&](const CapturedLog& e) { return e.message == message; });
}

size_t LogCapture::CountContaining(const std::string& text) const
{
    return std::count_if(m_Entries.begin(), m_Entries.end(), [&](const CapturedLog& e) { return e.message.find(text) != std::string::npos; });
}

TempFile::TempFile(const std::vector<uint8_t>& bytes)
{
    // The read manager opens files through the file system.
    CreateFileSystem();
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string
    // and not a literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "serializeXXXXXX").string();
    m_Folder = mkdtemp(pattern.data());
    m_Path = m_Folder + "/data.bin";
    FILE* file = std::fopen(m_Path.c_str(), "wb");
    // data() of an empty vector may be null, so fwrite is skipped; the file still exists, with
    // zero bytes.
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

TempFile::~TempFile()
{
    // The overload with an error code reports a failed removal there instead of throwing out of a
    // destructor.
    std::error_code error;
    std::filesystem::remove_all(m_Folder, error);
}

void FakeAsyncReadManager::Run(AsyncReadCommand& command)
{
    // Failures are counted when a command runs, not when it is requested: after FailNext(2) the
    // next two commands to run fail without reading anything.
    if (m_FailCount > 0)
    {
        --m_FailCount;
        command.status = kAsyncReadFailed;
        return;
    }
    command.status = ExecuteRead(command);
}

void FakeAsyncReadManager::Request(AsyncReadCommand& command)
{
    requestedOffsets.push_back(command.offset);
    // Set before Run, which overwrites it with the outcome. A command left in the queue keeps this
    // status, and WaitForCompletion tests for it.
    command.status = kAsyncReadQueued;
    if (m_Synchronous)
        Run(command);
    else
        m_Pending.push_back(&command);
}

void FakeAsyncReadManager::WaitForCompletion(AsyncReadCommand& command)
{
    // A command that already ran is left alone, so waiting after a synchronous request neither
    // reads again nor uses up a planned failure.
    if (command.status != kAsyncReadQueued)
        return;
    // Taken out of the queue before it runs; otherwise a later RunPending would run it a second
    // time.
    m_Pending.erase(std::remove(m_Pending.begin(), m_Pending.end(), &command), m_Pending.end());
    Run(command);
}

void FakeAsyncReadManager::SyncRequest(AsyncReadCommand& command)
{
    requestedOffsets.push_back(command.offset);
    Run(command);
}

void FakeAsyncReadManager::RunPending()
{
    // The queue is emptied first, so a request made while these commands run waits for the next
    // call and cannot disturb the loop.
    std::vector<AsyncReadCommand*> pending;
    pending.swap(m_Pending);
    for (AsyncReadCommand* command : pending)
        Run(*command);
}

std::vector<uint8_t> SequenceBytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    // Narrowed to a byte: index 0 gives 1, 1 gives 8, 36 gives 253 and 37 wraps from 260 to 4.
    // Since 7 is odd, the pattern repeats only after 256 bytes, so data read from a wrong offset
    // shows up.
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

namespace
{
// Serialization runs after start-up has built the common string table; tests build it when
// nothing else has.
class CommonStringTableEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // A table that exists already is used as it is and, with m_Owned still false, not
        // destroyed in TearDown.
        if (GetCommonStringTable() == nullptr)
        {
            InitializeCommonStringTable();
            m_Owned = true;
        }
    }
    void TearDown() override
    {
        if (m_Owned)
            CleanupCommonStringTable();
    }

private:
    bool m_Owned = false;
};

// The variable exists to make the registration happen during static initialization, before the
// tests run; googletest takes ownership of the environment and deletes it.
const auto* const kCommonStrings = ::testing::AddGlobalTestEnvironment(new CommonStringTableEnvironment);
}
