/*
 * Follows a Metal program from its blob to compiled functions, and its parameter values from a
 * serialized block to constant buffer bytes. The program tests create a device first and hand what
 * they make to the fixture, which destroys it in TearDown. Compilation is watched through a global
 * compile counter and the captured console text, so both are set up just before the step they
 * measure. The conversion test needs no device and calls SetConstantValue directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/Metal/MetalGpuProgram.h"
#include "Runtime/Math/HalfFloat.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalProgramTestFixture.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace MetalGpuProgramTestsDetail
{
// Spells out a raw blob byte by byte, for malformed layouts that MakeBlob cannot produce.
dynamic_array<uint8_t> Bytes(std::initializer_list<uint8_t> bytes)
{
    dynamic_array<uint8_t> blob;
    for (uint8_t b : bytes)
        blob.push_back(b);
    return blob;
}

// Adds the word in the machine's own byte order. Copying with memcpy works at any alignment and
// fills the four bytes that the resize left uninitialized.
void AppendWord(dynamic_array<uint8_t>& values, uint32_t word)
{
    const size_t at = values.size();
    values.resize_uninitialized(at + 4);
    std::memcpy(values.data() + at, &word, 4);
}

// Stores the bit pattern of each float and converts nothing: 0.5f goes in as the word 0x3F000000.
// Conversion to the parameter's type is left to ApplyParameters.
void AppendFloats(dynamic_array<uint8_t>& values, std::initializer_list<float> floats)
{
    for (float f : floats)
    {
        uint32_t word;
        std::memcpy(&word, &f, 4);
        AppendWord(values, word);
    }
}
} // namespace MetalGpuProgramTestsDetail

TEST_F(MetalProgramTest, ProgramBlobsGiveProgramsOrEmptyUnsupportedOnes)
{
    using namespace MetalGpuProgramTestsDetail;
    CreateDeviceWithFrame();
    const std::string fragment = MetalProgramTestFixtureDetail::ReadShader("fragment.metal");
    // ReadShader gives an empty string when the file cannot be opened, so this stops the test
    // before the well-formed case fails for the wrong reason.
    ASSERT_FALSE(fragment.empty());
    struct Case
    {
        const char* what;
        dynamic_array<uint8_t> blob;
        bool supported;
        bool hasSource;
    };
    std::vector<Case> cases;
    // A blob holds a 4-byte source offset, the entry name with its zero, then the source; for
    // "frag" the offset is 4 + 4 + 1 = 9. An empty blob counts as supported though it has no
    // source, while a malformed one gives an unsupported program and not a null pointer.
    cases.push_back({"well formed", MetalProgramTestFixtureDetail::MakeBlob("frag", fragment), true, true});
    cases.push_back({"empty", dynamic_array<uint8_t>(), true, false});
    cases.push_back({"shorter than 5 bytes", Bytes({5, 0, 0, 0}), false, false});
    cases.push_back({"offset past the end", Bytes({200, 0, 0, 0, 'f', 0, 'x'}), false, false});
    // The offset equals the blob's 7 bytes, which leaves no source at all.
    cases.push_back({"offset at the end", Bytes({7, 0, 0, 0, 'f', 0, 'x'}), false, false});
    // The name may use only bytes 4 and 5, before the offset of 6, and neither is zero.
    cases.push_back({"name without terminator", Bytes({6, 0, 0, 0, 'f', 'r', 'x', 'y'}), false, false});
    cases.push_back({"offset inside the header", Bytes({2, 0, 0, 0, 0, 'x'}), false, false});
    for (Case& c : cases)
    {
        GpuProgramCreateInfo info;
        GpuProgram* program = CreateGpuProgramMetal(kGpuProgramMetalFragment, c.blob, info);
        m_Programs.push_back(program);
        ASSERT_NE(program, nullptr) << c.what;
        EXPECT_EQ(program->IsSupported(), c.supported) << c.what;
        EXPECT_EQ(program->GetImplementationKind(), 2) << c.what;
        EXPECT_EQ(!static_cast<GpuProgramMetal*>(program)->GetSource().empty(), c.hasSource) << c.what;
    }
    // Programs were stored in the order of the cases, so entry 0 is the well-formed one. The stage
    // numbers match the slots BindPrograms fills: 1 for vertex, 2 for fragment.
    EXPECT_EQ(static_cast<GpuProgramMetal*>(m_Programs[0])->GetStage(), 2);
    EXPECT_EQ(NewVertexProgram()->GetStage(), 1);
}

TEST_F(MetalProgramTest, RemapKeysCompileOnceEachWithTheirDefines)
{
    CreateDeviceWithFrame();
    // Reset before the program is made, because creation itself compiles the plain function.
    // Asking for that function afterwards must find it cached and leave the count at 1.
    ResetMTLLibraryCompileCount();
    GpuProgramMetal* program = NewFragmentProgram();
    ASSERT_TRUE(program->IsSupported());
    EXPECT_EQ(MTLLibraryCompileCount(), 1);
    MTLFunction* plain = program->GetFunction(kNoRemapKey);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->RemapDefines().empty()) << "the no-remap key compiles the source unchanged";
    EXPECT_TRUE(plain->FastMathEnabled());
    EXPECT_EQ(MTLLibraryCompileCount(), 1);

    // Low word: nibbles 7, 6, ..., 0 from the top, so entry i (bits 4i) is i; high word reversed.
    const uint64_t key = (uint64_t(0x01234567u) << 32) | 0x76543210u;
    MTLFunction* remapped = program->GetFunction(key);
    ASSERT_NE(remapped, nullptr);
    EXPECT_NE(remapped, plain);
    EXPECT_EQ(remapped->RemapDefines(),
        (std::vector<std::string>{"#define XLT_REMAP_I {0,1,2,3,4,5,6,7}", "#define XLT_REMAP_O {7,6,5,4,3,2,1,0}"}));
    EXPECT_EQ(program->GetFunction(key), remapped);
    EXPECT_EQ(MTLLibraryCompileCount(), 2);
    EXPECT_EQ(program->GetFunctionCount(), 2u);
}

TEST_F(MetalProgramTest, MissingEntriesAndCompileErrorsAreReported)
{
    CreateDeviceWithFrame();
    {
        ScopedConsoleCapture console;
        GpuProgramMetal* program = NewProgram(kGpuProgramMetalFragment, "absent", MetalProgramTestFixtureDetail::ReadShader("fragment.metal"));
        EXPECT_FALSE(program->IsSupported());
        EXPECT_EQ(console.text, "Metal: Failed to get shader entry point 'absent'\n");
        EXPECT_EQ(program->GetFunctionCount(), 0u);
        // Leaves the compile made at creation out of the count, so the 1 below belongs to the
        // retry alone.
        ResetMTLLibraryCompileCount();
        EXPECT_EQ(program->GetFunction(kNoRemapKey), nullptr);
        EXPECT_EQ(MTLLibraryCompileCount(), 1) << "nothing was cached, so the next call tries again";
    }
    {
        ScopedConsoleCapture console;
        // The closing brace is left out on purpose. The whole console text is compared, so the
        // error must be followed by the source exactly as given, its last newline included.
        const std::string broken = "fragment half4 frag() { return half4(0);\n";
        GpuProgramMetal* program = NewProgram(kGpuProgramMetalFragment, "frag", broken);
        EXPECT_FALSE(program->IsSupported());
        EXPECT_EQ(console.text, "Compilation failed\nprogram_source: unbalanced braces: '{' without '}'\n\n" + broken);
    }
}

TEST(MetalConstantConversion, ValuesBecomeTheirStoredTypes)
{
    // Conversions to type 3 read this table, so it has to be filled before the first case.
    InitializeFloatToHalfTable();
    struct Case
    {
        int type;
        float value;
        std::vector<uint8_t> bytes;
    };
    // Gives the bytes of a value as they lie in memory, so the expected results hold in the
    // machine's byte order.
    auto word = [](auto v) {
        std::vector<uint8_t> b(sizeof(v));
        std::memcpy(b.data(), &v, sizeof(v));
        return b;
    };
    // Type 2 is a one-byte bool, for which -0.0 is false. Type 3 is a half: 65520 lies midway
    // between the largest half, 65504, and 65536, and rounds up to infinity. Types 1 and 7 cut
    // toward zero, so -2.9 gives -2. Type 4 clamps to 16 bits, so -40000 gives -32768 where
    // wrapping would give 25536.
    const Case cases[] = {
        {2, 0.5f, {1}}, {2, -0.0f, {0}}, {2, -3.0f, {1}},
        {3, 65520.0f, word(uint16_t(0x7C00))}, {3, 1.0f, word(uint16_t(0x3C00))}, {3, -1e9f, word(uint16_t(0xFC00))},
        {1, 2.9f, word(int32_t(2))}, {1, -2.9f, word(int32_t(-2))}, {7, -7.5f, word(int32_t(-7))},
        {4, 3.99f, word(int16_t(3))}, {4, -40000.0f, word(int16_t(-32768))}, {0, 1.5f, word(1.5f)},
    };
    for (const Case& c : cases)
    {
        uint8_t out[8] = {};
        // The return value is the number of bytes written, and it sets the length compared, so a
        // wrong size fails as well as a wrong value.
        const size_t written = SetConstantValue(c.type, &c.value, 1, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + written), c.bytes) << "type " << c.type << " from " << c.value;
    }
}

TEST_F(MetalProgramTest, ParametersWriteBoundBuffersOnlyAndRejectBadBlocks)
{
    using namespace MetalGpuProgramTestsDetail;
    GfxDeviceMetal& device = CreateDeviceWithTargets();
    GpuProgramMetal* vertex = NewVertexProgram();
    GpuProgramParameters* parameters = NewParameters("VGlobals", 32, 0);
    parameters->GetConstantBuffers().push_back(GpuConstantBuffer());
    parameters->GetConstantBuffers()[1].name = FastPropertyName(MetalProgramTestFixtureDetail::PropertyId("Unbound"));
    parameters->GetConstantBuffers()[1].size = 16;
    parameters->AddVectorParam("_Tint", 0, 0, 0, 4, 0, -1, nullptr);
    parameters->AddVectorParam("_Flag", 16, 0, 2, 1, 0, -1, nullptr);
    parameters->AddVectorParam("_Other", 0, 0, 0, 4, 1, -1, nullptr);
    parameters->AddBufferParam("_Data", 7, nullptr, -1, -1);
    // The parameters are sorted here, and the indices in a values block refer to the sorted order.
    // _Flag therefore becomes 0 and _Tint 1, although _Tint was added first.
    parameters->MakeReady();
    BindPrograms(vertex, parameters, nullptr, nullptr);
    MetalConstantBufferState& constants = device.GetConstantBufferState();
    // Records are found by name and size together. This is why changing the second buffer's size
    // from 16 to 48 after binding leaves it without a record.
    const int record = constants.FindBuffer(MakeConstantBufferKey(parameters->GetConstantBuffers()[0].name.index, 32));
    ASSERT_NE(record, -1);

    // The "Unbound" buffer is not one of the bound records: its values are skipped.
    const_cast<GpuConstantBuffer&>(parameters->GetConstantBuffers()[1]).size = 48;
    // Each value starts with a header word, the parameter's index in the low 16 bits and the
    // element count in the high 16, so _Tint is 0x00010001. Indices start again at 0 for every
    // constant buffer.
    dynamic_array<uint8_t> values;
    AppendWord(values, kGpuValuesSectionEnd);           // no loose values
    AppendWord(values, 0u | (1u << 16));                // _Flag (the scalar sorts first)
    AppendFloats(values, {0.5f});
    AppendWord(values, 1u | (1u << 16));                // _Tint
    AppendFloats(values, {1, 2, 3, 4});
    AppendWord(values, kGpuValuesSectionEnd);
    AppendWord(values, 0u | (1u << 16));                // _Other, unbound
    AppendFloats(values, {9, 9, 9, 9});
    AppendWord(values, kGpuValuesSectionEnd);
    AppendWord(values, 0);                              // no textures
    AppendWord(values, 0), AppendWord(values, 0);       // buffer 0 with id 0: nothing bound
    AppendWord(values, kGpuValuesBufferListEnd);
    AppendWord(values, 0);                              // no samplers
    // The walk returns the position just past the block. Reaching the exact end shows that the
    // unbound buffer's four floats were stepped over at their full length.
    const uint8_t* end = vertex->ApplyParameters(device, *parameters, values.data());
    EXPECT_EQ(end, values.data() + values.size());
    const uint8_t* data = constants.GetRecordData(record);
    ASSERT_NE(data, nullptr);
    float tint[4];
    std::memcpy(tint, data, 16);
    EXPECT_EQ(tint[2], 3.0f);
    EXPECT_EQ(data[16], 1) << "bool from 0.5";

    // Records naming a parameter the block lacks, or more elements than it has, stop the walk.
    const uint32_t badHeaders[] = {9u | (1u << 16), 1u | (2u << 16)};
    // Index 9 does not exist, and the second header asks for two elements of _Tint, which has one.
    // Eight floats follow in both cases, enough for two float4 elements, so the header and not a
    // short block is the cause of the refusal.
    ScriptingTestHarness::LogEntryCapture capture;
    for (uint32_t header : badHeaders)
    {
        dynamic_array<uint8_t> bad;
        AppendWord(bad, kGpuValuesSectionEnd);
        AppendWord(bad, header);
        AppendFloats(bad, {7, 7, 7, 7, 7, 7, 7, 7});
        AppendWord(bad, kGpuValuesSectionEnd);
        EXPECT_EQ(vertex->ApplyParameters(device, *parameters, bad.data()), nullptr) << std::hex << header;
    }
    EXPECT_EQ(capture.Count("does not fit the program's parameters"), 2u);
    // Read again from the record: a leaked write would show 7 in place of the 1 from the valid
    // block.
    std::memcpy(tint, constants.GetRecordData(record), 16);
    EXPECT_EQ(tint[0], 1.0f) << "nothing of a malformed block was written";
}
