/*
 * Checks display lists recorded through the client: what a recording stores, which client state a
 * replay leaves, how references keep lists alive and how patches are filled in. The parameterised
 * tests create a device in threading mode 1 or 2 and finish the stream before they read the real
 * device's calls. Commands also run once when they are recorded, so the expected counts are that
 * one run plus one for each replay. The last test captures the stream instead, to look at the
 * bytes of a single call.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/GfxDevice/Threaded/ThreadedDeviceTest.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// Recording in the client's two non-direct modes.
class ThreadedDisplayListTest : public ThreadedDeviceTest, public ::testing::WithParamInterface<int>
{
public:
    // The base class has to clear the device globals before a device is created. A fatal failure
    // here makes the test framework skip the test's body.
    void SetUp() override
    {
        ThreadedDeviceTest::SetUp();
        ASSERT_NE(Create(GetParam()), nullptr);
    }
    int Count(int slot)
    {
        // Called only for the Finish inside it; without that, calls still queued for the render
        // thread would be missing from the count.
        SettledCalls();
        return static_cast<int>(Real().Count(slot));
    }
    // Takes a plain function pointer, so the lambdas passed in cannot capture anything. The caller
    // owns one reference to the returned list and has to release it. The checks do not abort,
    // because fatal assertions are only possible in functions returning void; callers test the
    // result for null where it matters.
    ThreadedDisplayList* Record(void (*commands)(GfxDeviceClient&), const ShaderPropertySheet* properties = nullptr)
    {
        EXPECT_TRUE(Client().BeginRecording());
        commands(Client());
        ThreadedDisplayList* list = nullptr;
        EXPECT_TRUE(Client().EndRecording(&list, properties));
        return list;
    }
};

TEST_P(ThreadedDisplayListTest, EmptyAndUnusableRecordings)
{
    GfxDeviceClient& client = Client();
    ThreadedDisplayList* list = Record([](GfxDeviceClient&) {});
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetDataSize(), 4u) << "only the end of the list";
    uint32_t id = 0;
    std::memcpy(&id, list->GetData(), 4);
    EXPECT_EQ(id, uint32_t(kGfxCmd_EndDisplayList));
    EXPECT_EQ(client.IsSerializing(), GetParam() == 2) << "after the recording mode 1 forwards again";
    list->Release();

    // This second recording stays open through the refused nested attempt and is the one that
    // EndRecording closes further down.
    ASSERT_TRUE(client.BeginRecording());
    {
        LogCapture log;
        EXPECT_FALSE(client.BeginRecording()) << "recordings do not nest";
        EXPECT_EQ(log.CountContaining("already being recorded"), 1u);
    }
    EXPECT_TRUE(client.IsRecording());
    const uint8_t pixels[16] = {};
    // A texture upload cannot be kept in a list, so it spoils the recording: EndRecording returns
    // false, though both commands still reach the device.
    client.UploadTexture2D(TextureID(9), 2, pixels, sizeof(pixels), 2, 2, 4, 1, 0);
    client.SetWireframe(true);
    // Starts as a non-null value that is never dereferenced, so the null seen afterwards must have
    // been written by the failing EndRecording.
    ThreadedDisplayList* spoiled = reinterpret_cast<ThreadedDisplayList*>(uintptr_t(1));
    EXPECT_FALSE(client.EndRecording(&spoiled, nullptr));
    EXPECT_EQ(spoiled, nullptr);
    EXPECT_EQ(Count(kGfxSlotUploadTexture2D), 1) << "the recorded commands still ran once";
    EXPECT_EQ(Count(kGfxSlotSetWireframe), 1);
}

TEST_P(ThreadedDisplayListTest, StagesAndStencilBitsFollowTheRecording)
{
    GfxDeviceClient& client = Client();
    // Only stage 0 is given; the rest of the array is null, which makes those stages inactive.
    GpuProgram* const vertexOnly[kGfxShaderStageCount] = {BlockingGfxDevice::FakeProgram()};
    const GpuProgramParameters* const none[kGfxShaderStageCount] = {};
    client.SetShadersMainThread(vertexOnly, none);
    ASSERT_TRUE(client.BeginRecording());
    EXPECT_TRUE(client.IsShaderActive(0)) << "the stages set before the recording";
    GpuProgram* const fragmentOnly[kGfxShaderStageCount] = {nullptr, BlockingGfxDevice::FakeProgram()};
    client.SetShadersMainThread(fragmentOnly, none);
    client.SetDefaultStencilRef(0x30);
    EXPECT_FALSE(client.IsShaderActive(0));
    EXPECT_TRUE(client.IsShaderActive(1));
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, nullptr));
    // Moves the client away from the state the recording left, so that what is checked after the
    // call can only come from the list.
    client.SetShadersMainThread(vertexOnly, none);
    client.SetDefaultStencilRef(0);
    list->Call(nullptr);
    // Read without finishing the stream first: the call updates the client's own copy of the state
    // at once, in both modes.
    EXPECT_TRUE(client.IsShaderActive(1)) << "a call leaves the list's stages";
    EXPECT_FALSE(client.IsShaderActive(0));
    EXPECT_EQ(client.GetDefaultStencilRef(), 0x30);
    // Two direct calls with the vertex stage, the recording's own run with the fragment stage, and
    // the replay.
    EXPECT_EQ(Count(kGfxSlotSetShadersThreadable), 4);
    list->Release();
}

TEST_P(ThreadedDisplayListTest, DrawsAreRecordedWithTheStateBeforeThem)
{
    ThreadedDisplayList* list = Record([](GfxDeviceClient& c) {
        c.SetWireframe(true);
        c.DrawBuffers(nullptr, 2, nullptr, 0, nullptr, 0, nullptr, 1);
        c.SetWireframe(false);
    });
    ASSERT_NE(list, nullptr);
    list->Call(nullptr);
    list->Call(nullptr);
    SettledCalls();
    std::vector<int> slots;
    for (const RecordedGfxCall& call : Real().GetCalls())
        if (call.slot == kGfxSlotSetWireframe || call.slot == kGfxSlotDrawBuffers)
            slots.push_back(call.slot);
    const std::vector<int> once = {kGfxSlotSetWireframe, kGfxSlotDrawBuffers, kGfxSlotSetWireframe};
    std::vector<int> expected;
    // One run from the recording and two from the calls, so nine slots in all.
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(slots, expected) << "every replay draws in order, with its state";
    list->Release();
}

TEST_P(ThreadedDisplayListTest, AListCalledInsideAnotherLivesAsLongAsTheOuterOne)
{
    ThreadedDisplayList* inner = Record([](GfxDeviceClient& c) { c.SetWireframe(true); });
    ASSERT_TRUE(Client().BeginRecording());
    // Called while the outer recording is open, so the inner list becomes part of the outer one
    // and also runs once now.
    inner->Call(nullptr);
    ThreadedDisplayList* outer = nullptr;
    ASSERT_TRUE(Client().EndRecording(&outer, nullptr));
    EXPECT_EQ(outer->GetCalledListCount(), 1u);
    // The render thread is held: the calls and the owner's release queue up behind it.
    if (GetParam() == 2)
    {
        // The hold is armed before the flush is sent, and the wait returns once the render thread
        // sits in it. Everything written from here on stays queued until Release.
        Real().HoldNextFlush();
        m_Device->Flush();
        Real().WaitUntilHeld();
    }
    for (int i = 0; i < 3; ++i)
        outer->Call(nullptr);
    // Gives up the test's only reference while, in mode 2, three replays are still waiting; the
    // queued calls must keep the list alive.
    outer->Release();
    if (GetParam() == 2)
    {
        // One reference belongs to the test and one to the outer list.
        EXPECT_EQ(inner->GetRefCount(), 2) << "the outer list, still queued, keeps the inner one";
        Real().Release();
    }
    // The terms are the inner list's own recording, its call during the outer recording, and the
    // three replays of the outer list. Count also finishes the stream, so the reference count
    // below is read after the last replay.
    EXPECT_EQ(Count(kGfxSlotSetWireframe), 1 + 1 + 3) << "the inner list ran in every replay";
    EXPECT_EQ(inner->GetRefCount(), 1) << "the outer list went after its last replay";
    inner->Release();
}

TEST_P(ThreadedDisplayListTest, PatchesTakeEachCallsValues)
{
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    GfxDeviceClient& client = Client();
    GpuProgramParameters params;
    // Of these four parameters the sheet will supply only the vectors and the client only the
    // built-in matrix. The other two have no value anywhere and show the defaults.
    params.AddVectorParam("_DlVectors", 0, 4, 0, 4, -1, -1, nullptr);
    params.AddMatrixParam("_DlMissingMatrix", 0, 1, 0, 4, -1, -1, nullptr);
    params.AddMatrixParam("ondrel_MatrixVP", 0, 1, 0, 4, -1, -1, nullptr);
    params.AddBufferParam("_DlMissingBuffer", 0, nullptr, -1, -1);
    params.MakeReady();
    GpuProgram* const programs[kGfxShaderStageCount] = {BlockingGfxDevice::FakeProgram()};
    const GpuProgramParameters* const parameters[kGfxShaderStageCount] = {&params};
    ASSERT_TRUE(client.BeginRecording());
    client.SetShadersMainThread(programs, parameters);
    ThreadedDisplayList* list = nullptr;
    // No property sheet is given here, so all four parameters remain as patches to be resolved by
    // each call.
    ASSERT_TRUE(client.EndRecording(&list, nullptr));
    const GfxPatchInfo& patches = list->GetPatchInfo();
    ASSERT_EQ(patches.patches[GfxPatchInfo::kVector].size(), 1u);
    ASSERT_EQ(patches.patches[GfxPatchInfo::kMatrix].size(), 2u);
    ASSERT_EQ(patches.patches[GfxPatchInfo::kBuffer].size(), 1u);

    ShaderPropertySheet sheet(kMemTempAlloc);
    const Vector4f two[2] = {Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8)};
    FastPropertyName vectors;
    vectors.Init("_DlVectors");
    sheet.SetArrayProperty(vectors, kShaderPropVector, two, 2);
    Matrix4x4f viewProjection;
    for (int i = 0; i < 16; ++i)
        viewProjection[i] = float(i + 100);
    // Set after the recording has ended, so the replay must pick up the value current at the call.
    // The entries 100 to 115 cannot be mistaken for the identity.
    client.GetBuiltinParamValues().GetWritableMatrixParam(3) = viewProjection;
    list->Call(&sheet);
    SettledCalls(); // the render thread has patched the bytes

    // Patch offsets count from the start of the list's data. The replay writes the values into
    // those bytes in place, so they can be read back from the list.
    auto at = [&](const GfxPatch& patch) { return list->GetData() + patch.bufferOffset; };
    float got[16];
    std::memcpy(got, at(patches.patches[GfxPatchInfo::kVector][0]), sizeof(got));
    // The sheet holds two vectors, but the patch covers four: the eight floats not listed are
    // zero, as the patched tail has to be.
    const float expectedVectors[16] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::memcmp(got, expectedVectors, sizeof(got)), 0) << "two vectors from the sheet, two zeros";
    Matrix4x4f identity;
    identity.SetIdentity();
    for (const GfxPatch& patch : patches.patches[GfxPatchInfo::kMatrix])
    {
        // Built-in names carry kind bits in their id, so a nonzero mask result selects the
        // client's matrix as the expected value.
        const bool builtin = (static_cast<uint32_t>(patch.nameId) & kPropertyIdKindMask) != 0;
        EXPECT_EQ(std::memcmp(at(patch), builtin ? &viewProjection : &identity, 64), 0)
            << (builtin ? "built-in matrix 3 from the client's table" : "a missing matrix is the identity");
    }
    uint32_t word = 0xFFFFFFFF;
    std::memcpy(&word, at(patches.patches[GfxPatchInfo::kBuffer][0]), 4);
    EXPECT_EQ(word, 0u) << "an absent 32-bit value is 0";
    list->Release();
}

INSTANTIATE_TEST_SUITE_P(Modes, ThreadedDisplayListTest, ::testing::Values(1, 2));

TEST(ThreadedDisplayList, ACallWithoutPatchesWritesTheCommandAndThePointer)
{
    CapturingClient capturing;
    // Capturing is off while the list is recorded, so the capture later holds the call alone.
    capturing.client.CaptureCommandsForTesting(nullptr);
    ASSERT_TRUE(capturing.client.BeginRecording());
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(capturing.client.EndRecording(&list, nullptr));
    capturing.client.CaptureCommandsForTesting(&capturing.capture);
    list->Call(nullptr);
    const std::vector<uint8_t> bytes = CapturedBytes(capturing.capture);
    // Four bytes of id, four of padding up to the pointer's alignment, and an eight-byte pointer.
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(ValueAt<uint32_t>(bytes, 0), uint32_t(kGfxCmd_CallDisplayList));
    EXPECT_EQ(ValueAt<const void*>(bytes, 8), static_cast<const void*>(list));
    EXPECT_EQ(list->GetRefCount(), 2) << "the command holds a reference";
    capturing.Execute();
    EXPECT_EQ(list->GetRefCount(), 1) << "dropped by the render thread after the replay";
    list->Release();
}
} // namespace
