/*
 * Checks the asynchronous file reader through commands that carry a path, a range, a buffer and a
 * status. A test queues a command with Request, waits on it and then reads its status and buffer;
 * the command has to stay alive until that wait returns. File contents follow from the file index,
 * so the expected bytes can be computed. Other tests cover the cache of open files, the worker's
 * lifetime, shutdown with queued work and use from several threads.
 */
#include <chrono>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/StreamedResource.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestSupport.h"

namespace
{
class AsyncReadManagerTest : public FileSystemTest
{
protected:
    // Files "f<i>" of 200 bytes with byte j = (i + j) & 0xFF.
    std::string MakeFile(int index)
    {
        std::string bytes(200, '\0');
        for (size_t j = 0; j < bytes.size(); ++j)
            bytes[j] = static_cast<char>((index + j) & 0xFF);
        const std::string name = "f" + std::to_string(index);
        WriteFile(name, bytes);
        return PathOf(name);
    }

    // Runs one command through the worker and answers its status.
    int32_t Read(AsyncReadManager& manager, const std::string& path, uint64_t offset = 0, uint64_t size = 16)
    {
        // The command lives on this stack frame and borrows the path's characters, so the wait
        // below must finish before the function returns.
        AsyncReadCommand command;
        command.fileName = path.c_str();
        command.offset = offset;
        command.size = size;
        command.buffer = m_Buffer;
        manager.Request(command);
        manager.WaitForCompletion(command);
        return command.status.load();
    }

    // Larger than a whole 200-byte test file, so no read in range can overrun it.
    unsigned char m_Buffer[256] = {};
};

// A manager without a worker: queued commands stay queued until it is destroyed.
class IdleManager : public AsyncReadManager
{
public:
    // The tag selects the constructor that starts no thread.
    IdleManager() : AsyncReadManager(NoWorker{}) {}
};
}

TEST_F(AsyncReadManagerTest, CommandStatuses)
{
    const std::string path = MakeFile(1);
    AsyncReadManager manager;
    struct Case
    {
        const char* name;
        std::string path;
        // "past the end" asks for bytes 150 to 249 of a 200-byte file: 50 arrive and the command
        // fails.
        uint64_t offset, size;
        int cancelled;
        int32_t expected;
        const char* log;
    } cases[] = {
        {"whole range", path, 10, 100, 0, kAsyncReadCompleted, nullptr},
        {"empty range", path, 0, 0, 0, kAsyncReadCompleted, nullptr},
        {"past the end", path, 150, 100, 0, kAsyncReadFailed, nullptr},
        {"missing file", PathOf("missing"), 0, 10, 0, kAsyncReadFailed, "Could not open file "},
        {"cancelled", path, 0, 10, 1, kAsyncReadFailed, nullptr},
    };
    for (const Case& c : cases)
    {
        // The fill pattern shows which bytes a read left untouched.
        std::memset(m_Buffer, 0xEE, sizeof(m_Buffer));
        AsyncReadCommand command;
        EXPECT_EQ(command.status.load(), kAsyncReadNotQueued);
        command.fileName = c.path.c_str();
        command.offset = c.offset;
        command.size = c.size;
        command.buffer = m_Buffer;
        command.cancelled = c.cancelled;
        // Must be recording before the request, since the error is logged while the command runs.
        ConsoleRecorder console;
        manager.Request(command);
        manager.WaitForCompletion(command);
        EXPECT_EQ(command.status.load(), c.expected) << c.name;
        if (c.log)
        {
            EXPECT_NE(console.text.find(std::string(c.log) + c.path + " for read"), std::string::npos) << console.text;
        }
        if (c.expected == kAsyncReadCompleted && c.size)
        {
            // File 1 holds (1 + j) & 0xFF at byte j, so a read from offset 10 starts with 11.
            EXPECT_EQ(m_Buffer[0], (1 + c.offset) & 0xFF) << c.name;
        }
        if (c.cancelled)
        {
            EXPECT_EQ(m_Buffer[0], 0xEE) << "a cancelled command leaves its buffer alone";
        }
        if (c.offset == 150) // a short read keeps what it got
        {
            // The last of the 50 bytes is file byte 199, which is 200.
            EXPECT_EQ(m_Buffer[49], (1 + 199) & 0xFF);
        }
    }
}

TEST_F(AsyncReadManagerTest, SyncRequestAndWaitingOnIdleCommands)
{
    const std::string path = MakeFile(2);
    AsyncReadManager manager;
    AsyncReadCommand command;
    manager.WaitForCompletion(command); // never queued: returns at once
    EXPECT_EQ(command.status.load(), kAsyncReadNotQueued);

    command.fileName = path.c_str();
    command.size = 8;
    command.offset = 4;
    command.buffer = m_Buffer;
    command.cancelled = 1; // not consulted by a synchronous read
    manager.SyncRequest(command);
    EXPECT_EQ(command.status.load(), kAsyncReadCompleted);
    // Byte 4 of file 2 is 2 + 4 = 6.
    EXPECT_EQ(m_Buffer[0], 6);
    manager.WaitForCompletion(command); // completed: returns at once

    // 196 + 8 = 204 runs past the 200 bytes, so this read comes up short and fails.
    command.offset = 196;
    manager.SyncRequest(command);
    EXPECT_EQ(command.status.load(), kAsyncReadFailed);
    // A failed command counts as finished, so this wait returns too.
    manager.WaitForCompletion(command);
}

TEST_F(AsyncReadManagerTest, OpenFileCacheIsLeastRecentlyUsed)
{
    // A cached file keeps reading after its name is unlinked; a reopened one cannot.
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i)
        paths.push_back(MakeFile(i));
    AsyncReadManager manager;

    ASSERT_EQ(Read(manager, paths[0]), kAsyncReadCompleted);
    ::unlink(paths[0].c_str());
    // The name is gone, so this read can only succeed through the descriptor that is still open.
    EXPECT_EQ(Read(manager, paths[0]), kAsyncReadCompleted) << "two commands on one file open it once";

    // Files 1 to 9 fill the remaining slots; the cache holds ten.
    for (int i = 1; i < AsyncReadManager::kCachedFileCount; ++i)
        ASSERT_EQ(Read(manager, paths[i]), kAsyncReadCompleted);
    EXPECT_EQ(Read(manager, paths[0]), kAsyncReadCompleted); // file 0 is the most recent again
    for (int i = 1; i < AsyncReadManager::kCachedFileCount; ++i)
        ::unlink(paths[i].c_str());

    // The eleventh file closes the least recently used one: file 1, not file 0.
    ASSERT_EQ(Read(manager, paths[10]), kAsyncReadCompleted);
    // File 0 is also unlinked, so success means that it kept its slot.
    EXPECT_EQ(Read(manager, paths[0]), kAsyncReadCompleted);
    {
        // The failed open had already closed the least recently used file (2) to make room.
        ConsoleRecorder console;
        EXPECT_EQ(Read(manager, paths[1]), kAsyncReadFailed);
    }
    // Still cached: the failed open cost one file its slot, not two. The read also makes file 3
    // recent, which leaves file 4 as the oldest.
    EXPECT_EQ(Read(manager, paths[3]), kAsyncReadCompleted);

    // Recreated, file 1 opens again into the slot its failure left free, closing nothing.
    MakeFile(1);
    EXPECT_EQ(Read(manager, paths[1]), kAsyncReadCompleted);
    // As the oldest entry, file 4 would have been closed if reopening file 1 had needed room.
    EXPECT_EQ(Read(manager, paths[4]), kAsyncReadCompleted);

    manager.CloseCachedFile(core::string(paths[4].c_str()));
    ConsoleRecorder console;
    EXPECT_EQ(Read(manager, paths[4]), kAsyncReadFailed) << "a closed cached file is reopened";
    // File 2 lost its slot to the failed open and its name is unlinked, so it cannot come back.
    EXPECT_EQ(Read(manager, paths[2]), kAsyncReadFailed);
}

TEST_F(AsyncReadManagerTest, WorkerThreadIsNamed)
{
    // Counts the threads of this process by name. Linux keeps 15 characters of a thread name,
    // which is why the last letter is missing here.
    auto count = [] {
        int n = 0;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            n += name == "AsyncReadManage";
        }
        return n;
    };
    // Compared against a baseline, so a worker of another manager in the process does not disturb
    // the result.
    const int before = count();
    {
        AsyncReadManager manager;
        EXPECT_EQ(Read(manager, MakeFile(3)), kAsyncReadCompleted);
        // The read may have run on this thread: wait for the worker to name itself.
        while (count() != before + 1)
            std::this_thread::yield();
    }
    // The manager joined its worker; the kernel drops the thread's entry from /proc a moment
    // after the join returns, so give it a bounded while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // On timeout the loop just ends, and the check below reports the leftover thread.
    while (count() != before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(count(), before);
}

TEST_F(AsyncReadManagerTest, ShutdownFailsPendingCommandsAndWakesTheirWaiters)
{
    // On the heap so that it can be destroyed while another thread is waiting on it.
    IdleManager* manager = new IdleManager;
    AsyncReadCommand commands[3];
    for (AsyncReadCommand& command : commands)
    {
        command.fileName = MakeFile(4).c_str();
        manager->Request(command);
        EXPECT_EQ(command.status.load(), kAsyncReadQueued);
    }
    std::thread waiter([&] { manager->WaitForCompletion(commands[1]); });
    // Waits until the other thread has announced itself, so that the deletion really meets a
    // waiter.
    while (!commands[1].waiting.load())
        std::this_thread::yield();
    delete manager;
    waiter.join();
    // With no worker nothing was read, so the destructor alone must have moved all three from
    // queued to failed.
    for (AsyncReadCommand& command : commands)
        EXPECT_EQ(command.status.load(), kAsyncReadFailed);
}

TEST_F(AsyncReadManagerTest, ManyThreadsQueueAndWait)
{
    const std::string path = MakeFile(5);
    // This test uses the shared instance, which must exist before any thread asks for it.
    CreateAsyncReadManager();
    std::vector<std::thread> threads;
    std::atomic<int> completed{0};
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            unsigned char buffer[8];
            for (int i = 0; i < 100; ++i)
            {
                AsyncReadCommand command;
                command.fileName = path.c_str();
                // Offsets run from 0 to 102, so each eight-byte read stays well inside the file.
                command.offset = (t + i) % 190;
                command.size = sizeof(buffer);
                command.buffer = buffer;
                GetAsyncReadManager().Request(command);
                GetAsyncReadManager().WaitForCompletion(command);
                // Counts a read only if its data is right too: thread 2 in round 10 reads offset
                // 12 and expects 5 + 12 = 17.
                completed += command.status.load() == kAsyncReadCompleted && buffer[0] == ((5 + command.offset) & 0xFF);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Only after the joins, as the threads use the manager up to their last wait.
    DestroyAsyncReadManager();
    // Four threads with 100 reads each.
    EXPECT_EQ(completed.load(), 400);
    EXPECT_EQ(GetAsyncReadManagerPtr(), nullptr);
}

TEST(StreamedResource, Equality)
{
    StreamedResource a;
    a.m_Source = "archive:/CAB-1.resource";
    a.m_Offset = 64;
    a.m_Size = 4096;
    StreamedResource b;
    b.m_Source = a.m_Source;
    b.m_Offset = 64;
    b.m_Size = 4096;
    EXPECT_TRUE(a == b);
    // Size, offset and source are changed one at a time and the first two put back, so each
    // comparison fails because of a single field.
    b.m_Size = 4095;
    EXPECT_FALSE(a == b);
    b.m_Size = 4096;
    b.m_Offset = 0;
    EXPECT_FALSE(a == b);
    b.m_Offset = 64;
    b.m_Source = "other";
    EXPECT_FALSE(a == b);
}
