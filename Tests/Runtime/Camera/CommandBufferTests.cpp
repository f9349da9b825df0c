// Rendering command buffers on the recording device: recording and the stream's encoding,
// execution's state save and restore, the render-target resolution rules, one case per group of
// command kinds, the walker's checks on an untrusted stream, and the event lists of cameras and
// lights. Messages are read from the log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Camera/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Camera/CommandBuffer/CommandBufferRecorder.h"
#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

using namespace CameraTest;

namespace
{
// Counts the pass applies made while a buffer runs. SetUp zeroes it for each test, and a test that
// measures several runs must zero it again itself, because Execute does not.
int g_CommandApplies = 0;

// Takes the place of the function that applies a material's pass during a buffer's draws. It sets
// no state and only counts, so a test can tell how many passes were drawn without real shader
// programs. The 1 it returns stands where a real apply returns the pass's channels.
int CountApply(SharedMaterialData*, ShaderPassContext&, Shader*, ShaderPass*, int, void*, DrawPassInfo&)
{
    ++g_CommandApplies;
    return 1;
}

// Runs one command buffer against a recording device, with the process-wide state it needs
// (device, caps, apply function, property names, log-once set) swapped in by SetUp and put back by
// TearDown. Tests record through Record, run through Execute, and then read the device's calls,
// the log, the active render texture or the apply counter.
class CommandBufferTest : public CameraFixture
{
public:
    void SetUp() override
    {
        CameraFixture::SetUp();
        // The name registry may already exist when the test starts. It is made only when absent,
        // and m_MadeNames remembers that, so TearDown cleans up only a registry this fixture made.
        if (GetPropertyNameRegistry() == nullptr)
        {
            InitializePropertyNames(nullptr);
            m_MadeNames = true;
        }
        // The start-up pass makes the log-once set (it runs each step once per program).
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        // A message that an earlier test already logged would otherwise be held back here, and the
        // tests that expect a count of 1 would read 0.
        ClearLogMessageOnceSet();
        m_SavedDevice = SetGfxDevice(&m_Device);
        // The caps are saved as a whole copy, so the limits and format flags changed below can be
        // undone by one assignment in TearDown.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().maxRenderTextureSize = 4096;
        GetGraphicsCaps().maxMRTs = 8;
        for (bool& supported : GetGraphicsCaps().supportsRenderTextureFormat)
            supported = true;
        m_SavedApply = SetCommandBufferPassApplyFunction(&CountApply);
        g_CommandApplies = 0;
        m_Buffer = ONDREL_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer);
        m_Buffer->SetName("test buffer");
    }
    // The order matters: the buffer drops its reference first, then no render texture is left
    // active, then the textures go back to the manager before its Cleanup, and the objects are
    // destroyed last. All of this happens while the recording device is still installed; the saved
    // device returns only afterwards.
    void TearDown() override
    {
        m_Buffer->Release();
        RenderTexture::SetActive(nullptr);
        for (RenderTexture* texture : m_Textures)
            GetRenderBufferManager().ReleaseTempBuffer(texture);
        GetRenderBufferManager().Cleanup();
        for (Object* object : m_Objects)
            DestroyObjectHighLevel(object, true);
        SetCommandBufferPassApplyFunction(m_SavedApply);
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(m_SavedDevice);
        ClearLogMessageOnceSet();
        CameraFixture::TearDown();
        if (m_MadeNames)
            CleanupPropertyNames(nullptr);
    }

    // Takes a 32 x 32 texture from the render buffer manager and keeps it taken until TearDown. A
    // test that compares GetTakenCount must therefore read its starting count after its last call
    // to this. All the textures have one size, which the tests that expect a blit to become a
    // plain copy rely on.
    RenderTexture* MakeTexture(int colorFormat = 0)
    {
        RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(32, 32, 2, colorFormat, 0, 1, 1);
        m_Textures.push_back(texture);
        return texture;
    }
    // Runs the recorded stream without consuming it, so a test may call this repeatedly to imitate
    // frames. m_Context is the same object in each run, so global properties set by one run are
    // still there in the next.
    void Execute(bool noRestore = false, int queueType = kCommandBufferGraphicsQueue)
    {
        m_Buffer->Execute(m_Context, m_Queue, noRestore, nullptr, queueType, nullptr);
    }
    // Each call makes a new recorder over the same buffer, and its commands are appended after
    // those already there. Starting a fresh stream takes m_Buffer->Clear().
    CommandBufferRecorder Record() { return CommandBufferRecorder(*m_Buffer); }
    int32_t Name(const char* name) { return GetPropertyNameId(name); }

    // Builds the smallest shader with the wanted number of passes: one sub-shader holding that
    // many normal passes. The form is attached to the shader before Resolve, which takes that
    // shader. Only the shader goes on the destroy list; the form and sub-shader are handed over to
    // it.
    Shader* MakeShader(int passes)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemManager, kCreateObjectDefault));
        RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
        SubShader* sub = ONDREL_NEW(SubShader, kMemShader)();
        for (int p = 0; p < passes; ++p)
            sub->AddPass(ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal));
        form->AddSubShader(sub);
        shader->SetRuntimeShader(form);
        form->Resolve(shader);
        m_Objects.push_back(shader);
        return shader;
    }
    Material* MakeMaterial(Shader* shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        m_Objects.push_back(material);
        return material;
    }
    Mesh* MakeMesh()
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemManager, kCreateObjectDefault));
        m_Objects.push_back(mesh);
        return mesh;
    }

    RecordingGfxDevice m_Device;
    GfxDevice* m_SavedDevice = nullptr;
    // A copy by value, not a reference to the live caps, so it keeps the old values while SetUp
    // overwrites the live ones.
    GraphicsCaps m_SavedCaps;
    DrawPassApplyFunc m_SavedApply = nullptr;
    RenderingCommandBuffer* m_Buffer = nullptr;
    ShaderPassContext m_Context{kMemTempAlloc};
    RenderNodeQueue m_Queue{kMemTempAlloc};
    // Textures borrowed from the render buffer manager. They are given back to it, not destroyed
    // like the entries of m_Objects.
    std::vector<RenderTexture*> m_Textures;
    // Objects destroyed by TearDown in the order they were made.
    std::vector<Object*> m_Objects;
    bool m_MadeNames = false;
};
} // namespace

TEST_F(CommandBufferTest, AnEmptyBufferSavesAndRestoresNothing)
{
    // The call list is emptied just before the run, so the check below covers the run alone: an
    // empty stream must not even cause the calls for saving and restoring state.
    m_Device.ClearCalls();
    Execute();
    EXPECT_TRUE(m_Device.GetCalls().empty());
}

TEST_F(CommandBufferTest, TheTargetIsRestoredAfterSetRenderTargetUnlessNoRestore)
{
    RenderTexture* camera = MakeTexture();
    RenderTexture* other = MakeTexture();
    // Recorded once and run twice below, so the only difference between the two passes of the loop
    // is the noRestore argument.
    Record().SetRenderTarget(CommandBufferTargetID::Object(other));
    for (bool noRestore : {false, true})
    {
        RenderTexture::SetActive(camera);
        // The stream holds no depth bias command, so the bias must still read 0.5 after both runs,
        // whether or not the restore takes place.
        m_Device.SetGlobalDepthBias(0.5f, 2.0f);
        Execute(noRestore);
        EXPECT_EQ(RenderTexture::GetActive(), noRestore ? other : camera) << noRestore;
        float bias = 0, slope = 0;
        m_Device.GetGlobalDepthBias(bias, slope);
        EXPECT_EQ(bias, 0.5f);
    }
}

TEST_F(CommandBufferTest, BuiltinAndTemporaryTargetsResolveOrWarnOnce)
{
    RenderTexture* camera = MakeTexture();
    // Type 2 without a camera target is the back buffer.
    Record().SetRenderTarget(CommandBufferTargetID::Builtin(2));
    // A real texture is bound first, so the null found afterwards can only come from the command.
    RenderTexture::SetActive(camera);
    // Runs without the restore, which would bind the camera texture again and hide what the
    // command resolved to.
    Execute(true);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);

    // Type 5 outside a camera stack, and a temporary never obtained: one warning each, however
    // often the buffer runs, and the target stays.
    m_Buffer->Clear();
    Record().SetRenderTarget(CommandBufferTargetID::Builtin(5));
    Record().SetRenderTarget(CommandBufferTargetID::Temporary(Name("_Missing")));
    RenderTexture::SetActive(camera);
    // Three runs of two failing commands could log six messages; one of each is expected. As
    // noRestore is true, the unchanged target shows that the commands themselves left it alone.
    for (int frame = 0; frame < 3; ++frame)
        Execute(true);
    EXPECT_EQ(RenderTexture::GetActive(), camera);
    EXPECT_EQ(m_Log.Count("CommandBuffer: built-in render texture type 5 not found while executing test buffer (SetRenderTarget)"), 1u);
    EXPECT_EQ(m_Log.Count("CommandBuffer: temporary render texture _Missing not found while executing test buffer (SetRenderTarget)"), 1u);
}

// The depth bias command (32) runs and sets 3.0, the unknown id 43 ends the walk, and the float
// behind it is never set. The saved bias of 0.25 must come back even though the walk ended early.
TEST_F(CommandBufferTest, AnUnknownCommandStopsTheWalkAndTheRestoreStillRuns)
{
    Record().SetGlobalDepthBias(3.0f, 4.0f);
    Record().AppendRaw(43, nullptr, 0);
    Record().SetGlobalFloat(Name("_AfterTheEnd"), 1.0f);
    m_Device.SetGlobalDepthBias(0.25f, 0.0f);
    Execute();
    EXPECT_EQ(m_Log.Count("Unknown RenderingCommandBuffer command: 43 (previous command: 32) in test buffer"), 1u);
    EXPECT_FALSE(m_Context.properties.HasProperty(FastPropertyName(Name("_AfterTheEnd"))));
    float bias = 0, slope = 0;
    m_Device.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 0.25f) << "restored";
}

TEST_F(CommandBufferTest, TheWalkerChecksWhatTheStreamSays)
{
    const int32_t name = Name("_Value");
    // One bad stream and the message it must log. The recording step is a plain function pointer,
    // so the lambdas cannot capture and the property name is passed in as an argument. The message
    // may be just a part of the logged text.
    struct Case
    {
        const char* what;
        void (*record)(CommandBufferRecorder&, int32_t);
        const char* message;
    };
    const Case cases[] = {
        {"a command running past the stream",
            [](CommandBufferRecorder& r, int32_t) {
                // One int is less than the payload of a vector command, so the walker must notice
                // that the stream ends before it reads the values. In the expected message,
                // previous command 43 is what is reported when no command came before.
                const int32_t part = 1;
                r.AppendRaw(kCmdSetGlobalVector, &part, sizeof(part));
            },
            "RenderingCommandBuffer: command 23 at offset 0 runs past the end of the stream (previous command: 43) in test buffer"},
        {"an array count past the stream",
            [](CommandBufferRecorder& r, int32_t n) {
                // Here the fixed part, a name and a count, is complete, but the 1000 floats it
                // promises do not follow. Checking the size of the fixed part alone would not
                // catch this.
                const int32_t payload[2] = {n, 1000};
                r.AppendRaw(kCmdSetGlobalFloatArray, payload, sizeof(payload));
            },
            "runs past the end of the stream"},
        {"a negative id", [](CommandBufferRecorder& r, int32_t) { r.AppendRaw(-5, nullptr, 0); },
            "Unknown RenderingCommandBuffer command: -5 (previous command: 43) in test buffer"},
        {"no colour target", [](CommandBufferRecorder& r, int32_t) { r.SetRenderTargetMultiple(0, nullptr, CommandBufferTargetID::Builtin(2)); },
            "CommandBuffer: invalid render target count 0 in test buffer"},
        {"nine colour targets",
            [](CommandBufferRecorder& r, int32_t) {
                // Written as a raw payload so that the count of 9 reaches the walker directly; the
                // other fields are zero.
                CommandPayload::SetRenderTargetMultiple payload{};
                payload.count = 9;
                r.AppendRaw(kCmdSetRenderTargetMultiple, &payload, sizeof(payload));
            },
            "CommandBuffer: invalid render target count 9 in test buffer"},
        {"keyword 300", [](CommandBufferRecorder& r, int32_t) { r.SetShaderKeyword(300, true); },
            "CommandBuffer: shader keyword index 300 is outside 0 to 255 in test buffer"},
        {"a built-in vector past the table", [](CommandBufferRecorder& r, int32_t) { r.SetGlobalVector(int32_t(0x40000000u | 5000u), Vector4f(1, 2, 3, 4)); },
            "CommandBuffer: built-in vector 5000 is past the device's table in test buffer"},
        {"a built-in matrix past the table",
            [](CommandBufferRecorder& r, int32_t) {
                // The top bit marks the id as a built-in matrix and the low bits hold the index,
                // so 0x80000000 | 22 is reported as matrix 22. Built-in vectors work the same way
                // with 0x40000000.
                Matrix4x4f m;
                m.SetIdentity();
                r.SetGlobalMatrix(int32_t(0x80000000u | 22u), m);
            },
            "CommandBuffer: built-in matrix 22 is past the device's table in test buffer"},
    };
    // Each case starts with an empty stream, log and log-once set. Without that, a message from
    // one case could satisfy or suppress that of the next, since several share the same wording.
    for (const Case& c : cases)
    {
        m_Buffer->Clear();
        m_Log.Clear();
        ClearLogMessageOnceSet();
        CommandBufferRecorder recorder = Record();
        c.record(recorder, name);
        Execute();
        // The second run repeats the same fault, so the count of 1 also proves that the message is
        // logged once and not once per run.
        Execute();
        EXPECT_EQ(m_Log.Count(c.message), 1u) << c.what;
    }

    // Indices past their lists resolve to null: a target index of 99 is the back buffer, and a
    // draw naming material 7 and draw record 9 draws nothing.
    m_Buffer->Clear();
    // Written raw, because the index 99 refers to a list of objects to which nothing was added
    // after the Clear.
    CommandPayload::SetRenderTarget target{CommandTarget{99, 0, -1}, 0, -1, 0};
    Record().AppendRaw(kCmdSetRenderTarget, &target, sizeof(target));
    CommandPayload::DrawRenderer draw{7, -1, -1, 9};
    Record().AppendRaw(kCmdDrawRenderer, &draw, sizeof(draw));
    // Binding a texture first makes the null below meaningful, and the run skips the restore for
    // the same reason.
    RenderTexture::SetActive(MakeTexture());
    Execute(true);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(g_CommandApplies, 0);
}

TEST(CommandBufferRendererSubMesh, ClampsToTheBatchAndCountsNegativesAsZero)
{
    // A batch with sub-meshes clamps the index to its last one: 5 of 3 starting at 10 gives 10 + 2
    // = 12. A count of 0 means no clamp, so 5 gives 10 + 5 = 15. A negative index counts as 0 and
    // gives 10, and an index in range is simply added: 0 + 1 = 1.
    const struct
    {
        int subMesh;
        uint32_t first, count;
        int expected;
    } cases[] = {{5, 10, 3, 12}, {5, 10, 0, 15}, {-1, 10, 3, 10}, {1, 0, 3, 1}};
    for (const auto& c : cases)
    {
        StaticBatchInfo batch{};
        batch.firstSubMesh = c.first;
        batch.subMeshCount = c.count;
        EXPECT_EQ(CommandBufferRendererSubMesh(batch, c.subMesh), c.expected) << c.subMesh << " of " << c.count;
    }
}

TEST_F(CommandBufferTest, PassSelectionDrawsEveryPassOrLogsAnInvalidIndexOnce)
{
    // Two passes make 0 and 1 the valid indices, so the 2 used further down is the first invalid
    // one.
    Material* material = MakeMaterial(MakeShader(2));
    Mesh* mesh = MakeMesh();
    Matrix4x4f identity;
    identity.SetIdentity();
    Record().DrawMesh(mesh, identity, material, 0, -1, nullptr);
    Execute();
    EXPECT_EQ(g_CommandApplies, 2) << "pass -1: both passes";
    m_Buffer->Clear();
    Record().DrawMesh(mesh, identity, material, 0, 2, nullptr);
    // The draw with pass -1 left the counter at 2. From here it must stay at 0 to the end of the
    // test, for the invalid pass as well as for the instanced draw.
    g_CommandApplies = 0;
    for (int frame = 0; frame < 4; ++frame)
        Execute();
    EXPECT_EQ(g_CommandApplies, 0);
    EXPECT_EQ(m_Log.Count("RenderingCommandBuffer: invalid pass index 2 in DrawMesh"), 1u);

    // A material without instancing cannot draw instanced (checked as the nodes are made).
    m_Buffer->Clear();
    // The material is named because the expected message quotes its name.
    material->SetName("plain");
    Record().DrawMeshInstanced(mesh, 0, material, 0, nullptr);
    Execute();
    Execute();
    EXPECT_EQ(m_Log.Count("CommandBuffer: material 'plain' cannot be used with DrawMeshInstanced because it doesn't enable instancing."), 1u);
    EXPECT_EQ(g_CommandApplies, 0);
}

// The same name may be held more than once. After the three requests the list is a, a, b.
// Releasing a removes the first match, at index 0, and the last entry moves into the gap, leaving
// b and then the second a. The order of the list is therefore not kept.
TEST_F(CommandBufferTest, TemporariesAreKeptByNameAndReleasedFirstFoundLastMovedIn)
{
    RenderTextureDescriptor desc;
    desc.width = 16;
    desc.height = 16;
    desc.colorFormat = 0;
    const int32_t a = Name("_TempA"), b = Name("_TempB");
    Record().GetTemporaryRT(a, desc, 0);
    Record().GetTemporaryRT(a, desc, 1);
    Record().GetTemporaryRT(b, desc, 0);
    Execute();
    ASSERT_EQ(m_Buffer->m_OwnTemporaries.size(), 3u);
    RenderTexture* second = m_Buffer->m_OwnTemporaries[1].texture;
    RenderTexture* third = m_Buffer->m_OwnTemporaries[2].texture;
    // Clear drops the recorded commands but not the temporaries, which is why the next stream can
    // release one obtained by the previous run.
    m_Buffer->Clear();
    Record().ReleaseTemporaryRT(a);
    Execute();
    ASSERT_EQ(m_Buffer->m_OwnTemporaries.size(), 2u);
    EXPECT_EQ(m_Buffer->m_OwnTemporaries[0].name, b);
    EXPECT_EQ(m_Buffer->m_OwnTemporaries[0].texture, third);
    EXPECT_EQ(m_Buffer->m_OwnTemporaries[1].texture, second);
    // Gives up the temporaries that the stream itself never released.
    m_Buffer->ReleaseExecutionResources();
    EXPECT_TRUE(m_Buffer->m_OwnTemporaries.empty());
}

TEST_F(CommandBufferTest, GlobalsShadowMapsAndCopiesByGroup)
{
    // A built-in vector goes to the device block only.
    const int32_t builtin = int32_t(0x40000000u | static_cast<uint32_t>(kShaderVecZBufferParams));
    // Counted before the run, so that exactly one new property, the plain name, is expected
    // although two vectors are set.
    const int properties = m_Context.properties.GetPropertyCount();
    Record().SetGlobalVector(builtin, Vector4f(1, 2, 3, 4));
    Record().SetGlobalVector(Name("_Plain"), Vector4f(5, 6, 7, 8));
    Execute();
    EXPECT_EQ(m_Device.GetBuiltinParamValues().GetVectorParam(kShaderVecZBufferParams).z, 3.0f);
    EXPECT_EQ(m_Context.properties.GetPropertyCount(), properties + 1) << "only the plain name reached the sheet";

    // Two shadow maps: only the last one changed is put back.
    m_Buffer->Clear();
    RenderTexture* first = MakeTexture(3);
    RenderTexture* second = MakeTexture(3);
    Record().SetShadowSamplingMode(CommandBufferTargetID::Object(first), 1);
    Record().SetShadowSamplingMode(CommandBufferTargetID::Object(second), 1);
    // Both textures are switched to mode 1 during the run. Afterwards the first still has mode 1,
    // while the second, changed last, is back at 0.
    Execute();
    EXPECT_EQ(first->GetDescriptor().shadowSamplingMode, 1);
    EXPECT_EQ(second->GetDescriptor().shadowSamplingMode, 0);

    // Copies with mode 0 or above 4 copy nothing once both textures resolve; mode 1 copies.
    for (int mode : {0, 5, 1})
    {
        m_Buffer->Clear();
        Record().CopyTexture(CommandBufferTargetID::Object(first), 0, 0, RectInt{}, CommandBufferTargetID::Object(second), 0, 0, 0, 0, mode);
        // Cleared after recording and before running, so only this run's calls are counted and the
        // earlier modes add nothing.
        m_Device.ClearCalls();
        Execute();
        // The three copy slots are added up because the test asks whether a copy was made, not
        // which form of it the device was given.
        EXPECT_EQ(m_Device.Count(kGfxSlotCopyTexture) + m_Device.Count(kGfxSlotCopyTextureElement) + m_Device.Count(kGfxSlotCopyTextureRegion),
            mode == 1 ? 1u : 0u)
            << mode;
    }
}

// The same stream runs on both queues. The graphics run has to come first, because the log is not
// cleared in between and its count of 0 would fail after the compute run. The message names the
// float command by its id, 22, with 43 again meaning that nothing preceded it.
TEST_F(CommandBufferTest, OnlyAnAsynchronousComputeQueueReportsUnsuitableCommands)
{
    Record().SetGlobalFloat(Name("_Value"), 1.0f);
    Execute(false, kCommandBufferGraphicsQueue);
    EXPECT_EQ(m_Log.Count("not suitable to be executed in async compute"), 0u);
    Execute(false, 1);
    EXPECT_EQ(m_Log.Count("Command buffer test buffer contains at least one command (command type: 22) that is not suitable to be executed in async compute: (previous command: 43)"),
        1u);
}

TEST_F(CommandBufferTest, EventListsAttachRemoveAndCopy)
{
    Camera* camera = MakeCamera("camera");
    Record().SetGlobalFloat(Name("_Count"), 1.0f);
    camera->AddCommandBuffer(10, m_Buffer);
    camera->AddCommandBuffer(17, m_Buffer);
    // Event 25 is refused with a message and adds neither an entry nor a reference, so two
    // attachments remain.
    camera->AddCommandBuffer(25, m_Buffer);
    EXPECT_EQ(m_Log.Count("cannot attach a command buffer at event 25"), 1u);
    EXPECT_EQ(CountCommandBuffers(camera->GetCommandBuffers()), 2);
    // One reference belongs to the fixture and one to each of the two attachments.
    EXPECT_EQ(m_Buffer->GetRefCount(), 3);
    camera->RemoveCommandBuffer(17, m_Buffer);
    EXPECT_EQ(CountCommandBuffers(camera->GetCommandBuffers()), 1);
    camera->RemoveAllCommandBuffers();
    EXPECT_EQ(m_Buffer->GetRefCount(), 1);

    // A light's lists copied before a change: the copy keeps the buffer, the source gets a copy.
    CommandBufferEventLists light(kLightCommandBufferEventCount);
    // The mask 0x3 is stored beside the buffer and must survive the duplication below.
    light.Add(2, m_Buffer, 0x3);
    {
        // Making the copy changes the source: the copy takes over the original buffer, while the
        // light is left with a duplicate of the same stream size and mask. The original then has
        // two references, the fixture's and the copy's, and drops to 1 when the copy goes out of
        // scope.
        CommandBufferEventLists copy(light);
        EXPECT_EQ(copy.GetBuffers(2)[0], m_Buffer);
        ASSERT_EQ(light.GetBuffers(2).size(), 1u);
        EXPECT_NE(light.GetBuffers(2)[0], m_Buffer);
        EXPECT_EQ(light.GetBuffers(2)[0]->GetStreamSize(), m_Buffer->GetStreamSize());
        EXPECT_EQ(light.GetMasks(2)[0], 0x3u);
        EXPECT_EQ(m_Buffer->GetRefCount(), 2);
    }
    EXPECT_EQ(m_Buffer->GetRefCount(), 1);
}

TEST_F(CommandBufferTest, ABufferAtTwoEventsDrawsAtBothUntilRemovedFromOne)
{
    Camera* camera = MakeCamera("camera");
    Material* material = MakeMaterial(MakeShader(1));
    Matrix4x4f identity;
    identity.SetIdentity();
    Record().DrawMesh(MakeMesh(), identity, material, 0, 0, nullptr);
    camera->AddCommandBuffer(11, m_Buffer);
    camera->AddCommandBuffer(17, m_Buffer);
    // Plays one frame by running every camera event in order, so a buffer left behind at any event
    // would show up in the count. The counter is zeroed on each call, which makes the results 2, 1
    // and 0 independent of each other.
    const auto frame = [&] {
        g_CommandApplies = 0;
        for (int event = 0; event < kCameraCommandBufferEventCount; ++event)
            camera->ExecuteCommandBuffers(event, m_Context, m_Queue);
        return g_CommandApplies;
    };
    EXPECT_EQ(frame(), 2);
    camera->RemoveCommandBuffer(17, m_Buffer);
    EXPECT_EQ(frame(), 1);
    camera->RemoveCommandBuffers(11);
    EXPECT_EQ(frame(), 0);
    EXPECT_FALSE(camera->HasCommandBuffers());
}

TEST_F(CommandBufferTest, AnAfterOpaqueBufferDrawsIntoATemporaryAndLeavesTheCameraTargetBound)
{
    // The camera renders into `target`; the buffer draws a quad into a red temporary, copies it
    // into the camera target and releases it.
    Camera* camera = MakeCamera("camera");
    RenderTexture* target = MakeTexture();
    camera->SetCurrentTargetTexture(target);
    // The buffer's built-in target 2 must resolve to the camera's target here, so the camera has
    // to be current while the buffer runs. It is unset again at the end, before the fixture
    // destroys anything.
    GetRenderManager().SetCurrentCamera(camera);
    Material* material = MakeMaterial(MakeShader(1));
    Matrix4x4f identity;
    identity.SetIdentity();
    // The size matches that of MakeTexture, 32 x 32, so the blit can be done as a texture copy.
    RenderTextureDescriptor desc;
    desc.width = 32;
    desc.height = 32;
    desc.depthFormat = 2;
    const int32_t temp = Name("_AfterOpaque");
    CommandBufferRecorder r = Record();
    r.GetTemporaryRT(temp, desc, 0);
    r.SetRenderTarget(CommandBufferTargetID::Temporary(temp));
    r.ClearRenderTarget(1, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    r.DrawMesh(MakeMesh(), identity, material, 0, 0, nullptr);
    r.Blit(CommandBufferTargetID::Temporary(temp), CommandBufferTargetID::Builtin(2));
    r.ReleaseTemporaryRT(temp);
    camera->AddCommandBuffer(11, m_Buffer);
    // Read after the target was taken, so the target is part of the count and only a temporary
    // that was not returned could change it.
    const size_t taken = GetRenderBufferManager().GetTakenCount();
    RenderTexture::SetActive(target);
    m_Device.ClearCalls();
    camera->ExecuteCommandBuffers(11, m_Context, m_Queue);
    EXPECT_EQ(RenderTexture::GetActive(), target) << "the next draw lands in the camera target";
    // Only the mesh draw goes through the apply function; the blit is carried out as a copy and
    // adds nothing.
    EXPECT_EQ(g_CommandApplies, 1);
    EXPECT_EQ(m_Device.Count(kGfxSlotCopyTexture), 1u) << "the blit of two textures of one size";
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), taken) << "the temporary went back";
    // Detaches the buffer so that the fixture's reference is the last one when TearDown releases
    // it.
    camera->RemoveAllCommandBuffers();
    GetRenderManager().SetCurrentCamera(nullptr);
}

// Built-in target 1 is stored as a reference to whatever is active and resolved during the run.
// Different textures are bound while recording and while running, so the copy's source tells which
// moment counted.
TEST_F(CommandBufferTest, ABlitFromTheActiveTargetReadsTheTargetActiveWhenItRuns)
{
    RenderTexture* recorded = MakeTexture();
    RenderTexture* running = MakeTexture();
    RenderTexture* destination = MakeTexture();
    RenderTexture::SetActive(recorded);
    Record().Blit(CommandBufferTargetID::Builtin(1), CommandBufferTargetID::Object(destination));
    RenderTexture::SetActive(running);
    m_Device.ClearCalls();
    Execute();
    ASSERT_EQ(m_Device.Count(kGfxSlotCopyTexture), 1u);
    // The first recorded argument of the copy is the source and the second the destination.
    // Resolving at recording time would have put the id of the other texture here.
    EXPECT_EQ(m_Device.Last(kGfxSlotCopyTexture).ints[0], static_cast<int64_t>(running->GetTextureID().m_ID));
    EXPECT_EQ(m_Device.Last(kGfxSlotCopyTexture).ints[1], static_cast<int64_t>(destination->GetTextureID().m_ID));
    EXPECT_EQ(RenderTexture::GetActive(), running) << "restored";
}
