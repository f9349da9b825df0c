// The file-region provider and the answers to the media framework's loading requests under the
// private scheme: region sizes and reads at the end, refused regions, chunking and the per-request
// limit, the scheme's letter case, the content information, and buffers going back to the pool.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "Modules/Audio/Public/video/VideoDataProvider.h"
#include "Modules/Audio/Public/video/VideoReadBufferPool.h"
#include "Platform/AVFoundation/AVAssetResourceLoader.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Support/ScriptingTestHarness.h"
#include "Tests/Support/VideoTestClips.h"

namespace
{
// Writes a file of 1000 patterned bytes, opens regions of it through VideoDataFileProvider and
// compares what comes back with the same slice of m_Bytes. The loading tests build a request with
// Request(), hand it to AnswerVideoLoadingRequest together with the provider and the fixture's
// lock, and then read the outcome off the request itself: its responses, current offset, content
// information and finished state. Offsets given to the provider and to requests count from the
// start of the region, not of the file. TearDown empties the buffer pool, which outlives a single
// test.
class VideoDataProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only a file system created here is destroyed in TearDown; one that already existed stays
        // in place for its owner.
        m_OwnsFileSystem = GetFileSystemPtr() == nullptr;
        if (m_OwnsFileSystem)
            CreateFileSystem();
        std::string bytes(1000, '\0');
        // Seven is odd, so the pattern repeats only after 256 bytes, and a read that starts off by
        // less than that gives different data.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7);
        m_Bytes = bytes;
        // The process id keeps test processes running side by side from writing to the same file.
        m_Path = WriteVideoTestFile("provider-" + std::to_string(::getpid()) + ".bin", bytes);
    }
    void TearDown() override
    {
        VideoReadBufferPool::FreeAll();
        if (m_OwnsFileSystem)
            DestroyFileSystem();
    }
    static NSRef<AVAssetResourceLoadingRequest> Request(const std::string& url, bool information, int64_t offset, int64_t length)
    {
        return MakeNSRef<AVAssetResourceLoadingRequest>(NSURL::URLWithString(url), information, offset, length);
    }

    bool m_OwnsFileSystem = false;
    std::string m_Bytes;
    std::string m_Path;
    SimpleLock m_Lock;
};
} // namespace

TEST_F(VideoDataProviderTest, ARegionReadsRelativeToItsStartAndStopsAtItsEnd)
{
    VideoDataFileProvider provider;
    EXPECT_EQ(provider.ReadAt(0, 10, nullptr), 0u) << "no file yet";
    EXPECT_FALSE(provider.Seek(0));
    // A size of 0 means up to the end of the file: 1000 - 100 = 900 bytes.
    ASSERT_TRUE(provider.Init(m_Path.c_str(), 100, 0));
    EXPECT_EQ(provider.GetSize(), 900u);
    EXPECT_EQ(provider.GetPosition(), 0u);
    char buffer[100] = {};
    // Starts at 890 in the region, which is byte 990 of the file, so only 10 of the 100 bytes
    // asked for exist. ReadAt also moves the position, here to 900.
    EXPECT_EQ(provider.ReadAt(provider.GetSize() - 10, 100, buffer), 10u);
    EXPECT_EQ(std::string(buffer, 10), m_Bytes.substr(990, 10));
    EXPECT_EQ(provider.GetPosition(), 900u);
    EXPECT_EQ(provider.ReadAt(900, 1, buffer), 0u);
    ASSERT_TRUE(provider.Seek(5));
    EXPECT_EQ(provider.Read(4, buffer), 4u);
    // Position 5 of the region is byte 100 + 5 of the file.
    EXPECT_EQ(std::string(buffer, 4), m_Bytes.substr(105, 4));
    EXPECT_EQ(provider.GetPosition(), 9u);

    // Regions that do not lie inside the file, and files that cannot be opened, are refused.
    ScriptingTestHarness::LogEntryCapture log;
    // In order: a start past the end, a region one byte too long (100 + 901 = 1001), a sum that
    // wraps around to 3 and would pass a plain offset + size check, and a huge size that does not
    // wrap.
    for (const auto& [offset, size] : {std::pair<uint64_t, uint64_t>{1001, 0}, {100, 901}, {UINT64_MAX - 4, 8}, {0, UINT64_MAX}})
    {
        VideoDataFileProvider refused;
        EXPECT_FALSE(refused.Init(m_Path.c_str(), offset, size)) << offset << " " << size;
        EXPECT_EQ(refused.GetSize(), 0u);
    }
    EXPECT_EQ(log.Count("lies outside the file"), 4u);
    VideoDataFileProvider missing;
    EXPECT_FALSE(missing.Init((m_Path + ".missing").c_str(), 0, 0));
    EXPECT_FALSE(missing.Init("", 0, 0));
}

TEST_F(VideoDataProviderTest, RequestsAreAnsweredInChunksUpToTheLimitAndOnlyForTheExactScheme)
{
    const std::string big = VideoTestClipFolder() + "/big-" + std::to_string(::getpid()) + ".bin";
    // Growing the empty file with truncate gives 24 MiB that read as zeros, without writing them.
    ASSERT_EQ(::truncate(WriteVideoTestFile("big-" + std::to_string(::getpid()) + ".bin", "").c_str(), 24 << 20), 0);
    VideoDataFileProvider provider;
    ASSERT_TRUE(provider.Init(big.c_str(), 0, 0));

    NSRef<AVAssetResourceLoadingRequest> request = Request("ondrelvideo:///clips/big.bin", false, 0, 20 << 20);
    EXPECT_TRUE(AnswerVideoLoadingRequest(request.Get(), provider, m_Lock, 0));
    // Two chunks of 4 MiB are the limit when no chunk size is given, so the request finishes with
    // 12 of its 20 MiB undelivered.
    ASSERT_EQ(request->ResponseCount(), 2u);
    EXPECT_EQ(request->Responses()[0]->Length(), 4u << 20);
    EXPECT_EQ(request->Responses()[1]->Length(), 4u << 20);
    EXPECT_EQ(request->DataRequest()->CurrentOffset(), 8 << 20);
    EXPECT_TRUE(request->IsFinished());
    // With a known chunk size the limit is eight chunks.
    request = Request("ondrelvideo:///clips/big.bin", false, 100, 3 << 20);
    EXPECT_TRUE(AnswerVideoLoadingRequest(request.Get(), provider, m_Lock, 262144));
    EXPECT_EQ(request->ResponseCount(), 8u);
    // Eight chunks of 256 KiB make 2 MiB, short of the 3 MiB asked for; the offset also keeps the
    // request's start of 100.
    EXPECT_EQ(request->DataRequest()->CurrentOffset(), 100 + (2 << 20));
    // The data objects give their buffers back to the pool once the framework lets go of them.
    const int pooled = VideoReadBufferPool::PooledCount();
    // The first request was let go when the variable was assigned anew, so the eight buffers
    // counted next belong to the second alone.
    request.Reset();
    EXPECT_EQ(VideoReadBufferPool::PooledCount(), pooled + 8);

    // The first two differ from the accepted scheme only in case, and the last merely begins with
    // it, which a prefix comparison would let through.
    for (const char* declined : {"OndrelVideo:///clips/big.bin", "ONDRELVIDEO:///clips/big.bin", "file:///clips/big.bin", "ondrelvideos:///x"})
    {
        NSRef<AVAssetResourceLoadingRequest> other = Request(declined, true, 0, 10);
        EXPECT_FALSE(AnswerVideoLoadingRequest(other.Get(), provider, m_Lock, 0)) << declined;
        EXPECT_EQ(other->ResponseCount(), 0u) << declined;
        EXPECT_TRUE(other->ContentInformationRequest()->contentType.empty()) << declined;
    }
}

TEST_F(VideoDataProviderTest, ContentInformationNamesMPEG4TheRegionSizeAndByteRanges)
{
    VideoDataFileProvider provider;
    ASSERT_TRUE(provider.Init(m_Path.c_str(), 100, 500));
    NSRef<AVAssetResourceLoadingRequest> request = Request("ondrelvideo:///clip", true, 0, 0);
    EXPECT_TRUE(AnswerVideoLoadingRequest(request.Get(), provider, m_Lock, 0));
    EXPECT_EQ(request->ContentInformationRequest()->contentType, "public.mpeg-4");
    // The length is that of the region, not the 1000 bytes of the file.
    EXPECT_EQ(request->ContentInformationRequest()->contentLength, 500);
    EXPECT_TRUE(request->ContentInformationRequest()->byteRangeAccessSupported);
    EXPECT_FALSE(request->IsFinished()) << "a request for the information alone is not finished";

    // Bytes and a read that delivers nothing (past the region) after the bytes sent so far.
    request = Request("ondrelvideo:///clip", false, 490, 10);
    EXPECT_TRUE(AnswerVideoLoadingRequest(request.Get(), provider, m_Lock, 0));
    EXPECT_EQ(request->ReceivedBytes(), m_Bytes.substr(590, 10));
    // Asks for 495 to 505 in a region of 500: five bytes arrive, the next read gives none, and the
    // request is left unfinished. The file itself goes on past that point, so it is the region
    // that ends the read.
    request = Request("ondrelvideo:///clip", false, 495, 10);
    EXPECT_FALSE(AnswerVideoLoadingRequest(request.Get(), provider, m_Lock, 0));
    EXPECT_EQ(request->ReceivedBytes(), m_Bytes.substr(595, 5));
    EXPECT_FALSE(request->IsFinished());
}
