#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ComputeSkinPoseBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/Graphics/Mesh/SkinningData.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// The skinning compute shader as a recording: one line per call.
class RecordingComputeShader final : public ComputeShader
{
public:
    int SetValueParam(int kernel, FastPropertyName name, int byteCount, const void* data) override
    {
        // Only 4-byte values are decoded; a parameter of another size is logged as 0.
        int32_t value = 0;
        if (byteCount == 4)
            std::memcpy(&value, data, 4);
        calls.push_back("value " + std::to_string(kernel) + " " + name.GetName() + " " + std::to_string(value));
        return 1;
    }
    int SetBufferParam(int kernel, FastPropertyName name, GfxBuffer* buffer) override
    {
        calls.push_back("buffer " + std::to_string(kernel) + " " + name.GetName());
        // The text line names the parameter but not the buffer, so the pointers are kept in a list
        // of their own, in binding order.
        buffers.push_back(buffer);
        return 1;
    }
    int Dispatch(int kernel, uint32_t x, uint32_t y, uint32_t z) override
    {
        calls.push_back("dispatch " + std::to_string(kernel) + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
        return 1;
    }
    std::vector<std::string> calls;
    std::vector<GfxBuffer*> buffers;
};

// Records the compute-buffer uploads and the compute-buffer ids it hands out.
class SkinningSpyDevice final : public RecordingGfxDevice
{
public:
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override
    {
        // Reads the first float at once, because the source may be released after the upload. The
        // data must therefore be non-null and hold at least 4 bytes.
        uploads.push_back({buffer, size, offset, *static_cast<const float*>(data)});
    }
    ComputeBufferID CreateComputeBufferID() override
    {
        ++idsHandedOut;
        // The counter is raised first, so the first id is 7001.
        return 7000 + idsHandedOut;
    }
    struct Upload
    {
        GfxBuffer* buffer;
        size_t size;
        size_t offset;
        float firstValue;
    };
    std::vector<Upload> uploads;
    int idsHandedOut = 0;
};

class ComputeSkinningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::RunInitializations(); // the property names
        // Clears any registered shader, so that a test begins without one and registers its own
        // when it needs it.
        RegisterBuiltinComputeShader("internalskinning.compute", nullptr);
        m_PreviousMain = SetGfxDevice(&device);
        m_PreviousReal = GetUncheckedBackendGfxDevice();
        SetRealGfxDevice(&real);
    }
    void TearDown() override
    {
        // The shader and both devices are members of the fixture, so the global pointers to them
        // have to be replaced before the fixture is destroyed.
        RegisterBuiltinComputeShader("internalskinning.compute", nullptr);
        SetGfxDevice(m_PreviousMain);
        SetRealGfxDevice(m_PreviousReal);
    }
    // Skinning data of `bones` matrices whose first element is the bone's index.
    static SkinningData* MakeBones(int bones)
    {
        SkinningData* data = SkinningData::Create(bones, 0);
        for (int i = 0; i < bones; ++i)
        {
            data->skinMatrices[i].SetIdentity();
            // Counted from one: bone 0 carries 1.0, which differs from the 42.0 a job writes
            // later.
            data->skinMatrices[i][0] = static_cast<float>(i + 1);
        }
        return data;
    }

    SkinningSpyDevice device;
    SkinningSpyDevice real;
    RecordingComputeShader shader;
    GfxDevice* m_PreviousMain = nullptr;
    GfxDevice* m_PreviousReal = nullptr;
};

TEST_F(ComputeSkinningTest, KernelGroupsAndBindingsFollowTheVertexFormat)
{
    // Made-up addresses that serve as identities. The recording shader stores and compares them
    // but never reads through them.
    GfxBuffer* const source = reinterpret_cast<GfxBuffer*>(0x10);
    GfxBuffer* const skin = reinterpret_cast<GfxBuffer*>(0x20);
    GfxBuffer* const poses = reinterpret_cast<GfxBuffer*>(0x30);
    GfxBuffer* const output = reinterpret_cast<GfxBuffer*>(0x40);

    // Without the shader nothing is dispatched, and the next call looks again.
    device.SkinOnGPUCompute(source, skin, poses, output, 64, 2, 0x83);
    RegisterBuiltinComputeShader("internalskinning.compute", &shader);

    struct Case
    {
        uint32_t vertices, bones, channels;
        int kernel; // -1: not skinned
        uint32_t groups;
    };
    // The rows fit kernel = base + 1 for normals (0x02) + 2 for tangents (0x80), with base 0, 4 or
    // 8 for one, two or four bones. Two bones with 0x83 give 4 + 1 + 2 = 7. Groups are vertices /
    // 64 rounded up: 64 gives 1, 65 gives 2, and 0 still dispatches, with 0 groups.
    const Case cases[] = {
        {64, 2, 0x83, 7, 1},  // two bones, normals and tangents
        {65, 1, 0x01, 0, 2},  // positions only
        {1, 4, 0x03, 9, 1},
        {128, 4, 0x81, 10, 2},
        {0, 2, 0x01, 4, 0},
        {64, 2, 0x07, -1, 0}, // position, normal and colour: not this path
        {64, 2, 0x82, -1, 0}, // no position
    };
    for (const Case& c : cases)
    {
        shader.calls.clear();
        shader.buffers.clear();
        device.SkinOnGPUCompute(source, skin, poses, output, c.vertices, c.bones, c.channels);
        if (c.kernel < 0)
        {
            EXPECT_TRUE(shader.calls.empty()) << c.channels;
            continue;
        }
        const std::string k = std::to_string(c.kernel);
        // The order is checked too: the dispatch comes last, since it runs with whatever is bound
        // at that moment.
        EXPECT_EQ(shader.calls, (std::vector<std::string>{"value " + k + " g_VertCount " + std::to_string(c.vertices),
                                    "buffer " + k + " g_mBones", "buffer " + k + " g_SourceVBO", "buffer " + k + " g_SourceSkin",
                                    "buffer " + k + " g_MeshVertsOut", "dispatch " + k + " " + std::to_string(c.groups) + " 1 1"}))
            << c.vertices << " " << c.bones << " " << c.channels;
        EXPECT_EQ(shader.buffers, (std::vector<GfxBuffer*>{poses, source, skin, output}));
    }

    // Bone counts without a kernel are refused with an error.
    for (uint32_t bones : {0u, 3u, 8u})
    {
        // A new capture in each round, so that the count of one belongs to this bone count alone.
        LogCapture log;
        shader.calls.clear();
        device.SkinOnGPUCompute(source, skin, poses, output, 64, bones, 0x01);
        EXPECT_TRUE(shader.calls.empty()) << bones;
        EXPECT_EQ(log.Entries().size(), 1u) << bones;
    }
}

TEST_F(ComputeSkinningTest, BonePosesWaitForTheirJobUploadAndAreReleased)
{
    SkinningData* data = MakeBones(3);
    data->AddRef(); // kept by the test to watch the release
    GfxBuffer* const buffer = reinterpret_cast<GfxBuffer*>(0x50);
    // A job system that already exists is used and left running; only one created here is shut
    // down at the end.
    const bool ownJobs = GetJobQueue() == nullptr;
    if (ownJobs)
        CreateJobSystem();
    struct Writer
    {
        static void Run(void* user) { static_cast<SkinningData*>(user)->skinMatrices[0][0] = 42.0f; }
    };
    // MakeBones put 1.0 in this element. An upload that did not wait for the fence could still
    // carry that value instead of 42.
    ScheduleJob(data->fence, &Writer::Run, data);
    device.UpdateSkinBonePoses(buffer, data);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].buffer, buffer);
    // Three matrices of 16 floats: 3 * 64 bytes.
    EXPECT_EQ(device.uploads[0].size, 192u);
    EXPECT_EQ(device.uploads[0].offset, 0u);
    EXPECT_EQ(device.uploads[0].firstValue, 42.0f) << "written by the job before the upload";
    EXPECT_EQ(data->GetRefCount(), 1) << "the upload dropped its reference";
    data->Release();
    // Null data is accepted and uploads nothing, so the count stays at one.
    device.UpdateSkinBonePoses(buffer, nullptr);
    EXPECT_EQ(device.uploads.size(), 1u);
    if (ownJobs)
    {
        ShutdownJobSystem();
        DestroyJobSystem();
    }
}

TEST_F(ComputeSkinningTest, PoseBufferIsRecreatedOnlyWhenTheBoneCountChanges)
{
    device.ClearCalls(); // the scratch buffers of construction
    {
        // The inner scope ends the buffer's life before the last count, which checks the
        // destructor.
        ComputeSkinPoseBuffer poses;
        poses.Release(); // nothing to release
        EXPECT_EQ(device.Count(kGfxSlotDeleteBuffer), 0u);

        // The test keeps no pointer to the data; its reference goes with the call.
        poses.Update(MakeBones(20));
        poses.Update(MakeBones(20));
        ASSERT_EQ(device.Count(kGfxSlotCreateBuffer), 1u) << "two updates, one buffer";
        const RecordedGfxCall& created = device.Last(kGfxSlotCreateBuffer);
        // 20 bones * 64 bytes = 1280.
        EXPECT_EQ(created.ints, (std::vector<int64_t>{1280, 4, 0, 64, 0})) << "size, kind, second word, element stride, flags";
        EXPECT_EQ(poses.GetBuffer()->GetDesc().computeBufferID, 7001u);
        // Both spies number their ids alike, so 7001 alone does not show where it came from; the
        // two counters do.
        EXPECT_EQ(real.idsHandedOut, 1) << "ids come from the real device";
        EXPECT_EQ(device.idsHandedOut, 0);
        ASSERT_EQ(device.uploads.size(), 2u);
        // Reusing the buffer does not skip the upload: the second update sends all 20 matrices
        // again.
        EXPECT_EQ(device.uploads[1].size, 1280u);

        // Kept only to compare addresses; the buffer is deleted by the next update and must not be
        // read through this pointer.
        GfxBuffer* old = poses.GetBuffer();
        poses.Update(MakeBones(24));
        EXPECT_EQ(device.Count(kGfxSlotDeleteBuffer), 1u);
        EXPECT_EQ(device.Last(kGfxSlotDeleteBuffer).pointers[0], old);
        EXPECT_EQ(device.Last(kGfxSlotCreateBuffer).ints[0], 1536);
        EXPECT_EQ(poses.GetBoneCount(), 24);

        // No bones: the buffer goes and none is made.
        poses.Update(MakeBones(0));
        EXPECT_EQ(poses.GetBuffer(), nullptr);
        EXPECT_EQ(device.Count(kGfxSlotDeleteBuffer), 2u);
        EXPECT_EQ(device.Count(kGfxSlotCreateBuffer), 2u);
        // Makes a third buffer, so that the destructor has something to delete.
        poses.Update(MakeBones(2));
    }
    EXPECT_EQ(device.Count(kGfxSlotDeleteBuffer), 3u) << "the destructor releases";
}
} // namespace
