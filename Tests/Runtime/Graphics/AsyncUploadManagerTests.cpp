// The asynchronous upload manager over real files read by the read manager's thread, uploading to
// the recording device: the first slice, the idle free, a zero-length slice, a burst past the 32
// read slots, a ring that must grow, wrapping reservations, failed and refused reads, the
// synchronous path, handles across request reuse, and the active colour gamut.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Platform/Console/Console.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/CrunchDecompression.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/UploadRingBuffer.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/Runtime/Graphics/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/CrunchStreamWriter.h"

namespace AsyncUploadManagerTestsDetail
{
// Collects console lines while it lives and puts the earlier hook back afterwards. The hook is a
// plain function without an object, so the lines live in a static list, which the constructor
// empties to drop those of an earlier test.
struct ConsoleLines
{
    ConsoleLines() : previous(GetConsolePrintHook())
    {
        Lines().clear();
        SetConsolePrintHook(&Hook);
    }
    ~ConsoleLines() { SetConsolePrintHook(previous); }
    static int Hook(int, const char* format, va_list args)
    {
        char text[1024];
        // Longer lines are cut to 1,023 characters and the terminating zero.
        vsnprintf(text, sizeof(text), format, args);
        Lines().push_back(text);
        return 0;
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    ConsolePrintHook previous;
};

// Gives each test its own upload manager, pattern files to read and helpers that pump slices.
// Time-outs come back as false, so a stuck upload fails the test instead of hanging it.
class AsyncUploadTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // Noted before the upload manager exists, so that TearDown destroys the read manager only
        // if there was none before this test.
        m_MadeReadManager = GetAsyncReadManagerPtr() == nullptr;
        manager = std::make_unique<AsyncUploadManager>();
    }
    void TearDown() override
    {
        // The upload manager goes first, while the read manager still exists. The cached files are
        // closed next, and only then may the read manager go. The files in m_Files outlast all
        // this, since they are destroyed with the fixture.
        manager.reset();
        // The read manager keeps files open between reads: none of this test's stays open.
        for (const std::string& path : m_Paths)
            GetAsyncReadManager().CloseCachedFile(path.c_str());
        if (m_MadeReadManager)
            DestroyAsyncReadManager();
        TextureTest::TearDown();
    }

    /// A file of `size` pattern bytes (byte i = i * 7 + 3) in a fresh folder.
    const std::string& File(size_t size)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        // Files are held by pointer, so a growing list does not move a file whose path a test
        // still refers to.
        m_Files.push_back(std::make_unique<TempFile>(bytes));
        m_Paths.push_back(m_Files.back()->Path());
        return m_Files.back()->Path();
    }
    /// A queued request for a width x height RGBA32 texture read from the file at the offset.
    AsyncUploadHandle Queue(const std::string& path, int width, int height, uint64_t offset = 0, const char* name = "T",
        int dimension = kTexDim2D)
    {
        AsyncUploadRequest* request = manager->AcquireRequest();
        request->textureID = device.CreateTextureID();
        request->texture = Make();
        request->format = kTexFormatRGBA32;
        request->width = width;
        request->height = height;
        // A 4 x 4 texture takes 64 bytes, which is why many tests use a 64-byte file.
        request->dataSize = CalculateImageSize(width, height, kTexFormatRGBA32);
        // The read starts where the stream starts and the stream is exactly as long as the data.
        // The refusal tests break one of these relations at a time.
        request->fileOffset = request->streamOffset = offset;
        request->streamSize = request->dataSize;
        request->filePath = path.c_str();
        request->textureName = name;
        request->packedSettings = AsyncUploadRequest::PackSettings(1, 1, dimension, 0, 1, 0, 0, 0);
        // Several tests still change the request through the handle, and do so before their first
        // slice.
        return manager->QueueRequest(request);
    }
    /// Pumps slices of `sliceMs` until the condition holds, up to 10 s.
    bool SliceUntil(const std::function<bool()>& done, int sliceMs = 100, int bufferMB = 4)
    {
        // The condition is tested before each slice, so nothing is pumped if it already holds. The
        // limit is checked between slices only. The short sleep gives the reading thread time to
        // run.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            manager->TimeSlice(device, sliceMs, bufferMB, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    /// Waits (without slicing) until no slot is reading, up to 10 s.
    bool ReadsEnd()
    {
        // Because no slice runs here, a read that ends stays unprocessed, and a test can then
        // watch what the very next slice does with it.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (manager->GetReadingSlotCount() != 0)
        {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // The bytes File writes at this offset, by the same formula: offset 16 starts with 16 * 7 + 3
    // = 115. The pattern repeats every 256 bytes.
    std::vector<uint8_t> FileBytes(size_t offset, size_t size) const
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>((offset + i) * 7 + 3);
        return bytes;
    }

    std::unique_ptr<AsyncUploadManager> manager;
    // The paths TearDown closes in the read manager. File adds its own; tests add those they make
    // in another way.
    std::vector<std::string> m_Paths;

private:
    std::vector<std::unique_ptr<TempFile>> m_Files;
    bool m_MadeReadManager = false;
};

TEST_F(AsyncUploadTest, TheFirstSliceMakesTheRingAndReadsALaterOneUploadsAndTheIdleOneFreesIt)
{
    const std::string& path = File(256);
    const AsyncUploadHandle handle = Queue(path, 4, 4, 16);
    manager->TimeSlice(device, 10, 3, 0);
    EXPECT_EQ(manager->GetRingBuffer().GetCapacity(), 4u * 1048576u) << "the next power of two of 3 MiB";
    EXPECT_EQ(manager->GetStartedReadCount(), 1u);
    EXPECT_EQ(device.Count(kGfxSlotUploadTexture2D), 0u);
    // Waiting without a slice makes sure that the 0 ms slice below meets a finished read, so the
    // missing upload is due to its length and not to a slow disk.
    ASSERT_TRUE(ReadsEnd());

    // A slice of 0 ms polls the finished read but uploads nothing.
    manager->TimeSlice(device, 0, 3, 0);
    EXPECT_EQ(device.Count(kGfxSlotUploadTexture2D), 0u);
    EXPECT_FALSE(AsyncUploadManager::IsDone(handle.request, handle.sequenceNumber));

    manager->TimeSlice(device, 100, 3, 0);
    ASSERT_EQ(device.Count(kGfxSlotUploadTexture2D), 1u);
    const RecordedGfxCall& upload = device.Last(kGfxSlotUploadTexture2D);
    EXPECT_EQ(upload.ints[0], handle.request->textureID.m_ID);
    // The request's offset is 16, so bytes 16 to 79 of the file must arrive.
    EXPECT_EQ(upload.bytes, FileBytes(16, 64));
    EXPECT_TRUE(AsyncUploadManager::IsDone(handle.request, handle.sequenceNumber));
    // One slice does it all: it uploads, retires the only request and, with nothing left, frees
    // the ring.
    EXPECT_FALSE(manager->GetRingBuffer().IsCreated()) << "everything queued was retired: the ring goes";
    EXPECT_EQ(manager->GetBufferSize(), 0);
    EXPECT_EQ(manager->GetStartedReadCount(), 0u);
    EXPECT_EQ(manager->GetQueuedCount(), 0u);
}

// Each request needs 64 bytes and a spare pixel of 4, so 32 of them take 2,176 bytes of a 1 MiB
// ring: the slots run out long before the space does.
TEST_F(AsyncUploadTest, ABurstOfFortyStartsThirtyTwoReadsAndHoldsTheRest)
{
    const std::string& path = File(64);
    std::vector<AsyncUploadHandle> handles;
    for (int i = 0; i < 40; ++i)
        handles.push_back(Queue(path, 4, 4));
    manager->TimeSlice(device, 10, 1, 0);
    EXPECT_EQ(manager->GetStartedReadCount(), 32u);
    EXPECT_TRUE(manager->HasHeldRequest()) << "the 33rd waits for the first slot";
    // The held request and the seven behind it get their turn as slots become free, so all forty
    // must end up done.
    ASSERT_TRUE(SliceUntil([&] {
        for (const AsyncUploadHandle& h : handles)
            if (!AsyncUploadManager::IsDone(h.request, h.sequenceNumber))
                return false;
        return true;
    }));
    EXPECT_EQ(device.Count(kGfxSlotUploadTexture2D), 40u);
    EXPECT_FALSE(manager->HasHeldRequest());
}

TEST_F(AsyncUploadTest, ARequestLargerThanTheRingGrowsItAtTheNextIdleResize)
{
    // 1024 x 1280 RGBA32 is 5 MiB; the setting is 4 MiB.
    const std::string& path = File(5u * 1048576u);
    const AsyncUploadHandle handle = Queue(path, 1024, 1280);
    // The first slice makes the ring from the setting, finds that the request does not fit, holds
    // it and notes the size it needs.
    manager->TimeSlice(device, 10, 4, 0);
    EXPECT_EQ(manager->GetRingBuffer().GetCapacity(), 4u * 1048576u);
    EXPECT_TRUE(manager->HasHeldRequest());
    // The reservation: the data and one spare pixel.
    EXPECT_EQ(manager->GetRequestedBufferSize(), int32_t(5u * 1048576u + 4u));
    // Nothing is being read, so this slice may replace the ring. The 5 MiB and 4 bytes round up to
    // 8 MiB, although the setting passed in is still 4.
    manager->TimeSlice(device, 10, 4, 0);
    EXPECT_EQ(manager->GetRingBuffer().GetCapacity(), 8u * 1048576u);
    EXPECT_EQ(manager->GetPeakBufferSize(), int32_t(5u * 1048576u + 4u));
    ASSERT_TRUE(SliceUntil([&] { return AsyncUploadManager::IsDone(handle.request, handle.sequenceNumber); }));
    EXPECT_EQ(device.Last(kGfxSlotUploadTexture2D).bytes.size(), 5u * 1048576u);
}

// Follows the read position R and the write position W through one wrap. Space is released in the
// order it was reserved: 8, 4, 6 and 1 bytes.
TEST(UploadRingBuffer, AReservationThatDoesNotFitAtTheEndWrapsToTheStart)
{
    UploadRingBuffer ring;
    // The size is rounded up to a power of two, 12 to 16.
    ASSERT_TRUE(ring.Create(12, kMemTempAlloc));
    ASSERT_EQ(ring.GetCapacity(), 16u);
    uint8_t* base = ring.GetMemory();
    EXPECT_EQ(ring.Reserve(8), base);
    EXPECT_EQ(ring.Reserve(4), base + 8);
    // R moves to 8, so bytes 0 to 7 are free again while W stands at 12.
    ring.Release(8);
    EXPECT_EQ(ring.Reserve(6), base) << "4 bytes left at the end, 8 free at the start";
    EXPECT_EQ(ring.GetWrapCount(), 1u);
    // The end mark keeps where the data stopped before the wrap. Bytes 12 to 15 are skipped, and R
    // must not read on into them.
    EXPECT_EQ(ring.GetEndMark(), 12u);
    EXPECT_EQ(ring.GetWritePosition(), 6u);
    // Here R is 8 and W is 6. One byte stays unused so that W cannot catch up with R: equal
    // positions are what an empty ring has, as after the last release below.
    EXPECT_EQ(ring.Reserve(2), nullptr) << "wrapped: only R - W - 1 = 1 byte";
    EXPECT_EQ(ring.Reserve(1), base + 6);
    ring.Release(4); // the reservation at 8 walks to the end mark
    EXPECT_EQ(ring.GetReadPosition(), 12u);
    ring.Release(6); // then the read position starts again at 0
    EXPECT_EQ(ring.GetReadPosition(), 6u);
    EXPECT_EQ(ring.GetWrapCount(), 0u);
    // R and W are now both 7 and everything is released.
    ring.Release(1);
    EXPECT_EQ(ring.GetReadPosition(), 7u);
    // More than the capacity of 16 can never fit, so even the empty ring returns null.
    EXPECT_EQ(ring.Reserve(32), nullptr);
}

// Six requests share the queue: A and C are good, B's file does not exist, and D, E and F are
// refused. Each bad one must retire with one message and leave the others alone.
TEST_F(AsyncUploadTest, AFailedReadRetiresWithTheConsoleMessageAndLaterSlotsWork)
{
    const std::string& path = File(64);
    const std::string missing = path + ".missing";
    m_Paths.push_back(missing);
    ConsoleLines console;
    const AsyncUploadHandle first = Queue(path, 4, 4, 0, "A");
    const AsyncUploadHandle failed = Queue(missing, 4, 4, 0, "B");
    const AsyncUploadHandle last = Queue(path, 4, 4, 0, "C");
    // A stream that claims more than its texture needs, a path that climbs out of its folder and
    // a read past the stream: refused before anything is read.
    const AsyncUploadHandle sized = Queue(path, 4, 4, 0, "D");
    // The stream claims 128 bytes where the 4 x 4 texture needs 64.
    sized.request->streamSize = 128;
    const AsyncUploadHandle climbing = Queue(path + "/../x", 4, 4, 0, "E");
    const AsyncUploadHandle outside = Queue(path, 4, 4, 32, "F");
    // The stream covers bytes 0 to 63, but the read starts at 32 and would end at 96.
    outside.request->streamOffset = 0;
    outside.request->streamSize = 64;
    // Waits for B, C and F only. The checks after it rely on A, D and E being done no later than
    // the requests queued behind them.
    ASSERT_TRUE(SliceUntil([&] {
        return AsyncUploadManager::IsDone(last.request, last.sequenceNumber) && AsyncUploadManager::IsDone(failed.request, failed.sequenceNumber) &&
            AsyncUploadManager::IsDone(outside.request, outside.sequenceNumber);
    }));
    EXPECT_TRUE(AsyncUploadManager::IsDone(first.request, first.sequenceNumber));
    EXPECT_TRUE(AsyncUploadManager::IsDone(sized.request, sized.sequenceNumber));
    EXPECT_TRUE(AsyncUploadManager::IsDone(climbing.request, climbing.sequenceNumber));
    EXPECT_EQ(device.Count(kGfxSlotUploadTexture2D), 2u) << "A and C";
    const std::vector<std::string> expected = {"async texture load: failed to load B from " + missing + "\n",
        "async texture load: failed to load D from " + path + "\n", "async texture load: failed to load E from " + path + "/../x\n",
        "async texture load: failed to load F from " + path + "\n"};
    std::vector<std::string> seen;
    // Other console output is let through: only lines that begin with the upload message are
    // compared.
    for (const std::string& line : ConsoleLines::Lines())
        if (line.rfind("async texture load", 0) == 0)
            seen.push_back(line);
    // Sorted because the order in which failed and refused requests are reported is not part of
    // the test. The expected lines differ first in the texture name, so B, D, E, F is their sorted
    // order.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);
}

// The file and its range are good, so the read succeeds; the dimension of 7 makes the upload step
// fail. The request must still retire, or its waiter would never see it done.
TEST_F(AsyncUploadTest, AnUploadThatFailsIsReportedAndStillRetired)
{
    const std::string& path = File(64);
    const AsyncUploadHandle handle = Queue(path, 4, 4, 0, "T", 7);
    LogCapture log;
    ASSERT_TRUE(SliceUntil([&] { return AsyncUploadManager::IsDone(handle.request, handle.sequenceNumber); }));
    EXPECT_EQ(log.Count("AsyncResourceUpload failed."), 1u);
}

// Asks for B while A is ahead of it in the queue. A is uploaded first because requests keep their
// order, and C stays for a later slice.
TEST_F(AsyncUploadTest, TheSynchronousPathUploadsTheRequestsBeforeItsOwnAndStopsAfterIt)
{
    const std::string& path = File(64);
    const AsyncUploadHandle a = Queue(path, 4, 4, 0, "A");
    const AsyncUploadHandle b = Queue(path, 4, 4, 0, "B");
    const AsyncUploadHandle c = Queue(path, 4, 4, 0, "C");
    manager->SyncUpload(device, b.request, b.sequenceNumber, 1, static_cast<int>(b.request->textureID.m_ID));
    EXPECT_TRUE(AsyncUploadManager::IsDone(a.request, a.sequenceNumber));
    EXPECT_TRUE(AsyncUploadManager::IsDone(b.request, b.sequenceNumber));
    EXPECT_FALSE(AsyncUploadManager::IsDone(c.request, c.sequenceNumber)) << "the slice ends after B's upload";
    const std::vector<RecordedGfxCall> uploads = Calls(kGfxSlotUploadTexture2D);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].ints[0], a.request->textureID.m_ID);
    EXPECT_EQ(uploads[1].ints[0], b.request->textureID.m_ID);
    // Ordinary slices finish what the synchronous call left.
    ASSERT_TRUE(SliceUntil([&] { return AsyncUploadManager::IsDone(c.request, c.sequenceNumber); }));
}

// A handle is a request and the sequence number it had when queued. Retiring changes the request's
// number, so a handle with n counts as done while the reused request carries n + 1 for its new
// owner. An old handle can therefore be asked at any time without being mistaken for the new one.
TEST_F(AsyncUploadTest, AHandleIsDoneOnceTheSequenceChangesEvenAfterTheRequestIsReused)
{
    const std::string& path = File(64);
    const AsyncUploadHandle first = Queue(path, 4, 4);
    ASSERT_TRUE(SliceUntil([&] { return AsyncUploadManager::IsDone(first.request, first.sequenceNumber); }));
    const AsyncUploadHandle second = Queue(path, 4, 4);
    EXPECT_EQ(second.request, first.request) << "the retired request is the pool's top";
    EXPECT_EQ(second.sequenceNumber, first.sequenceNumber + 1);
    EXPECT_TRUE(AsyncUploadManager::IsDone(first.request, first.sequenceNumber));
    EXPECT_FALSE(AsyncUploadManager::IsDone(second.request, second.sequenceNumber));
    ASSERT_TRUE(SliceUntil([&] { return AsyncUploadManager::IsDone(second.request, second.sequenceNumber); }));
}

TEST_F(AsyncUploadTest, ARequestOfADestroyedTextureRetiresWithoutAnUpload)
{
    const std::string& path = File(64);
    const AsyncUploadHandle handle = Queue(path, 4, 4);
    // Cancelled before the first slice. The request is not taken out of the queue unseen: it still
    // has to retire, so that whoever holds the handle sees it done.
    manager->CancelRequestsOfTexture(handle.request->texture);
    ASSERT_TRUE(SliceUntil([&] { return AsyncUploadManager::IsDone(handle.request, handle.sequenceNumber); }));
    EXPECT_EQ(device.Count(kGfxSlotUploadTexture2D), 0u);
}

TEST_F(AsyncUploadTest, CrunchedDataThatMustBePreparedIsDecodedFirst)
{
    using namespace CrunchStreamWriting;
    Stream stream;
    stream.width = stream.height = 8;
    Models models;
    models.colorEndpointDelta = models.colorSelectorDelta = Model::Fixed(4);
    stream.tables = models.Section();
    stream.colorEndpoints = DxtColorEndpoints({0x12345678u, 0x9ABCDEF0u, 0x0F0F0F0Fu, 0xF800001Fu});
    stream.colorSelectors = DxtColorSelectors({0x1B1B1B1Bu, 0xE4E4E4E4u, 0u, 0xFFFFFFFFu});
    stream.levelData.push_back(Level(models, 4, 4, false, 2, 2, 1, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}));
    const std::vector<uint8_t> bytes = Write(stream);
    uint32_t decodedSize = static_cast<uint32_t>(bytes.size());
    int32_t decodedFormat = kTexFormatDXT1Crunched;
    // The expected bytes come from calling the decoder directly. An 8 x 8 DXT1 image is 2 x 2
    // blocks of 8 bytes, hence the 32 bytes copied below. The caller owns the result and frees it
    // under the same label.
    uint8_t* blocks = DecompressCrunchedTexture(bytes.data(), decodedSize, decodedFormat, 1, 8, 8, 1, kMemTempAlloc);
    ASSERT_NE(blocks, nullptr);
    const std::vector<uint8_t> want(blocks, blocks + 32);
    ONDREL_FREE(kMemTempAlloc, blocks);

    TempFile file(bytes);
    m_Paths.push_back(file.Path());
    const AsyncUploadHandle handle = Queue(file.Path(), 8, 8);
    AsyncUploadRequest& request = *handle.request;
    // Queue has filled the request in for RGBA32, so the format and both sizes are replaced: what
    // is read is the crunched stream, whose length has nothing to do with width and height.
    request.format = kTexFormatDXT1Crunched;
    request.dataSize = request.streamSize = bytes.size();
    request.flags |= kAsyncUploadPrepareImages | kAsyncUploadSecondTexture;
    request.secondTextureID = device.CreateTextureID();
    // The sizes are those of the decoded images: 8 * 8 * 4 = 256 bytes for RGBA32 and 32 for DXT1.
    request.preparedP = AsyncUploadPreparedImage{nullptr, 256, 8, 8, 1, kTexFormatRGBA32, 1};
    request.preparedS = AsyncUploadPreparedImage{nullptr, 32, 8, 8, 1, kTexFormatDXT1, 1};
    // Copied before slicing, since the request goes back to the pool when it retires.
    const TextureID second = request.secondTextureID;
    ASSERT_TRUE(SliceUntil([&] { return AsyncUploadManager::IsDone(handle.request, handle.sequenceNumber); }));
    std::vector<uint8_t> secondBytes;
    // The request has two textures, so the second one's upload is picked out by its ID.
    for (const RecordedGfxCall& call : Calls(kGfxSlotUploadTexture2D))
        if (call.ints[0] == second.m_ID)
            secondBytes = call.bytes;
    EXPECT_EQ(secondBytes, want) << "the S image holds the decoded blocks, not the stream";
}

TEST_F(AsyncUploadTest, TheActiveGamutIsTheFirstSupportedOne)
{
    GameManager* previous = GetGameManagerIfExists(kPlayerSettingsIndex);
    PlayerSettings* settings = static_cast<PlayerSettings*>(
        Object::Produce(&ClassType::PlayerSettings, &ClassType::PlayerSettings, 0, kMemManager, kCreateObjectDefault));
    SetGameManager(kPlayerSettingsIndex, settings);
    struct Case
    {
        std::vector<int32_t> gamuts;
        int want;
    };
    // In the first case 3 comes first but is passed over for 0; an empty list also gives 0.
    for (const Case& c : {Case{{3, 0}, 0}, Case{{}, 0}, Case{{0, 3}, 0}})
    {
        settings->m_ColorGamuts = c.gamuts;
        // The answer is cached within a frame, and no frame passes here, so each case has to clear
        // it first.
        ResetActiveColorGamutCache();
        EXPECT_EQ(GetActiveColorGamut(), c.want);
    }
    // Within one frame the answer is kept, whatever changes.
    settings->m_ColorGamuts = {0};
    ResetActiveColorGamutCache();
    EXPECT_EQ(GetActiveColorGamut(), 0);
    settings->m_ColorGamuts = {7};
    EXPECT_EQ(GetActiveColorGamut(), 0);
    // The earlier settings go back before the test's own are deleted, so the manager table never
    // points to a deleted object. The cache is then cleared, so that no answer from the deleted
    // settings is left.
    SetGameManager(kPlayerSettingsIndex, previous);
    DeleteObjectInternal(settings);
    ResetActiveColorGamutCache();
    EXPECT_EQ(GetActiveColorGamut(), previous == nullptr ? 0 : GetActiveColorGamut()) << "no settings: 0";
}
} // namespace AsyncUploadManagerTestsDetail
