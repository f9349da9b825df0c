/*
 * Follows shader constants from a write on the CPU to the binding a draw records. Parameters
 * describe constant buffers per stage, binding the programs turns them into records placed in
 * blocks, and a block moves between states as it is written, bound, invalidated or submitted. The
 * first test walks one block through those states in a fixed order and ends with rejected writes.
 * The second checks that matrices, draw info and stereo data reach the offsets the programs
 * declare.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/Metal/MetalConstants.h"
#include "Runtime/Shaders/BuiltinConstantBuffers.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalProgramTestFixture.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace MetalConstantsTestsDetail
{
// The offset of the last vertex-stage binding at `index` in the open command buffer's log, -1 when none.
int64_t LastVertexBinding(uint32_t index, const void** buffer = nullptr)
{
    const auto& log = GetCurrentMetalCommandBuffer()->Log();
    // The search runs backwards so that the newest binding wins. A match needs exactly two
    // arguments, the offset and then the index.
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->name == "setVertexBuffer" && it->args.size() == 2 && it->args[1] == index)
        {
            // The output is written only on a match, so a caller that gets -1 still has its old
            // pointer.
            if (buffer != nullptr)
                *buffer = it->objects[0];
            return it->args[0];
        }
    return -1;
}

// Counts within the current command buffer's log only, so two counts can be compared only while
// that command buffer stays the same.
size_t CountCommands(const char* name)
{
    size_t n = 0;
    for (const auto& record : GetCurrentMetalCommandBuffer()->Log())
        n += record.name == name ? 1 : 0;
    return n;
}

// Gives 16 consecutive values, so Filled(1) holds 1 to 16 and Filled(50) holds 50 to 65. The two
// share no element, so a write of one over the other is always a change.
Matrix4x4f Filled(float value)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.GetPtr()[i] = value + float(i);
    return m;
}
} // namespace MetalConstantsTestsDetail

TEST_F(MetalProgramTest, ConstantBlockStateMachine)
{
    using namespace MetalConstantsTestsDetail;
    GfxDeviceMetal& device = CreateDeviceWithTargets();
    GpuProgramParameters* vertexParameters = NewParameters("VGlobals", 100, 0);
    // The name and size match the vertex buffer and only the bind index differs, which lets both
    // stages share one record.
    GpuProgramParameters* fragmentParameters = NewParameters("VGlobals", 100, 3);
    fragmentParameters->GetConstantBuffers().push_back(GpuConstantBuffer());
    fragmentParameters->GetConstantBuffers()[1].name = FastPropertyName(MetalProgramTestFixtureDetail::PropertyId("FGlobals"));
    fragmentParameters->GetConstantBuffers()[1].size = 16;
    fragmentParameters->GetConstantBuffers()[1].bindIndex = 1;
    BindPrograms(NewVertexProgram(), vertexParameters, NewFragmentProgram(), fragmentParameters);

    MetalConstantBufferState& constants = device.GetConstantBufferState();
    ASSERT_EQ(constants.GetRecords().size(), 2u) << "one record for the buffer both stages use";
    const MetalConstantBufferRecord& shared = constants.GetRecords()[0];
    // Index 1 is the vertex stage with its bind index 0, and index 2 is the fragment stage with 3.
    EXPECT_EQ(shared.bindIndex[1], 0);
    EXPECT_EQ(shared.bindIndex[2], 3);
    EXPECT_EQ(sizeof(MetalConstantBufferRecord), 48u);
    // This is a reference, so the loop below sees the live state of the block after each step.
    const MetalConstantBlock& block = constants.GetBlock(0);
    EXPECT_EQ(block.state, MetalConstantBlock::kChanged);

    const Matrix4x4f a = Filled(1), b = Filled(50);
    struct Step
    {
        const char* operation;
        // A plain function pointer takes only lambdas without captures, so the device and both
        // matrices are passed in as arguments.
        void (*run)(GfxDeviceMetal&, const Matrix4x4f&, const Matrix4x4f&);
        bool written;
        uint8_t state;
        bool moves; // the block's data moved to a new place
    };
    // Each step starts from the state the previous one left, so the rows cannot be reordered. Once
    // a draw has bound the data, a changed matrix goes to a new place, because the recorded draw
    // still refers to the old bytes. Equal bytes change nothing, and invalidating only asks for a
    // new binding at the same place.
    const Step steps[] = {
        // Block 0 takes its frame's storage at its first layout.
        {"first write lays out", [](GfxDeviceMetal& d, const Matrix4x4f& m, const Matrix4x4f&) { d.GetConstantBufferState().WriteConstants(0, 32, m.GetPtr(), 64); }, true, MetalConstantBlock::kLaidOut, true},
        {"draw binds", [](GfxDeviceMetal& d, const Matrix4x4f&, const Matrix4x4f&) { d.BeforeDrawCall(); }, false, MetalConstantBlock::kBound, false},
        {"same matrix", [](GfxDeviceMetal& d, const Matrix4x4f& m, const Matrix4x4f&) { d.GetConstantBufferState().WriteConstants(0, 32, m.GetPtr(), 64); }, false, MetalConstantBlock::kBound, false},
        {"other matrix copies", [](GfxDeviceMetal& d, const Matrix4x4f&, const Matrix4x4f& m) { d.GetConstantBufferState().WriteConstants(0, 32, m.GetPtr(), 64); }, true, MetalConstantBlock::kLaidOut, true},
        {"draw binds again", [](GfxDeviceMetal& d, const Matrix4x4f&, const Matrix4x4f&) { d.BeforeDrawCall(); }, false, MetalConstantBlock::kBound, false},
        {"invalidate", [](GfxDeviceMetal& d, const Matrix4x4f&, const Matrix4x4f&) { d.InvalidateState(); }, false, MetalConstantBlock::kRebind, false},
        {"draw rebinds", [](GfxDeviceMetal& d, const Matrix4x4f&, const Matrix4x4f&) { d.BeforeDrawCall(); }, false, MetalConstantBlock::kBound, false},
        {"commit, then a write", [](GfxDeviceMetal& d, const Matrix4x4f& m, const Matrix4x4f&) {
             // Matrix a differs from b, which was written last, and the submit comes first, so the
             // write must find a new place for the block.
             d.OnCommandBufferSubmit();
             d.GetConstantBufferState().WriteConstants(0, 32, m.GetPtr(), 64);
         }, true, MetalConstantBlock::kLaidOut, true},
    };
    const size_t bindsBefore = CountCommands("setVertexBuffer");
    size_t expectedBinds = bindsBefore;
    for (const Step& step : steps)
    {
        // The address, the binding and the error count are taken before the step runs, because the
        // checks compare against them.
        const uint8_t* before = block.Data();
        const int64_t boundBefore = LastVertexBinding(0);
        const int errors = MTLValidationErrorCount();
        step.run(device, a, b);
        EXPECT_EQ(block.state, step.state) << step.operation;
        EXPECT_EQ(block.Data() != before, step.moves) << step.operation;
        // Both the position within the storage and the final offset in the Metal buffer must be
        // multiples of 64, since the storage itself may start at a non-zero offset.
        EXPECT_EQ(block.position % 64, 0u) << step.operation;
        EXPECT_EQ(block.storage.size % 0x40000, 0u) << step.operation;
        EXPECT_EQ((block.storage.offset + block.position) % 64, 0u) << step.operation;
        // The label is part of the logic: a step counts as a draw only if its text starts with
        // "draw". The state alone is not enough, since "same matrix" also ends in kBound but must
        // record no binding.
        if (step.state == MetalConstantBlock::kBound && std::strncmp(step.operation, "draw", 4) == 0)
        {
            expectedBinds += 1;
            const void* buffer = nullptr;
            EXPECT_EQ(LastVertexBinding(0, &buffer), int64_t(block.storage.offset + block.position)) << step.operation;
            EXPECT_EQ(buffer, block.storage.buffer.Get());
        }
        else
            EXPECT_EQ(LastVertexBinding(0), boundBefore) << step.operation;
        EXPECT_EQ(CountCommands("setVertexBuffer"), expectedBinds) << step.operation;
        EXPECT_EQ(MTLValidationErrorCount(), errors);
    }
    const uint8_t* data = constants.GetRecordData(0);
    // The last step wrote a at offset 32, so those 64 bytes must be found there.
    EXPECT_EQ(std::memcmp(data + 32, a.GetPtr(), 64), 0);
    // The first record has 100 bytes, and rounding its end up to a multiple of 64 gives 128.
    EXPECT_EQ(constants.GetRecords()[1].offset, 128u) << "records start at multiples of 64";

    ScriptingTestHarness::LogEntryCapture capture;
    // 40 + 64 is 104, four bytes more than the record has. The write at 32 used above ended at 96
    // and fitted.
    EXPECT_FALSE(constants.WriteConstants(0, 40, b.GetPtr(), 64)) << "a write past its record";
    EXPECT_EQ(capture.Count("outside its constant buffer of 100 bytes"), 1u);
    // Without records even a write at offset 0 has no target, so it is refused.
    constants.ResetRecords();
    EXPECT_FALSE(constants.WriteConstants(0, 0, b.GetPtr(), 16));
    EXPECT_EQ(constants.GetBlock(0).state, MetalConstantBlock::kEmpty);
}

TEST_F(MetalProgramTest, BuiltinBuffersAndMatricesLandWhereTheProgramsReadThem)
{
    using namespace MetalConstantsTestsDetail;
    RegisterRuntimeInitializeAndCleanup::RunInitializations(); // the built-in constant-buffer table
    GfxDeviceMetal& device = CreateDeviceWithTargets();
    // Six matrices of 64 bytes need 384 bytes, which fit in 400. Matrix k starts at 64 * k, and
    // the comparisons further down use those offsets.
    GpuProgramParameters* vertexParameters = NewParameters("VGlobals", 400, 0);
    const char* matrices[] = {"ondrel_ObjectToWorld", "ondrel_WorldToObject", "ondrel_MatrixV", "ondrel_MatrixInvV", "glstate_matrix_projection",
        "ondrel_MatrixVP"};
    for (int k = 0; k < 6; ++k)
        vertexParameters->AddMatrixParam(matrices[k], 64 * k, 0, 0, 4, 0, -1, nullptr);
    const BuiltinConstantBuffer& drawInfo = g_BuiltinConstantBuffers[kBuiltinCBDrawCallInfo];
    const BuiltinConstantBuffer& eyeIndex = g_BuiltinConstantBuffers[kBuiltinCBStereoEyeIndex];
    const BuiltinConstantBuffer& stereo = g_BuiltinConstantBuffers[kBuiltinCBStereoGlobals];
    ASSERT_NE(drawInfo.name.index, -1);
    for (const BuiltinConstantBuffer* builtin : {&drawInfo, &eyeIndex, &stereo})
    {
        GpuConstantBuffer buffer;
        buffer.name = builtin->name;
        buffer.size = builtin->size;
        // The index is taken before the push, so it equals the position the buffer is about to get
        // and stays unique within the stage.
        buffer.bindIndex = int(vertexParameters->GetConstantBuffers().size());
        vertexParameters->GetConstantBuffers().push_back(buffer);
    }
    // The fragment stage reads only the view matrix.
    GpuProgramParameters* fragmentParameters = NewParameters("FGlobals", 64, 0);
    fragmentParameters->AddMatrixParam("ondrel_MatrixV", 0, 0, 0, 4, 0, -1, nullptr);
    BindPrograms(NewVertexProgram(), vertexParameters, NewFragmentProgram(), fragmentParameters);
    // Bit 0 stands for the vertex stage and bit 1 for the fragment stage. The view matrix is
    // declared in both, hence 3.
    EXPECT_EQ(device.GetBuiltinMatrixBinding(kBuiltinMatrixObjectToWorld).stageMask, 1u);
    EXPECT_EQ(device.GetBuiltinMatrixBinding(kBuiltinMatrixView).stageMask, 3u);

    Matrix4x4f world;
    world.SetIdentity();
    // Elements 12 and 13 are the translation in column-major order, and element 0 scales x by 2.
    // The inverse must therefore move x by -5 / 2, the -2.5 expected below.
    world.GetPtr()[12] = 5.0f, world.GetPtr()[13] = -2.0f, world.GetPtr()[0] = 2.0f;
    Matrix4x4f view;
    view.SetIdentity();
    view.GetPtr()[14] = -10.0f;
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    uint8_t* stereoBlock = device.GetStereoConstantBlock(0);
    // The multiplier is odd, so the byte pattern repeats only after 256 bytes and a shifted copy
    // would not match.
    for (int i = 0; i < 1088; ++i)
        stereoBlock[i] = uint8_t(i * 7);
    device.BeforeDrawCall();
    device.SetDrawCallInfo(3, 0);

    MetalConstantBufferState& constants = device.GetConstantBufferState();
    const uint8_t* globals = constants.GetRecordData(0);
    ASSERT_NE(globals, nullptr);
    Matrix4x4f inverse;
    InvertMatrix4x4Affine(world, inverse);
    EXPECT_EQ(std::memcmp(globals, world.GetPtr(), 64), 0);
    EXPECT_EQ(std::memcmp(globals + 64, inverse.GetPtr(), 64), 0);
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(globals + 64)[12], -2.5f);
    EXPECT_EQ(std::memcmp(globals + 128, view.GetPtr(), 64), 0);
    const BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    EXPECT_EQ(std::memcmp(globals + 192, builtins.GetMatrixParam(kShaderMatInvView).GetPtr(), 64), 0);
    EXPECT_EQ(std::memcmp(globals + 320, builtins.GetMatrixParam(kShaderMatViewProj).GetPtr(), 64), 0);
    // A record is found by a key of name index and size, here the 64 bytes of the fragment stage's
    // own buffer.
    const int fragmentRecord = constants.FindBuffer(MakeConstantBufferKey(fragmentParameters->GetConstantBuffers()[0].name.index, 64));
    EXPECT_EQ(std::memcmp(constants.GetRecordData(fragmentRecord), view.GetPtr(), 64), 0);

    const int32_t expectedInfo[4] = {3, 1, 0, 0};
    EXPECT_EQ(std::memcmp(constants.GetRecordData(constants.GetDrawCallInfoRecord()), expectedInfo, 16), 0);
    // Starts at a value that neither eye writes, so the 0 must come from the record.
    int32_t eye = -1;
    std::memcpy(&eye, constants.GetRecordData(constants.GetStereoEyeIndexRecord()), 4);
    EXPECT_EQ(eye, 0) << "eye 2 writes 0";
    EXPECT_EQ(std::memcmp(constants.GetRecordData(constants.GetStereoGlobalsRecord()), stereoBlock, 1088), 0)
        << "eye 2 reads the first stereo block";
    EXPECT_EQ(constants.GetRecords()[size_t(constants.GetDrawCallInfoRecord())].block, 2);
    EXPECT_EQ(constants.GetRecords()[size_t(constants.GetStereoGlobalsRecord())].block, 0);
    EXPECT_EQ(constants.GetBlock(2).state, MetalConstantBlock::kBound);

    // Applying the buffers for eye 1 changes both the index and the source of the stereo data,
    // which now comes from the second block.
    device.ApplyConstantBuffers(1, 0);
    std::memcpy(&eye, constants.GetRecordData(constants.GetStereoEyeIndexRecord()), 4);
    EXPECT_EQ(eye, 1);
    EXPECT_EQ(std::memcmp(constants.GetRecordData(constants.GetStereoGlobalsRecord()), device.GetStereoConstantBlock(1), 1088), 0);
}
