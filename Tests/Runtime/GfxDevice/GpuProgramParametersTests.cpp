/*
 * Checks how a program's parameter lists are built and how property values travel through a packed
 * byte buffer to the device. Parameters are added, MakeReady sorts them and estimates the buffer
 * size, PrepareValues or PrepareSheetValues writes the values, and the bind functions read the
 * texture and sampler sections back. MakeReady has to come before writing, since records identify
 * a parameter by its position in the sorted list. Expected buffers are spelled out word by word,
 * so a layout change must be made on the writing and reading sides together. The last tests cover
 * the text helpers for GLSL sources and uniform names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Shaders/ShaderPropertySheetTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Expected values-buffer bytes, written word by word.
struct ExpectedBytes
{
    std::vector<uint8_t> bytes;
    // Appends the four bytes in the machine's own order, as a plain memory copy into the buffer
    // would.
    void Word(uint32_t w)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&w);
        bytes.insert(bytes.end(), p, p + 4);
    }
    // Position in the low half and element count in the high half: position 2 with three elements
    // is 0x00030002. Both must fit in 16 bits.
    void Header(uint32_t position, uint32_t count) { Word(position | (count << 16)); }
    void Floats(const float* f, size_t n)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(f);
        bytes.insert(bytes.end(), p, p + 4 * n);
    }
    // Counts bytes, not words, unlike Floats, which counts floats.
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
};

std::vector<uint8_t> ToVector(const dynamic_array<uint8_t>& buffer)
{
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

// A program with one scalar, one vector and a 3-matrix array loose; an ordinary constant buffer
// holding a vector and an instancing buffer holding a 2-vector array; a texture, a buffer and a
// sampler. The first sheet holds the scalar, two matrices, the texture, the buffer and one
// element of the instancing array; the second the vector.
class GpuProgramValues : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Gloss = SheetTestName("_GpvGloss");
        m_Color = SheetTestName("_GpvColor");
        m_Mats = SheetTestName("_GpvMats");
        m_CBVec = SheetTestName("_GpvCBVec");
        m_Inst = SheetTestName("_GpvInst");
        m_Tex = SheetTestName("_GpvTex");
        m_Buf = SheetTestName("_GpvBuf");

        // Added out of order: MakeReady sorts matrices last and scalars first.
        m_Params.AddMatrixParam("_GpvMats", 0, 3, 0, 4, -1, -1, &m_NameIds);
        // The argument before the last -1 names the constant buffer by index; -1 leaves the
        // parameter loose, while 0 and 1 below put one in each buffer.
        m_Params.AddVectorParam("_GpvColor", 192, 0, 0, 4, -1, -1, &m_NameIds);
        // The packed argument holds a struct index of -1 in its low 32 bits and no flags above it.
        m_Params.AddValueParam("_GpvGloss", 208, 0, 0, 1, 1, -1, static_cast<uint32_t>(-1), &m_NameIds);
        dynamic_array<GpuConstantBuffer>& buffers = m_Params.GetConstantBuffers();
        buffers.push_back(GpuConstantBuffer());
        buffers.back().name = SheetTestName("_GpvCB");
        buffers.back().size = 16;
        buffers.push_back(GpuConstantBuffer());
        buffers.back().name = SheetTestName("OndrelInstancingGpv");
        buffers.back().size = 32;
        // The kind decides which writer handles the buffer: PrepareValues skips an instancing
        // buffer, PrepareSheetValues writes it.
        buffers.back().kind = kConstantBufferInstancing;
        m_Params.AddVectorParam("_GpvCBVec", 0, 0, 0, 4, 0, -1, &m_NameIds);
        m_Params.AddVectorParam("_GpvInst", 0, 2, 0, 4, 1, -1, &m_NameIds);
        m_Params.AddTextureParam("_GpvTex", 3, 2, false, 2, &m_NameIds);
        m_Params.AddBufferParam("_GpvBuf", 5, &m_NameIds, -1, -1);
        m_Params.GetSamplers().push_back(GpuSamplerParameter{0x11, 4});
        // From here on the loose list reads scalar, colour, matrices, at positions 0, 1 and 2; the
        // expected headers use those numbers.
        m_Params.MakeReady();

        for (int i = 0; i < 32; ++i)
            m_Matrices[i] = static_cast<float>(i + 1);
        m_First.SetFloat(m_Gloss, 0.25f, 0);
        // The parameter has three matrices but the property holds two, so the writers have to deal
        // with a shortfall.
        m_First.SetArrayProperty(m_Mats, kShaderPropMatrix, m_Matrices, 2);
        m_First.SetTextureID(m_Tex, TextureID(77), 2, 0);
        m_First.SetBuffer(m_Buf, 99, 0);
        // One element for an array of two, the same kind of shortfall in the instancing buffer.
        m_First.SetArrayProperty(m_Inst, kShaderPropVector, m_InstValue, 1);
        m_Second.SetVector(m_Color, Vector4f(1, 2, 3, 4), 0);
    }

    // Sixteen bytes in the order texture id, bind point, sampler bind point and flag word, the
    // layout that BindTexturesFromValues reads back.
    void TextureRecord(ExpectedBytes& e)
    {
        e.Word(77);
        e.Word(3);
        e.Word(2);
        e.Zeros(4); // not multisampled, padding zero
    }

    // m_CBVec is put into neither sheet, which makes it the missing value in the tests.
    FastPropertyName m_Gloss, m_Color, m_Mats, m_CBVec, m_Inst, m_Tex, m_Buf;
    GpuProgramParameters m_Params;
    GpuProgramParameters::NameIdSet m_NameIds{kMemTempAlloc};
    ShaderPropertySheet m_First{kMemShader}, m_Second{kMemShader};
    // Two 4x4 matrices, numbered 1 to 32.
    float m_Matrices[32];
    float m_InstValue[4] = {5, 6, 7, 8};
};

class SamplerRecordingDevice : public RecordingGfxDevice
{
public:
    // Copies the array so that a test can look at it after the binding call has returned.
    void SetSamplers(int stage, int count, const GfxSamplerParam* samplers) override
    {
        calls.push_back({stage, std::vector<GfxSamplerParam>(samplers, samplers + count)});
    }
    struct Call
    {
        int stage;
        std::vector<GfxSamplerParam> samplers;
    };
    std::vector<Call> calls;
};
} // namespace

// Names of the object-to-world and world-to-object matrices go to dedicated slots instead of the
// parameter lists, while the view matrix fills its slot and is listed as well.
TEST(GpuProgramParameters, BuiltinMatricesFillTheirSlotsAndOnlyPlainIdsEnterTheNameSet)
{
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    GpuProgramParameters params;
    GpuProgramParameters::NameIdSet ids(kMemTempAlloc);
    dynamic_array<GpuConstantBuffer>& buffers = params.GetConstantBuffers();
    buffers.push_back(GpuConstantBuffer());
    buffers.back().name = SheetTestName("_GppCB");
    buffers.back().size = 128;

    params.AddMatrixParam("ondrel_ObjectToWorld", 0, 0, 0, 4, 0, -1, &ids);
    // A 4x4 value with matrix flags packed above the struct index. The index -1 fills the low 32
    // bits, so the flags can only be told apart because they lie higher.
    params.AddValueParam("ondrel_MatrixV", 64, 0, 0, 4, 4, -1,
        static_cast<int64_t>(static_cast<uint32_t>(-1) | kGpuParamStructFlagMatrix | kGpuParamStructFlagVectorized), &ids);
    // A second spelling that ends up in the world-to-object slot, here with three rows and outside
    // the constant buffers.
    params.AddMatrixParam("_World2Object", 128, 0, 0, 3, -1, -1, &ids);
    params.AddVectorParam("_GppB", 0, 0, 0, 4, -1, -1, &ids);
    params.AddVectorParam("_GppA", 16, 0, 0, 4, -1, -1, &ids);
    params.AddVectorParam("_GppA", 32, 0, 0, 4, -1, -1, &ids); // same name again

    const BuiltinMatrixParameter& objectToWorld = params.GetBuiltinMatrixParam(kBuiltinMatrixObjectToWorld);
    EXPECT_EQ(objectToWorld.index, 0);
    EXPECT_EQ(objectToWorld.rowCount, 4);
    // The slot takes the name and size of the buffer at index 0, so that buffer must be in the
    // list before the parameter is added.
    EXPECT_EQ(objectToWorld.constantBufferName, buffers[0].name.index);
    EXPECT_EQ(objectToWorld.constantBufferSize, 128);
    EXPECT_EQ(params.GetBuiltinMatrixParam(kBuiltinMatrixWorldToObject).index, 128);
    EXPECT_EQ(params.GetBuiltinMatrixParam(kBuiltinMatrixWorldToObject).rowCount, 3);
    const BuiltinMatrixParameter& view = params.GetBuiltinMatrixParam(kBuiltinMatrixView);
    EXPECT_EQ(view.index, 64);
    EXPECT_EQ(view.vectorized, 1);
    // A loose parameter has no buffer, which is stored as name 0.
    EXPECT_EQ(view.constantBufferName, 0);

    // Object-to-world stays out of both lists; the view matrix is listed.
    EXPECT_TRUE(buffers[0].valueParams.empty());
    // The view matrix, _GppB and _GppA twice: a repeated name adds a second list entry although
    // the name set keeps it once.
    ASSERT_EQ(params.GetValueParams().size(), 4u);
    EXPECT_EQ(params.GetValueParams()[0].name.GetName(), std::string("ondrel_MatrixV"));
    EXPECT_EQ(params.GetValueParams()[0].flags, kGpuParamFlagMatrix | kGpuParamFlagVectorizedMatrix);

    // The set holds the two plain names once each, sorted; the built-in view matrix id is left out.
    FastPropertyName a = SheetTestName("_GppA"), b = SheetTestName("_GppB");
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], std::min(a.index, b.index));
    EXPECT_EQ(ids[1], std::max(a.index, b.index));
}

// Covers the sort order, the three counts that divide the sorted list, and the size estimate, all
// of which MakeReady derives from the added parameters.
TEST(GpuProgramParameters, MakeReadySortsCountsAndEstimatesTheBufferSize)
{
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    GpuProgramParameters params;
    params.AddMatrixParam("_GprM", 0, 0, 0, 4, -1, -1, nullptr);                 // matrix: 68
    // Vectors narrower than four components still take 16 bytes per element, so four of them need
    // 64 bytes plus the header.
    params.AddVectorParam("_GprV3", 0, 4, 0, 3, -1, -1, nullptr);                 // vector array of 4: 4 + 64
    params.AddValueParam("_GprVM", 0, 0, 0, 4, 4, -1, static_cast<uint32_t>(-1), nullptr); // a 4x4 without the matrix flag
    params.AddValueParam("_GprS", 0, 2, 0, 1, 1, -1, static_cast<uint32_t>(-1), nullptr);  // scalar array of 2: 4 + 8
    params.AddVectorParam("_GprV2", 0, 0, 0, 2, -1, -1, nullptr);                 // vector: 20
    params.AddTextureParam("_GprT", 0, -1, false, 2, nullptr);
    params.AddBufferParam("_GprB", 0, nullptr, -1, -1);
    params.GetSamplers().push_back(GpuSamplerParameter{1, 2});
    dynamic_array<GpuConstantBuffer>& buffers = params.GetConstantBuffers();
    buffers.push_back(GpuConstantBuffer());
    // An empty buffer still adds 4 bytes, the end word of its value list.
    buffers.back().kind = kConstantBufferBuiltin;
    params.MakeReady();

    // _GprV2 was added after _GprV3 yet comes before it, so the vectors are not simply left in the
    // order of adding.
    const char* expectedOrder[] = {"_GprS", "_GprV2", "_GprV3", "_GprVM", "_GprM"};
    ASSERT_EQ(params.GetValueParams().size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(params.GetValueParams()[i].name.GetName(), std::string(expectedOrder[i])) << i;
    EXPECT_EQ(params.GetScalarCount(), 1);
    EXPECT_EQ(params.GetVectorCount(), 3); // the unflagged 4x4 counts with the vectors
    // The scalar, vector and matrix counts must add up to the list length, here 1 + 3 + 1 = 5.
    EXPECT_EQ(params.GetMatrixCount(), 1);
    // Global list 4 + 12 + 20 + 68 + 20 (the unflagged 4x4 as a vector) + 68, the built-in
    // buffer 4, one texture 16, one buffer 20, one sampler 8, and 12.
    EXPECT_EQ(params.GetValuesSizeEstimate(), 4u + 12 + 20 + 68 + 20 + 68 + 4 + 16 + 20 + 8 + 12);
}

// Short lists sort in place and long ones with the library's stable sort: either way parameters
// of one shape keep the order they were added in.
TEST(GpuProgramParameters, MakeReadyKeepsTheAddedOrderWithinEachShapeForShortAndLongLists)
{
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    // Empty and tiny lists are included along with lengths on both sides of 32, to reach the two
    // ways of sorting.
    for (int count : {0, 1, 2, 3, 31, 32, 33, 40})
    {
        GpuProgramParameters params;
        std::vector<std::string> expected[3];
        for (int i = 0; i < count; ++i)
        {
            // Matrices, vectors and scalars in turn, so that every shape is out of place.
            const std::string name = "_GprOrder" + std::to_string(i);
            // Index 0 gives a matrix, 1 a vector and 2 a scalar, then it repeats. Three parameters
            // therefore have to come out as 2, 1, 0.
            const int shape = 2 - i % 3;
            if (shape == 2)
                params.AddMatrixParam(name.c_str(), i, 0, 0, 4, -1, -1, nullptr);
            else
                params.AddVectorParam(name.c_str(), i, 0, 0, shape == 1 ? 4 : 1, -1, -1, nullptr);
            expected[shape].push_back(name);
        }
        params.MakeReady();
        std::vector<std::string> order;
        // Joining the groups in the order scalar, vector, matrix gives the stable result, because
        // each group was filled in the order of adding.
        for (const std::vector<std::string>& names : expected)
            order.insert(order.end(), names.begin(), names.end());
        ASSERT_EQ(params.GetValueParams().size(), order.size()) << count;
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(params.GetValueParams()[i].name.GetName(), order[i]) << count << " at " << i;
        EXPECT_EQ(params.GetScalarCount(), static_cast<int>(expected[0].size())) << count;
        EXPECT_EQ(params.GetVectorCount(), static_cast<int>(expected[1].size())) << count;
        EXPECT_EQ(params.GetMatrixCount(), static_cast<int>(expected[2].size())) << count;
    }
}

// A refused parameter leaves the list as it was and logs one entry with its name, which is how the
// refusals are told apart here.
TEST(GpuProgramParameters, OversizedArraysAndFullListsAreRefused)
{
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    LogEntryCapture log;
    GpuProgramParameters params;
    // The element count has 16 bits in the record header, so 65536 is one too many.
    params.AddVectorParam("_GpoHuge", 0, 65536, 0, 4, -1, -1, nullptr);
    params.AddVectorParam("_GpoNegative", 0, -1, 0, 4, -1, -1, nullptr);
    // Names constant buffer 3 although the program has none.
    params.AddVectorParam("_GpoMissingBuffer", 0, 0, 0, 4, 3, -1, nullptr);
    // The packed argument 0 means struct index 0 with no flags, and no struct has been added.
    params.AddValueParam("_GpoMissingStruct", 0, 0, 0, 1, 4, -1, 0, nullptr);
    EXPECT_TRUE(params.GetValueParams().empty());
    EXPECT_EQ(log.Count("_GpoHuge"), 1u);
    EXPECT_EQ(log.Count("_GpoNegative"), 1u);
    EXPECT_EQ(log.Count("_GpoMissingBuffer"), 1u);
    EXPECT_EQ(log.Count("_GpoMissingStruct"), 1u);

    // 65535 is the largest count the header can hold and is accepted.
    params.AddVectorParam("_GpoLargest", 0, 65535, 0, 4, -1, -1, nullptr);
    // Starts at 1 because the entry above already takes the first place. Repeating one name is
    // fine, as the list does not remove duplicates.
    for (int i = 1; i < kGpuMaxParameterListEntries; ++i)
        params.AddVectorParam("_GpoMany", 0, 0, 0, 4, -1, -1, nullptr);
    EXPECT_EQ(params.GetValueParams().size(), static_cast<size_t>(kGpuMaxParameterListEntries));
    params.AddVectorParam("_GpoOneTooMany", 0, 0, 0, 4, -1, -1, nullptr);
    EXPECT_EQ(params.GetValueParams().size(), static_cast<size_t>(kGpuMaxParameterListEntries));
    EXPECT_EQ(log.Count("_GpoOneTooMany"), 1u);
}

// Every parameter of the loose list and of the ordinary buffer gets a record, whether or not a
// sheet has a value, so the layout does not depend on the sheets. The second sheet is used for a
// name the first one lacks.
TEST_F(GpuProgramValues, PrepareValuesWritesEveryParameterWithZeroFillAndPatches)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // The extra byte also shifts the records off word alignment, so the writer cannot rely on
    // aligned positions.
    buffer.push_back(0xAB); // appended after what is there
    GfxPatchInfo patches;
    bool perRenderer = false;
    m_Params.PrepareValues(buffer, &m_First, &m_Second, &patches, 1000, &perRenderer);

    ExpectedBytes e;
    e.bytes.push_back(0xAB);
    const float gloss = 0.25f, color[4] = {1, 2, 3, 4};
    e.Header(0, 1);
    e.Floats(&gloss, 1);
    e.Header(1, 1); // a non-array vector: count 1, 16 bytes
    e.Floats(color, 4);
    e.Header(2, 3); // three matrices, the property holds two
    e.Floats(m_Matrices, 32);
    e.Zeros(64);
    // Ends the loose list. It reads as position 0xFFFF with count 0, so that position cannot
    // belong to a parameter.
    e.Word(0xFFFF);
    // Positions start again at 0 in each constant buffer.
    e.Header(0, 1); // the ordinary buffer's vector is found nowhere: zeros
    e.Zeros(16);
    e.Word(0xFFFF);
    e.Word(0xFFFF); // the instancing buffer is skipped
    // Textures begin with a count, whereas the buffer records below run until an end word.
    e.Word(1);
    TextureRecord(e);
    // A buffer record is its position in the buffer list and then the id, 99; 0xFFFFFFFF closes
    // the list.
    e.Word(0);
    e.Word(99);
    e.Word(0xFFFFFFFF);
    // One sampler follows, as two words: the sampler value and its bind point.
    e.Word(1);
    e.Word(0x11);
    e.Word(4);
    EXPECT_EQ(ToVector(buffer), e.bytes);

    // The vector from the second sheet and the missing one are patched; first-sheet values are not.
    EXPECT_TRUE(patches.patches[GfxPatchInfo::kFloat].empty());
    EXPECT_TRUE(patches.patches[GfxPatchInfo::kMatrix].empty());
    EXPECT_TRUE(patches.patches[GfxPatchInfo::kTexture].empty());
    EXPECT_TRUE(patches.patches[GfxPatchInfo::kBuffer].empty());
    // Patches are kept by type. The matrix array is short by one element but comes from the first
    // sheet, so it gets none.
    ASSERT_EQ(patches.patches[GfxPatchInfo::kVector].size(), 2u);
    const GfxPatch& fromSecond = patches.patches[GfxPatchInfo::kVector][0];
    // 1000 is the base passed in, 1 the byte already there, 8 the scalar's record and 4 the
    // colour's own header. The patch points at the values, at 1013, not at the header.
    EXPECT_EQ(fromSecond.bufferOffset, 1000u + 1 + 8 + 4);
    EXPECT_EQ(fromSecond.nameId, m_Color.index);
    EXPECT_EQ(fromSecond.propertyElementCount, 1);
    EXPECT_EQ(fromSecond.parameterElementCount, 1);
    EXPECT_EQ(fromSecond.zero32, 0u);
    const GfxPatch& missing = patches.patches[GfxPatchInfo::kVector][1];
    // The loose list takes 8 + 20 + 196 + 4 = 228 bytes. After it comes this vector's header, so
    // its zeros start at 1233.
    EXPECT_EQ(missing.bufferOffset, 1000u + 1 + 228 + 4);
    EXPECT_EQ(missing.nameId, m_CBVec.index);
    EXPECT_EQ(patches.elementTotals[GfxPatchInfo::kVector], 2u);
    EXPECT_FALSE(perRenderer);

    // The estimate reserved all of it up front.
    EXPECT_EQ(m_Params.GetValuesSizeEstimate(), 312u);
    EXPECT_LE(buffer.size() - 1, m_Params.GetValuesSizeEstimate());
}

// Absent properties are left out instead of being zeroed, so the output can be laid over values
// that were prepared earlier.
TEST_F(GpuProgramValues, PrepareSheetValuesWritesOnlyWhatTheSheetHolds)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    m_Params.PrepareSheetValues(buffer, m_First);

    ExpectedBytes e;
    const float gloss = 0.25f;
    e.Header(0, 1);
    e.Floats(&gloss, 1);
    // The position stays 2 although this is the second record: it refers to the sorted list, not
    // to the order of writing.
    e.Header(2, 2); // the colour is absent; two matrices, no zero fill
    e.Floats(m_Matrices, 32);
    e.Word(0xFFFF);
    e.Word(0xFFFF); // the ordinary buffer's vector is absent
    e.Header(0, 1); // the instancing buffer is written, min(1, 2) elements
    e.Floats(m_InstValue, 4);
    e.Word(0xFFFF);
    e.Word(1);
    TextureRecord(e);
    e.Word(0);
    e.Word(99);
    e.Word(0xFFFFFFFF);
    // The program does have a sampler, but a sheet holds no sampler values, so the count is 0.
    e.Word(0); // no samplers
    EXPECT_EQ(ToVector(buffer), e.bytes);

    // A sheet with nothing the program reads, and a texture of another dimension.
    GpuProgramParameters cubeOnly;
    // The same texture name, but with dimension 4 where the sheet's texture was set with 2. The
    // mismatch counts as absent.
    cubeOnly.AddTextureParam("_GpvTex", 0, -1, false, 4, nullptr);
    cubeOnly.MakeReady();
    buffer.clear();
    cubeOnly.PrepareSheetValues(buffer, m_First);
    ExpectedBytes none;
    // With nothing to write, what remains is the end of the loose list, a texture count of 0, the
    // end of the buffer records and a sampler count of 0.
    none.Word(0xFFFF);
    none.Word(0);
    none.Word(0xFFFFFFFF);
    none.Word(0);
    EXPECT_EQ(ToVector(buffer), none.bytes);
}

// Each bind function takes a cursor at the start of its section and returns the position just
// after it. The sections carry no type tag, so the calls must come in the order in which they were
// written.
TEST(GpuProgramParameters, BindingFromValuesCallsTheDeviceOnlyForRecordsAndSkipsTheSection)
{
    SamplerRecordingDevice device;
    ExpectedBytes e;
    e.Word(0); // no textures
    e.Word(2);
    e.Word(5); e.Word(1); e.Word(3); e.Zeros(4);
    // The word 0xFFFFFFFF comes back as a sampler bind point of -1.
    e.Word(6); e.Word(2); e.Word(0xFFFFFFFFu); e.Zeros(4);
    e.Word(0); // no samplers
    e.Word(1);
    e.Word(0x21); e.Word(7);
    const uint8_t* cursor = e.bytes.data();

    cursor = BindTexturesFromValues(cursor, device, 1);
    // An empty section is just its count, so the cursor moves by 4 bytes and the device is not
    // called.
    EXPECT_EQ(cursor, e.bytes.data() + 4);
    EXPECT_EQ(device.Count(kGfxSlotSetTextures), 0u);
    cursor = BindTexturesFromValues(cursor, device, 1);
    // 4 bytes so far, then a count of 4 and two records of 16, which makes 40.
    EXPECT_EQ(cursor, e.bytes.data() + 40);
    ASSERT_EQ(device.Count(kGfxSlotSetTextures), 1u);
    const RecordedGfxCall& call = device.Last(kGfxSlotSetTextures);
    // The recorded integers are the stage and the number of textures; both textures go to the
    // device in one call.
    EXPECT_EQ(call.ints, (std::vector<int64_t>{1, 2}));
    ASSERT_EQ(call.bytes.size(), 2 * sizeof(GfxTextureParam));
    GfxTextureParam textures[2];
    // The recorded bytes are copied into real structs, since a byte buffer cannot be read through
    // a struct pointer without concern for alignment.
    std::memcpy(textures, call.bytes.data(), sizeof(textures));
    EXPECT_EQ(textures[0].textureID, TextureID(5));
    EXPECT_EQ(textures[0].bindPoint, 1);
    EXPECT_EQ(textures[0].samplerBindPoint, 3);
    EXPECT_EQ(textures[1].textureID, TextureID(6));
    EXPECT_EQ(textures[1].samplerBindPoint, -1);

    cursor = BindSamplersFromValues(cursor, device, 2);
    EXPECT_TRUE(device.calls.empty());
    cursor = BindSamplersFromValues(cursor, device, 2);
    // The last section is a count and one 8-byte record, which brings the cursor exactly to the
    // end of the data.
    EXPECT_EQ(cursor, e.bytes.data() + e.bytes.size());
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0].stage, 2);
    ASSERT_EQ(device.calls[0].samplers.size(), 1u);
    EXPECT_EQ(device.calls[0].samplers[0].sampler, 0x21u);
    EXPECT_EQ(device.calls[0].samplers[0].bindPoint, 7);
}

// Blocks guarded by the given define are cut out and joined into the result, and the text around
// them goes to the rest.
TEST(GlslNameHelpers, ExtractDefineBlockTable)
{
    struct Case
    {
        const char* source;
        const char* block;
        const char* rest;
    };
    // The whole define name must match, so VERTEXX is left alone, and a nested #if keeps its own
    // #endif inside the block. Two blocks are joined in source order. One character after the
    // closing #endif is dropped, as in "A" and "B" with a single newline between them. A block
    // without an end stays in the rest and gives an empty result.
    const Case cases[] = {
        {"void main(){}", "", "void main(){}"},
        {"A\n#ifdef VERTEX\nv();\n#endif\nB", "\nv();\n", "A\nB"},
        {"#ifdef VERTEXX\nx\n#endif\n", "", "#ifdef VERTEXX\nx\n#endif\n"},
        {"#ifdef VERTEX\n#if X\ny\n#endif\nz\n#endif\nF", "\n#if X\ny\n#endif\nz\n", "F"},
        {"#ifdef VERTEX\na\n#endif\nM\n#ifdef VERTEX\nb\n#endif\nE", "\na\n\nb\n", "M\nE"},
        {"#ifdef VERTEX\nopen", "", "#ifdef VERTEX\nopen"},          // unterminated
        {"#ifdef VERTEX\na\n#endif", "\na\n", ""},                    // "#endif" ends the source
        {"#ifdef VERTEX\r\na\r\n#endif\r\nT", "\r\na\r\n", "\nT"},    // CRLF: only the CR is dropped
        {"#ifdef VERTEX", "", "#ifdef VERTEX"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        // Starts with text in it to show that the output is replaced, not appended to.
        core::string rest("garbage");
        const core::string block = ExtractDefineBlock("VERTEX", core::string(c.source), &rest);
        EXPECT_STREQ(block.c_str(), c.block) << c.source;
        EXPECT_STREQ(rest.c_str(), c.rest) << c.source;
        // The rest is optional; passing null must not change the extracted block.
        EXPECT_STREQ(ExtractDefineBlock("VERTEX", core::string(c.source), nullptr).c_str(), c.block);
    }
}

TEST(GlslNameHelpers, ArrayAndStructMemberNames)
{
    bool zero = true;
    // The "[0]" ending marks an array even with a size of 1, and the flag reports that the ending
    // was found.
    EXPECT_TRUE(IsArrayUniformName("a[0]", 4, 1, zero));
    EXPECT_TRUE(zero);
    // Nothing stands before the bracket, so this is no array name. The flag was true and has to be
    // reset.
    EXPECT_FALSE(IsArrayUniformName("[0]", 3, 1, zero));
    EXPECT_FALSE(zero);
    // A size above 1 is enough without a suffix, and the flag then stays false.
    EXPECT_TRUE(IsArrayUniformName("abc", 3, 2, zero));
    EXPECT_FALSE(zero);
    EXPECT_FALSE(IsArrayUniformName("a[1]", 4, 0, zero));

    struct Case
    {
        const char* name;
        int result;
        const char* structName;
        int index;
        const char* member;
        const char* error;
    };
    // A result of 1 means the name has the form of a struct array member, not that it was split:
    // the rows with an error return 1 too. Callers must look at the error text as well. The index
    // has to fit an int and be written without extra leading zeros, so 99999999999 and 00 are
    // refused. Names without a member part return 0 with no error.
    const Case cases[] = {
        {"light[2].color", 1, "light", 2, "color", ""},
        {"light[0].color", 1, "light", 0, "color", ""},
        {"light[x].color", 1, "", -7, "", "array index of struct parameter 'light[x].color' cannot be recognized"},
        {"a[99999999999].b", 1, "", -7, "", "array index of struct parameter 'a[99999999999].b' cannot be recognized"},
        {"a[00].b", 1, "", -7, "", "array index of struct parameter 'a[00].b' cannot be recognized"},
        {"a].b", 1, "", -7, "", "array index of struct parameter 'a].b' cannot be recognized"},
        {"a[1].b[2].c", 1, "", -7, "", "struct parameter 'a[1].b[2].c' has nested arrays"},
        {"plain", 0, "", -7, "", ""},
        {"a[", 0, "", -7, "", ""},
        {"[0]", 0, "", -7, "", ""},
        {"", 0, "", -7, "", ""},
    };
    for (const Case& c : cases)
    {
        core::string structName, member, error;
        // A value no row can produce, so the rows expecting -7 show that the index is left
        // untouched when there is nothing to report.
        int index = -7;
        EXPECT_EQ(SplitStructArrayMemberName(c.name, structName, member, index, error), c.result) << c.name;
        EXPECT_STREQ(structName.c_str(), c.structName) << c.name;
        EXPECT_STREQ(member.c_str(), c.member) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
        EXPECT_STREQ(error.c_str(), c.error) << c.name;
    }
}
