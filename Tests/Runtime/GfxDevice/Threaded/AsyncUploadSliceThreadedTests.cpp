// Streamed texture uploads served by the upload manager through the threaded device (threading
// mode 2): the read manager's thread fills the staging ring while slices run through the client
// and upload on the real device; every texture arrives with its bytes and the manager ends idle.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/GfxDevice/Threaded/ThreadedDeviceTest.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
TEST_F(ThreadedDeviceTest, StreamedUploadsRunInSlicesThroughTheThreadedClient)
{
    GfxDevice* device = Create(2, kGfxRendererOpenGLES3x);
    ASSERT_NE(device, nullptr);
    const bool madeReadManager = GetAsyncReadManagerPtr() == nullptr;
    constexpr int kCount = 8;
    constexpr size_t kBytes = 16 * 16 * 4;
    std::vector<uint8_t> bytes(kBytes * kCount);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + 1);
    TempFile file(bytes);
    AsyncUploadManager& manager = GetAsyncUploadManager();
    std::vector<AsyncUploadHandle> handles;
    std::vector<uint32_t> ids;
    for (int i = 0; i < kCount; ++i)
    {
        AsyncUploadRequest* request = manager.AcquireRequest();
        request->textureID = device->CreateTextureID();
        ids.push_back(request->textureID.m_ID);
        request->format = kTexFormatRGBA32;
        request->width = request->height = 16;
        request->dataSize = request->streamSize = kBytes;
        request->fileOffset = request->streamOffset = kBytes * i;
        request->filePath = file.Path().c_str();
        request->packedSettings = AsyncUploadRequest::PackSettings(1, 1, 2, 0, 1, 0, 0, 0);
        handles.push_back(manager.QueueRequest(request));
    }
    auto allDone = [&] {
        for (const AsyncUploadHandle& h : handles)
            if (!AsyncUploadManager::IsDone(h.request, h.sequenceNumber))
                return false;
        return true;
    };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!allDone() && std::chrono::steady_clock::now() < limit)
    {
        device->AsyncResourceUpload(50, 1, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_TRUE(allDone());
    device->AsyncResourceUpload(0, 1, 0); // the idle slice frees the ring
    EXPECT_FALSE(manager.GetRingBuffer().IsCreated());

    std::vector<std::vector<uint8_t>> uploaded(kCount);
    for (const RecordedGfxCall& call : SettledCalls())
        if (call.slot == kGfxSlotUploadTexture2D)
            for (int i = 0; i < kCount; ++i)
                if (call.ints[0] == ids[i])
                    uploaded[i] = call.bytes;
    // No file of this test stays open in the read manager.
    GetAsyncReadManager().CloseCachedFile(file.Path().c_str());
    if (madeReadManager)
        DestroyAsyncReadManager();
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(uploaded[i], std::vector<uint8_t>(bytes.begin() + kBytes * i, bytes.begin() + kBytes * (i + 1))) << "texture " << i;
}
} // namespace
