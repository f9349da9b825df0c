// A shader's stored form: which platform's program data a read unpacks on each device, what bad
// tables unpack, what the writer and the reference remapper touch, and the checks on the program
// data table before an entry is handed out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Tests/Runtime/Core/LabelAllocationCounter.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderPassTestSupport.h"
#include "Tests/Runtime/Shaders/SubProgramEntryWriter.h"
#include "Tests/Support/ScriptedGLDriver.h"

namespace
{
namespace A = ShaderAssetWriter;
namespace W = SubProgramEntryWriter;
using ShaderPassTesting::LogEntryCapture;
using ShaderPassTesting::ShaderDeviceFixture;

using ShaderPtr = std::unique_ptr<Shader, void (*)(Shader*)>;

ShaderPtr NewShader()
{
    return ShaderPtr(ONDREL_NEW(Shader, kMemShader)(kMemShader), [](Shader* s) { ONDREL_DELETE(s, kMemShader); });
}

// The streamed read of stored bytes into the shader, over blocks of 256 bytes (or `block`).
void ReadInto(Shader& shader, const A::Bytes& bytes, size_t block = 256)
{
    BlockCopy copy(bytes, block);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), bytes.size(), block);
    BinaryReadTransfer read;
    read.SetupRead(0).InitRead(cacher, 0, bytes.size());
    shader.TransferRead(read);
    EXPECT_EQ(read.GetCache().End(), bytes.size());
}

// Program data of one entry whose code names the platform.
A::Bytes ProgramDataOf(uint32_t platform)
{
    W::Entry entry;
    entry.programType = 4;
    entry.code = "code of platform " + std::to_string(platform);
    return W::WriteProgramData({W::Write(entry)});
}


class ShaderTransferTest : public ShaderDeviceFixture
{
};
} // namespace

TEST(ShaderCompilerPlatforms, RendererKindsMapThroughTheTable)
{
    const std::pair<int, uint32_t> kCases[] = {{8, 5}, {11, 9}, {16, 14}, {17, 15}, {2, 4}, {18, 4}, {23, 20}, {4, 21}, {21, 18},
        {24, 21}, {100, 21}, {-1, 21}};
    for (const auto& c : kCases)
        EXPECT_EQ(GetShaderCompilerPlatformForRenderer(c.first), c.second) << "renderer " << c.first;
}

TEST_F(ShaderTransferTest, AReadUnpacksOnlyTheRunningPlatformsSlice)
{
    struct Case
    {
        const char* what;
        int renderer;
        std::vector<uint32_t> platforms;
        std::function<void(A::Table&)> edit;
        int unpacked; // index into platforms, -1 for nothing
        const char* message;
    };
    const auto none = [](A::Table&) {};
    const Case kCases[] = {
        {"the device's platform", kGfxRendererMetal, {5, 14}, none, 1, nullptr},
        {"first of two of the platform", kGfxRendererOpenGLES20, {14, 5, 5}, none, 1, nullptr},
        {"platform missing", kGfxRendererMetal, {5}, none, 0, "Desired shader compiler platform 14 is not available in shader blob"},
        {"no device platform", kGfxRendererNull, {14, 5}, none, 0, nullptr},
        {"no platforms", kGfxRendererMetal, {}, none, -1, nullptr},
        {"no decompressed lengths", kGfxRendererMetal, {14}, [](A::Table& t) { t.decompressedLengths.clear(); }, -1, nullptr},
        {"offset at the blob's end", kGfxRendererMetal, {14}, [](A::Table& t) { t.offsets[0] = static_cast<uint32_t>(t.blob.size()); }, -1,
            nullptr},
        {"zero compressed length", kGfxRendererMetal, {14}, [](A::Table& t) { t.compressedLengths[0] = 0; }, -1, nullptr},
        {"zero decompressed length", kGfxRendererMetal, {14}, [](A::Table& t) { t.decompressedLengths[0] = 0; }, -1, nullptr},
        // Bad slices: nothing unpacked, one error, nothing read beyond the blob.
        {"slice past the blob", kGfxRendererMetal, {14}, [](A::Table& t) { t.compressedLengths[0] += 1; }, -1,
            "Failed to decompress shader program data for platform 14"},
        {"more than the slice holds", kGfxRendererMetal, {14}, [](A::Table& t) { t.decompressedLengths[0] += 1; }, -1,
            "Failed to decompress shader program data for platform 14"},
        {"less than the slice holds", kGfxRendererMetal, {14}, [](A::Table& t) { t.decompressedLengths[0] -= 1; }, -1,
            "Failed to decompress shader program data for platform 14"},
        {"beyond what LZ4 can expand", kGfxRendererMetal, {14}, [](A::Table& t) { t.decompressedLengths[0] = t.compressedLengths[0] * 255 + 17; },
            -1, "Failed to decompress shader program data for platform 14"},
        {"short offsets", kGfxRendererMetal, {5, 14}, [](A::Table& t) { t.offsets.pop_back(); }, -1,
            "Failed to decompress shader program data for platform 14"},
        {"short compressed lengths", kGfxRendererMetal, {5, 14}, [](A::Table& t) { t.compressedLengths.pop_back(); }, -1,
            "Failed to decompress shader program data for platform 14"},
        {"corrupt slice", kGfxRendererMetal, {14}, [](A::Table& t) { t.blob.assign(t.blob.size(), 0xFF); }, -1,
            "Failed to decompress shader program data for platform 14"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        UseRenderer(c.renderer);
        std::vector<A::Slice> slices;
        for (uint32_t platform : c.platforms)
            slices.push_back(A::Slice{platform, ProgramDataOf(platform + 100 * static_cast<uint32_t>(slices.size()))});
        A::StoredShader stored;
        stored.assetName = "Unpack";
        stored.table = A::MakeTable(slices);
        c.edit(stored.table);
        const A::Bytes bytes = A::Write(stored);

        ShaderPtr shader = NewShader();
        {
            LogEntryCapture log;
            ReadInto(*shader, bytes);
            EXPECT_EQ(log.Entries().size(), c.message != nullptr ? 1u : 0u);
            if (c.message != nullptr)
            {
                EXPECT_EQ(log.Count(c.message), 1u);
            }
        }
        const std::vector<uint8_t> data(shader->GetProgramData().begin(), shader->GetProgramData().end());
        if (c.unpacked < 0)
            EXPECT_TRUE(data.empty());
        else
            EXPECT_EQ(data, slices[static_cast<size_t>(c.unpacked)].programData);
        EXPECT_STREQ(shader->GetAssetName(), "Unpack");
        // Reading the same bytes again holds nothing more: the table, the blob and the
        // decompressor live only during the read (the log keeps what it reports, so only
        // silent cases are counted).
        if (c.message == nullptr)
        {
            LabelAllocationCounter temporaries(kMemTempAlloc);
            ReadInto(*shader, bytes);
            EXPECT_EQ(temporaries.Live(), 0);
        }
    }
}

// The reader decompresses the slice from the block where the blob lies whole, else from a copy of
// the slice alone: the same program data either way, and the read ends where the object does.
TEST_F(ShaderTransferTest, TheSliceUnpacksTheSameWhereverTheBlobLies)
{
    UseRenderer(kGfxRendererMetal);
    std::vector<A::Slice> slices;
    for (uint32_t platform : {5u, 14u, 9u})
        slices.push_back(A::Slice{platform, ProgramDataOf(platform)});
    A::StoredShader stored;
    stored.assetName = "Blocks";
    stored.table = A::MakeTable(slices);
    const A::Bytes bytes = A::Write(stored);
    for (size_t block : {4, 12, 64, 256, 65536})
    {
        ShaderPtr shader = NewShader();
        LogEntryCapture log;
        ReadInto(*shader, bytes, block);
        EXPECT_TRUE(log.Entries().empty()) << block;
        EXPECT_EQ(std::vector<uint8_t>(shader->GetProgramData().begin(), shader->GetProgramData().end()), slices[1].programData) << block;
    }
}

TEST_F(ShaderTransferTest, TheWriterLeavesTheTableEmptyAndAlwaysWritesBaked)
{
    ShaderPtr shader = NewShader();
    shader->NamedObject::SetName("Layout");
    shader->GetParsedForm()->m_Name = "Tests/Layout";
    shader->GetDependencies().push_back(PPtr<Shader>(1234));
    shader->GetDependencies().push_back(PPtr<Shader>(-56));
    shader->SetBaked(false);
    shader->GetProgramData().resize_initialized(8, 0xAB);
    const A::Bytes bytes = WriteObjectBytes(*shader, 0);

    // The tail after the parsed form: five empty arrays, two references, the baked byte.
    A::Bytes tail(20, 0);
    A::Put<int32_t>(tail, 2);
    for (int32_t id : {1234, -56})
    {
        A::Put<int32_t>(tail, id); // no file being written: the instance id, path 0
        A::Put<int64_t>(tail, 0);
    }
    tail.insert(tail.end(), {1, 0, 0, 0});
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(A::Bytes(bytes.end() - static_cast<ptrdiff_t>(tail.size()), bytes.end()), tail);

    // After the build the parsed form is gone: an empty one is written in its place.
    ShaderPtr fresh = NewShader();
    fresh->NamedObject::SetName("Layout");
    fresh->GetDependencies() = shader->GetDependencies();
    shader->SetBaked(true); // a baked build keeps the dependency list
    {
        GLConsoleCapture console; // the empty form cannot run
        shader->BuildRuntimeShader();
    }
    ASSERT_EQ(shader->GetParsedForm(), nullptr);
    EXPECT_EQ(WriteObjectBytes(*shader, 0), WriteObjectBytes(*fresh, 0));

    // The remapper visits the dependency list only.
    struct Remap final : GenerateIDFunctor
    {
        std::vector<SInt32> seen;
        SInt32 GenerateInstanceID(SInt32 id, TransferMetaFlags) override
        {
            seen.push_back(id);
            return id + 1;
        }
    } remap;
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&remap);
    fresh->TransferRemapPPtr(transfer);
    EXPECT_EQ(remap.seen, (std::vector<SInt32>{1234, -56}));
    EXPECT_EQ(fresh->GetDependencies()[0].GetInstanceID(), 1235);
    EXPECT_EQ(fresh->GetDependencies()[1].GetInstanceID(), -55);
}

TEST_F(ShaderTransferTest, AProgramDataEntryIsHandedOutOnlyWhenTheWholeTableFits)
{
    const A::Bytes valid = W::WriteProgramData({A::Bytes{1, 2, 3}, A::Bytes{4, 5}});
    auto withWord = [&](size_t at, uint32_t value) {
        A::Bytes copy = valid;
        for (int i = 0; i < 4; ++i)
            copy[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        return copy;
    };
    struct Case
    {
        const char* what;
        A::Bytes data;
        uint32_t index;
        std::vector<uint8_t> expected; // empty: no entry
    };
    const Case kCases[] = {
        {"first entry", valid, 0, {1, 2, 3}},
        {"second entry", valid, 1, {4, 5}},
        {"index beyond the count", valid, 2, {}},
        {"no data", {}, 0, {}},
        {"shorter than the count", A::Bytes{1, 0}, 0, {}},
        {"a count the table cannot hold", withWord(0, 1000), 0, {}},
        {"an entry past the data", withWord(16, 5), 1, {}},
        {"an offset past the data", withWord(12, 0xFFFFFFF0u), 1, {}},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        ShaderPtr shader = NewShader();
        shader->GetProgramData().assign(c.data.data(), c.data.data() + c.data.size());
        const uint8_t* data = reinterpret_cast<const uint8_t*>(1);
        uint32_t length = 99;
        const bool found = shader->GetProgramDataBlob(c.index, data, length);
        EXPECT_EQ(found, !c.expected.empty());
        if (found)
            EXPECT_EQ(std::vector<uint8_t>(data, data + length), c.expected);
        else
        {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(length, 0u);
        }
    }
}

