// Sub-programs from parsed records and program data: which records run on the device, the
// messages of missing or broken program data, constant buffers and their kinds, the texture
// limit, and lazy GPU program creation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Shaders/BuiltinConstantBuffers.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Tests/Runtime/Shaders/ShaderPassTestSupport.h"
#include "Tests/Runtime/Shaders/SubProgramEntryWriter.h"

namespace
{
using namespace ShaderPassTesting;
namespace W = SubProgramEntryWriter;

// Sub-programs are created against one shader and one used-property list held here. A sub-program
// can still add to that list when its GPU program is made, so tests let go of their sub-programs
// before the fixture is torn down.
class SubProgramTest : public ShaderDeviceFixture
{
protected:
    void SetUp() override
    {
        ShaderDeviceFixture::SetUp();
        shader = ONDREL_NEW(Shader, kMemShader)(kMemShader);
        shader->SetShaderName("Tests/SubProgram");
        // Messages that are logged once are remembered for the whole process. Without this reset,
        // a message already logged by an earlier test would be missing from the captures here.
        ClearLogMessageOnceSet();
    }
    void TearDown() override
    {
        ONDREL_DELETE(shader, kMemShader);
        ShaderDeviceFixture::TearDown();
    }
    // The position of an entry in the list is the number a record names in m_BlobIndex. With three
    // entries the count and offset table take 4 + 3 * 8 = 28 bytes, so entry 0 starts at byte 28.
    void SetProgramData(const std::vector<W::Bytes>& entries)
    {
        const W::Bytes data = W::WriteProgramData(entries);
        shader->GetProgramData().assign(data.data(), data.data() + data.size());
    }
    // Hands ownership to the caller. Null is an ordinary answer, meaning the record does not run
    // on the current device. The used list is shared by all calls within a test.
    std::unique_ptr<SubProgram> Create(const SerializedSubProgram& record)
    {
        return std::unique_ptr<SubProgram>(SubProgram::CreateFromSerialized(record, &used, *shader));
    }

    Shader* shader = nullptr;
    SubProgram::UsedPropertyList used{kMemTempAlloc};
};

// The defaults accept any tier and ask for no capability, so a test that sets only the type is
// decided by the type alone. No code is set either.
SerializedSubProgram Record(int type, int tier = kSerializedSubProgramAnyTier, uint32_t requirements = 0)
{
    SerializedSubProgram record;
    record.m_GpuProgramType = type;
    record.m_ShaderHardwareTier = tier;
    record.m_ShaderRequirements = requirements;
    return record;
}
} // namespace

TEST_F(SubProgramTest, TierRequirementsAndProgramTypeDecideWhatRuns)
{
    struct Case
    {
        int renderer;
        int type, tier;
        uint32_t requirements;
        bool made;
    };
    // Renderer 11 lists GLSL types 2 and 3; the null renderer takes every type.
    const Case cases[] = {
        {11, 3, 3, 0, true},
        {11, 3, 2, 0, true},  // the active tier
        {11, 3, 0, 0, false}, // another tier
        {11, 3, 3, 1, true},  // a requirement the caps have
        {11, 3, 3, 6, false},
        {11, 5, 3, 0, false},  // a GLSL type the device does not list
        {11, 23, 3, 0, false}, // Metal code
        {4, 23, 3, 0, true},
        {4, 5, 3, 0, true},
        {16, 23, 3, 0, true},
        {16, 3, 3, 0, false},
    };
    // Requirements are a bit mask that the caps must cover in full. With caps of 1, a requirement
    // of 1 passes, while 6 needs two bits that are not there. Tier 3 runs although the active tier
    // is 2, and tier 0 does not.
    for (const Case& c : cases)
    {
        UseRenderer(c.renderer);
        // The tier and the caps are set after each switch of renderer, so every row starts from
        // the same values whatever the switch does to them.
        GetGraphicsCaps().activeTier = 2;
        GetGraphicsCaps().shaderCaps = 1;
        EXPECT_EQ(Create(Record(c.type, c.tier, c.requirements)) != nullptr, c.made)
            << "renderer " << c.renderer << " type " << c.type << " tier " << c.tier << " requirements " << c.requirements;
    }
}

TEST_F(SubProgramTest, ProgramDataGivesCodeOrAWarning)
{
    W::Entry entry;
    entry.programType = 3;
    entry.code = "vertex code";
    entry.keywords = {"SUB_A"};
    W::Bytes broken = W::Write(entry);
    // Three bytes are cut from the last word, the resource count. WriteProgramData records the
    // shortened length, so the entry is found through the table and fails only when it is parsed.
    broken.resize(broken.size() - 3);
    W::Entry metal = entry;
    metal.programType = 23;
    // The order gives the blob indices used below: 0 is good, 1 is cut short and 2 holds type 23.
    SetProgramData({W::Write(entry), broken, W::Write(metal)});

    SerializedSubProgram record = Record(3);
    record.m_BlobIndex = 0;
    auto made = Create(record);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::string(made->GetCode().begin(), made->GetCode().end()), "vertex code");
    // The record itself names no keyword, so this one, like the code, can only have come from the
    // entry.
    EXPECT_TRUE(made->GetKeywords().IsEnabled(GetShaderKeywordIndex("SUB_A")));

    // An entry of a type the device cannot run drops the variant silently.
    record.m_BlobIndex = 2;
    {
        LogEntryCapture log;
        // The record still says type 3, which was accepted for entry 0. It is the type 23 inside
        // the entry that turns the variant away.
        EXPECT_EQ(Create(record), nullptr);
        EXPECT_TRUE(log.Entries().empty());
    }

    const std::string failedLoad = "Failed to load GpuProgram from binary shader data in 'Tests/SubProgram'.";
    const std::string notFound = "Failed to find expected binary shader data in 'Tests/SubProgram'.";
    struct Case
    {
        int renderer;
        uint32_t blob;
        std::string message; // empty: none
    };
    // Index 1 is the cut entry and index 9 lies past the three that exist, which gives two
    // different warnings. Renderer 4, the null renderer, keeps quiet about the same missing entry.
    const Case cases[] = {{11, 1, failedLoad}, {11, 9, notFound}, {4, 9, ""}};
    for (const Case& c : cases)
    {
        UseRenderer(c.renderer);
        record.m_BlobIndex = c.blob;
        // The capture opens after the renderer switch, so it holds only what Create logs.
        LogEntryCapture log;
        auto variant = Create(record);
        // The variant stays, without code.
        ASSERT_NE(variant, nullptr) << c.blob;
        // Unreadable data is treated differently from an unsupported type: the variant exists but
        // has no code, so callers cannot take a non-null result to mean that code was loaded.
        EXPECT_TRUE(variant->GetCode().empty());
        if (c.message.empty())
        {
            EXPECT_TRUE(log.Entries().empty()) << c.renderer;
            continue;
        }
        const auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, c.message);
        EXPECT_EQ(entries[0].mode, kLogModeWarning);
    }
}

TEST_F(SubProgramTest, ConstantBuffersAreRoundedBoundAndClassified)
{
    // The bindings and the buffers are separate lists in a record, so a buffer built here has no
    // bind index of its own.
    auto buffer = [](const char* name, int size) {
        ConstantBuffer b;
        b.m_Name = name;
        b.m_Size = size;
        return b;
    };
    SerializedSubProgram record = Record(3);
    record.m_ConstantBuffers = {buffer("CB20", 20), buffer("CB16", 16), buffer("OndrelInstancingProps", 64)};
    BufferBinding binding;
    binding.m_Name = "CB16";
    binding.m_Index = 5;
    // The binding is matched by name. It is first in its list while CB16 is second among the
    // buffers, so matching by position would give index 5 to CB20.
    record.m_ConstantBufferBindings = {binding};
    auto made = Create(record);
    ASSERT_NE(made, nullptr);
    const dynamic_array<GpuConstantBuffer>& buffers = made->GetParameters().GetConstantBuffers();
    ASSERT_EQ(buffers.size(), 3u);
    // Sizes go up to the next multiple of 16: 20 becomes 32, while 16 is already one and stays.
    EXPECT_EQ(buffers[0].size, 32);
    // A buffer without a binding of its name keeps -1.
    EXPECT_EQ(buffers[0].bindIndex, -1);
    EXPECT_EQ(buffers[1].size, 16);
    EXPECT_EQ(buffers[1].bindIndex, 5);
    EXPECT_EQ(buffers[0].kind, kConstantBufferOrdinary);
    EXPECT_EQ(buffers[2].kind, kConstantBufferInstancing);
    // Each buffer announced once to the device, without data.
    ASSERT_EQ(device.constantBufferUpdates.size(), 3u);
    // The key is made from the rounded size. Anyone looking up CB20 by its declared 20 bytes would
    // build a different key.
    EXPECT_EQ(device.constantBufferUpdates[0].key, MakeConstantBufferKey(buffers[0].name.index, 32));
    for (const auto& update : device.constantBufferUpdates)
        EXPECT_TRUE(update.empty);

    // On Metal the engine-filled buffers of the right size are built-in; a wrong size says so.
    UseRenderer(kGfxRendererMetal);
    struct Case
    {
        const char* name;
        int size;
        int kind;
        std::string message;
    };
    const std::string tail = " in shader 'Tests/SubProgram'. Stereo rendering may not work.";
    const Case cases[] = {
        {"OndrelStereoGlobals", 1088, kConstantBufferBuiltin, ""},
        {"OndrelStereoGlobals", 1024, kConstantBufferOrdinary,
            "Expected size of OndrelStereoGlobals constant buffer is 1088, but found 1024" + tail},
        {"OndrelStereoEyeIndex", 32, kConstantBufferOrdinary, "Expected size of OndrelStereoEyeIndex constant buffer is 16, but found 32" + tail},
        {"OndrelStereoEyeIndices", 32, kConstantBufferBuiltin, ""},
        {"OndrelStereoEyeIndices", 16, kConstantBufferOrdinary,
            "Expected size of OndrelStereoEyeIndices constant buffer is 32, but found 16" + tail},
        {"OndrelDrawCallInfo", 48, kConstantBufferOrdinary, "Expected size of OndrelDrawCallInfo constant buffer is 16, but found 48" + tail},
        {"OndrelDrawCallInfo", 12, kConstantBufferBuiltin, ""}, // rounded to 16 first
    };
    // The size is compared after rounding: 12 becomes 16 and matches, while 48 stays 48 and does
    // not. A buffer of the wrong size is still created, as an ordinary one with a warning, so the
    // variant is never null here.
    for (const Case& c : cases)
    {
        // The record needs type 23 now, because the renderer has been switched to Metal.
        SerializedSubProgram metal = Record(23);
        metal.m_ConstantBuffers = {buffer(c.name, c.size)};
        LogEntryCapture log;
        auto variant = Create(metal);
        ASSERT_NE(variant, nullptr);
        EXPECT_EQ(variant->GetParameters().GetConstantBuffers()[0].kind, c.kind) << c.name << " " << c.size;
        // Rows without a message search for the opening words shared by all the size warnings, so
        // a warning about any buffer makes the row fail.
        EXPECT_EQ(log.Count(c.message.empty() ? "Expected size" : c.message), c.message.empty() ? 0u : 1u) << c.name << " " << c.size;
    }
}

TEST_F(SubProgramTest, TooManyTexturesDropTheVariantWithOneMessage)
{
    // The limit is one below the 32 textures added in the loop, which makes the record exceed it
    // by exactly one.
    GetGraphicsCaps().maxTexUnits = 31;
    SerializedSubProgram record = Record(3);
    for (int i = 0; i < 32; ++i)
    {
        TextureParameter texture;
        texture.m_Name = "_T" + core::string(std::to_string(i).c_str());
        texture.m_Index = i;
        texture.m_Dim = 2;
        record.m_TextureParams.push_back(texture);
    }
    const std::string message =
        "Shader 'Tests/SubProgram' uses 32 texture parameters, more than the 31 supported by the current graphics device.";
    LogEntryCapture log;
    EXPECT_EQ(Create(record), nullptr);
    // The second attempt is refused like the first, but the message is not repeated: the count
    // below stays at 1.
    EXPECT_EQ(Create(record), nullptr);
    EXPECT_EQ(log.Count(message), 1u);
    // Removing one texture leaves 31, equal to the limit, which is still allowed.
    record.m_TextureParams.pop_back();
    EXPECT_NE(Create(record), nullptr);
}

TEST_F(SubProgramTest, TheGpuProgramIsMadeOnFirstUseAndKeepsWhatTheDeviceReports)
{
    SerializedSubProgram record = Record(3);
    const char code[] = "program";
    // The array ends in a zero byte, and the length 7 leaves it out. Otherwise the device would
    // receive eight bytes and the comparison with "program" would fail.
    record.m_ProgramCode.assign(reinterpret_cast<const UInt8*>(code), reinterpret_cast<const UInt8*>(code) + 7);
    record.m_Channels.Bind(0, 12);
    record.m_Channels.Bind(2, 14);
    auto made = Create(record);
    ASSERT_NE(made, nullptr);
    // Sources 0 and 2 set bits 1 and 4, which make 5. A slot that no binding fills reads -1, as
    // slot 1 does.
    EXPECT_EQ(made->GetSourceChannels(), 5u);
    EXPECT_EQ(made->GetAttributeSlots()[0], 0);
    EXPECT_EQ(made->GetAttributeSlots()[2], 2);
    EXPECT_EQ(made->GetAttributeSlots()[1], -1);
    EXPECT_EQ(made->GetGpuProgram(), nullptr);
    EXPECT_TRUE(device.created.empty());

    // Bits 0, 1 and 4 differ on purpose from the 5 computed from the bindings. The check further
    // down can then tell that the device's report has replaced the record's own channels.
    device.reportChannels = 0x13;
    // Passes remember the programs, descriptions and channels of their last choice: making a
    // GPU program must make every remembered choice stale.
    const uint32_t generation = GetShaderProgramChoiceGeneration();
    ASSERT_TRUE(made->EnsureGpuProgram());
    EXPECT_NE(GetShaderProgramChoiceGeneration(), generation);
    // A repeated call succeeds without a second creation, so callers can ask before every use. The
    // size check on the next line holds this to one program.
    ASSERT_TRUE(made->EnsureGpuProgram());
    ASSERT_EQ(device.created.size(), 1u);
    EXPECT_EQ(device.created[0], "program");
    EXPECT_EQ(device.createdNames[0], "Tests/SubProgram");
    ASSERT_EQ(device.programNames.size(), 1u) << "a supported program is named";
    ASSERT_NE(made->GetGpuProgram(), nullptr);
    // The bindings of the record have reached the program: slot 2 comes from the second Bind
    // above.
    EXPECT_EQ(made->GetGpuProgram()->GetChannels()[2], 2);
    EXPECT_EQ(made->GetSourceChannels(), 0x13u);
    EXPECT_TRUE(made->GetCode().empty()) << "the code is freed once the program exists";

    // A failing program is kept (unsupported), unnamed.
    const char failing[] = "fail";
    // The test device is made to fail by this code text; the record is otherwise unchanged.
    record.m_ProgramCode.assign(reinterpret_cast<const UInt8*>(failing), reinterpret_cast<const UInt8*>(failing) + 4);
    auto broken = Create(record);
    ASSERT_NE(broken, nullptr);
    broken->EnsureGpuProgram();
    // A program object exists even though it failed, so a non-null pointer says nothing about
    // whether it can be used. HasSupportedGpuProgram has to be asked for that.
    EXPECT_NE(broken->GetGpuProgram(), nullptr);
    EXPECT_FALSE(broken->HasSupportedGpuProgram());
    EXPECT_EQ(device.programNames.size(), 1u);
    broken.reset();
    made.reset();
    // The count of 2 includes the failed program, which has to be given back to the device like a
    // good one.
    EXPECT_EQ(device.destroyedPrograms, 2);
}

TEST_F(SubProgramTest, TheDescriptionAProgramReplacesStaysReadableUntilTheSubProgramGoes)
{
    auto made = Create(Record(3));
    ASSERT_NE(made, nullptr);
    // Set after Create and before EnsureGpuProgram, because the device is asked for its
    // description only when the program is made.
    device.reportParameters = true;
    // A job applying a pass may have taken the description a moment before the program is made.
    const GpuProgramParameters& taken = made->GetParameters();
    const int vectorsTaken = taken.GetVectorCount();
    ASSERT_TRUE(made->EnsureGpuProgram());
    ASSERT_NE(made->GetGpuProgram(), nullptr);
    EXPECT_EQ(&made->GetParameters(), device.reportedParameters) << "the program comes with the device's description";
    EXPECT_EQ(taken.GetVectorCount(), vectorsTaken) << "the replaced description is still there to read";
    EXPECT_EQ(device.destroyedParameters, 0);
    made.reset();
    // One of the two was built from the record and the other was reported by the device. Neither
    // is released before the sub-program, and each exactly once.
    EXPECT_EQ(device.destroyedParameters, 2) << "both descriptions go with the sub-program";
}

TEST_F(SubProgramTest, TheUsedPropertiesAProgramReplacesStayReadableUntilThePassGoes)
{
    ShaderPass* pass = ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal);
    // This local list hides the fixture's member of the same name. The test needs the pass's own
    // list, so it calls CreateFromSerialized directly and does not use the Create helper.
    UsedPropertyList& used = pass->GetUsedProperties();
    SerializedSubProgram record = Record(3);
    VectorParameter color;
    color.m_Name = "_UsedColor";
    color.m_Dim = 4;
    record.m_VectorParams.push_back(color);
    std::unique_ptr<SubProgram> made(SubProgram::CreateFromSerialized(record, &used, *shader));
    ASSERT_NE(made, nullptr);
    const int32_t colorId = GetPropertyNameId("_UsedColor");
    const int32_t readId = GetPropertyNameId("_UsedByTheProgram");
    // Copies the ids out of a block, so the comparisons are by value and in stored order.
    const auto ids = [](const UsedPropertyList::Block* block) { return std::vector<int32_t>(block->begin(), block->end()); };
    EXPECT_EQ(used.GetPublished(), nullptr) << "nothing is published before the pass is complete";
    // Creating the sub-program has only collected the name. Readers see a block from this call on.
    used.Publish();
    const UsedPropertyList::Block* taken = used.GetPublished();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(ids(taken), std::vector<int32_t>{colorId});

    // The program reads one name more (and one it shares): a new block, the one in use untouched.
    device.nameIdsPerProgram = {{readId, colorId, readId}};
    ASSERT_TRUE(made->EnsureGpuProgram());
    const UsedPropertyList::Block* merged = used.GetPublished();
    ASSERT_NE(merged, taken);
    // Ids are stored in ascending order. Which name has the smaller id depends on the order of
    // registration, so the expected list is built with min and max.
    EXPECT_EQ(ids(merged), (std::vector<int32_t>{std::min(colorId, readId), std::max(colorId, readId)}));
    EXPECT_EQ(ids(taken), std::vector<int32_t>{colorId}) << "the replaced block is still there to read";
    EXPECT_EQ(taken->size(), 1u);
    // Nothing new publishes nothing.
    used.Publish(&colorId, 1);
    EXPECT_EQ(used.GetPublished(), merged);
    // The sub-program goes first because it was created with a pointer to the pass's list.
    made.reset();
    pass->Release(); // frees both blocks
}

TEST_F(SubProgramTest, NoGpuProgramIsMadeOffTheDevicesThread)
{
    SerializedSubProgram record = Record(3);
    auto made = Create(record);
    ASSERT_NE(made, nullptr);
    // The device drives GL directly: only its owner thread may make programs.
    SetRealGfxDevice(&device);
    // The test's own thread becomes the owner, so the thread started below is refused while later
    // calls from here are accepted.
    SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
    // Starts as true, so the check below fails unless the job has run and stored a refusal.
    bool madeOffThread = true;
    {
        LogEntryCapture log;
        std::thread job([&] { madeOffThread = made->EnsureGpuProgram(); });
        // The join comes before the log and the result are read. It also keeps the locals the
        // lambda refers to alive for as long as the thread uses them.
        job.join();
        EXPECT_EQ(log.Count("does not own the graphics device"), 1u);
    }
    EXPECT_FALSE(madeOffThread);
    EXPECT_EQ(made->GetGpuProgram(), nullptr);
    EXPECT_TRUE(device.created.empty());
    // The refusal leaves no mark on the sub-program: the same object gets its program as soon as
    // the owner thread asks.
    EXPECT_TRUE(made->EnsureGpuProgram());
    EXPECT_NE(made->GetGpuProgram(), nullptr);
    // The device pointer is global, so it is cleared before the fixture's device goes away.
    SetRealGfxDevice(nullptr);
}
