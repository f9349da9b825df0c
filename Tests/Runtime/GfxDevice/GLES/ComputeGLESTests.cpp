// Compute on Mesa at level 3: the kernels of Tests/Data/Shaders/GLES, the lazy barriers counted at
// glMemoryBarrier, random-write targets, emulated counters, uniforms and constant buffers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "Runtime/GfxDevice/GLES/ComputeGLES.h"
#include "Runtime/Shaders/ComputeShaderTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Support/ScriptedGLDriver.h"
#include "Tests/Support/ScriptingTestHarness.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
using ScriptingTestHarness::LogEntryCapture;

// A missing file fails the calling test but does not stop it; the caller then goes on with an
// empty text.
std::string ReadKernelGLES(const char* name)
{
    std::ifstream file(TestSupport::SourcePath(std::string("Tests/Data/Shaders/GLES/") + name));
    EXPECT_TRUE(file.good()) << name << " is missing";
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The validation case covers just the names in this list, so a new kernel has to be added here to
// be checked.
const char* const kComputeKernelsGLES[] = {"ComputeDouble310.glsl", "ComputeImageWrite310.glsl", "ComputeUniforms310.glsl",
    "ComputeCounter310.glsl", "ComputeDrawArguments310.glsl"};

TEST(ComputeKernelsGLES, KernelsValidate)
{
    // Runs the tool once with its output discarded. A non-zero result means it cannot be started,
    // and the case is skipped rather than failed.
    if (std::system("glslangValidator --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "glslangValidator is not installed (glslang-tools)";
    for (const char* name : kComputeKernelsGLES)
    {
        // The stage is given with -S, because the names end in .glsl and do not say that these are
        // compute shaders.
        const std::string command = "glslangValidator -S comp " + TestSupport::SourcePath(std::string("Tests/Data/Shaders/GLES/") + name) +
            " > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << name;
    }
}

// The arguments of every glMemoryBarrier, in order.
std::vector<GLbitfield>& RecordedBarriersGLES()
{
    // The hook is a plain function and cannot reach the fixture, so the record is static and
    // StartCompute clears it.
    static std::vector<GLbitfield> barriers;
    return barriers;
}
decltype(GLEntryPointsGLES::glMemoryBarrier) g_RealMemoryBarrierGLES = nullptr;
// Records the bits and then passes the call on, so the barriers still take effect and the
// read-backs stay correct.
void GL_APIENTRY RecordingMemoryBarrierGLES(GLbitfield bits)
{
    RecordedBarriersGLES().push_back(bits);
    g_RealMemoryBarrierGLES(bits);
}

// Owns the programs and buffers its helpers create. Tests use the handles without destroying them;
// TearDown does that while the device still exists.
class ComputeGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    bool StartCompute()
    {
        // Has to come before StartDevice, which creates the context for the level selected at that
        // moment.
        SetSelectedRenderingAPI(4); // level 3
        if (!StartDevice(kGfxRendererOpenGLES3x, 8, 8))
            return false;
        // The real entry point is saved before it is replaced. The other way round the hook would
        // call itself without end.
        g_RealMemoryBarrierGLES = gl().glMemoryBarrier;
        gl().glMemoryBarrier = &RecordingMemoryBarrierGLES;
        RecordedBarriersGLES().clear();
        return true;
    }
    void TearDown() override
    {
        for (ComputeProgramHandle& program : m_Programs)
            device->DestroyComputeProgram(program);
        m_Programs.clear();
        for (GfxBuffer* buffer : m_Buffers)
            device->DeleteBuffer(buffer);
        m_Buffers.clear();
        // Comes last, because the base class ends the device through which the handles above are
        // destroyed.
        GfxDeviceGLESMesa::TearDown();
    }
    ComputeProgramHandle Program(const std::string& source)
    {
        // The size counts the terminating zero, which c_str() guarantees to be there.
        ComputeProgramHandle program = device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(source.c_str()), source.size() + 1);
        // A failed creation gives null and is not kept, so TearDown destroys only real programs.
        if (program != nullptr)
            m_Programs.push_back(program);
        return program;
    }
    GfxBuffer* Buffer(uint32_t target, uint64_t size)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = target;
        desc.stride = 4;
        GfxBuffer* buffer = device->CreateBuffer(desc, nullptr, 0);
        m_Buffers.push_back(buffer);
        return buffer;
    }
    // Counts calls that contain the bit, not bits. A call with several bits counts once for each
    // bit asked about.
    size_t CountBarriers(GLbitfield bit) const
    {
        size_t count = 0;
        for (GLbitfield bits : RecordedBarriersGLES())
            if ((bits & bit) != 0)
                ++count;
        return count;
    }

private:
    std::vector<ComputeProgramHandle> m_Programs;
    std::vector<GfxBuffer*> m_Buffers;
};

TEST_F(ComputeGLESMesa, AKernelWritesAStorageBufferDirectlyAndIndirectly)
{
    ONDREL_EXPECT_GL_CONTEXT(StartCompute());
    // Compute needs ES 3.1, so the test stops if the selected level gave a lower context.
    ASSERT_EQ(GetCurrentGLContextLevel(), kGLContextLevelES31);
    ComputeProgramHandle program = Program(ReadKernelGLES("ComputeDouble310.glsl"));
    ASSERT_NE(program, nullptr);
    std::vector<int32_t> expected(256);
    for (int i = 0; i < 256; ++i)
        expected[static_cast<size_t>(i)] = i * 2;
    for (bool indirect : {false, true})
    {
        // Each round gets a buffer of its own, so the indirect dispatch cannot pass on results the
        // direct one left behind.
        GfxBuffer* output = Buffer(kGfxBufferTargetStructured, 256 * 4);
        // The fill value is -1, which no expected value i * 2 can equal, so an element the kernel
        // did not write shows up.
        const std::vector<int32_t> zeros(256, -1);
        device->SetComputeBufferData(output, zeros.data(), zeros.size() * 4, 0);
        const ComputeRandomWriteBinding target{TextureID(), output, 0, kNoComputeCounter};
        device->UpdateComputeResources(nullptr, 0, nullptr, 0, nullptr, 0, &target, 1);
        if (indirect)
        {
            GfxBuffer* arguments = Buffer(kGfxBufferTargetIndirectArgs | kGfxBufferTargetStructured, 16);
            // The offset of 4 bytes below skips the leading 0 and gives 4, 1, 1, the same groups
            // as the direct dispatch. If the offset were ignored, 0 groups would run and the -1
            // values would remain.
            const uint32_t groups[4] = {0, 4, 1, 1};
            device->SetComputeBufferData(arguments, groups, sizeof(groups), 0);
            device->DispatchComputeProgramIndirect(program, arguments, 4);
        }
        else
            device->DispatchComputeProgram(program, 4, 1, 1);
        std::vector<int32_t> values(256, 0);
        // The kernel's writes are not yet visible to a buffer read, so this call has to issue the
        // buffer-update barrier before it fetches the data.
        device->GetComputeBufferData(output, values.data(), values.size() * 4, 0);
        EXPECT_EQ(values, expected) << (indirect ? "indirect" : "direct");
        EXPECT_GE(CountBarriers(GL_BUFFER_UPDATE_BARRIER_BIT), 1u) << "the read-back waits for the kernel's writes";
    }
    // Null handles and missing argument buffers dispatch nothing.
    device->DispatchComputeProgram(nullptr, 1, 1, 1);
    device->DispatchComputeProgramIndirect(program, nullptr, 0);
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ComputeGLESMesa, FailuresGiveNullAndLevelTwoHasNoCompute)
{
    ONDREL_EXPECT_GL_CONTEXT(StartCompute());
    {
        LogEntryCapture log;
        // Compiles, but a compute program needs its work-group size to link.
        EXPECT_EQ(Program("#version 310 es\nvoid main() {}\n"), nullptr);
        EXPECT_EQ(log.Count("ERROR: Unable to link compute shader!"), 1u);
    }
    {
        GLConsoleCapture console;
        // This one already fails to compile, and its message is looked for in the console text,
        // whereas the link failure above is counted among the log entries.
        EXPECT_EQ(Program("#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() { undeclared = 1; }\n"), nullptr);
        EXPECT_NE(GLConsoleCapture::Text().find("undeclared"), std::string::npos) << GLConsoleCapture::Text();
    }
    // The level counts only when a device starts, so the running one is stopped before another
    // level is selected. TearDown then ends the second device.
    StopDevice();
    SetSelectedRenderingAPI(3); // level 2
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 8, 8));
    EXPECT_EQ(Program(ReadKernelGLES("ComputeDouble310.glsl")), nullptr);
    const uint32_t sizes[2] = {16, 32};
    // The handles start as non-null, so the null checks below prove that the call wrote to them.
    ComputeConstantBufferHandle handles[2] = {reinterpret_cast<ComputeConstantBufferHandle>(1), reinterpret_cast<ComputeConstantBufferHandle>(1)};
    device->CreateComputeConstantBuffers(2, sizes, handles);
    EXPECT_EQ(handles[0], nullptr);
    EXPECT_EQ(handles[1], nullptr);
}

TEST_F(ComputeGLESMesa, BarriersGoOutOnlyWhenAUseNeedsThem)
{
    ONDREL_EXPECT_GL_CONTEXT(StartCompute());
    // Every kind pending: the next operation's mask picks the bits.
    struct Row
    {
        uint32_t mask;
        GLbitfield issued;
    };
    const Row rows[] = {{kBarrierMaskDrawGLES, 15407}, {kBarrierMaskDrawIndirectGLES, 15471}, {kBarrierMaskDispatchGLES, 14380}};
    for (const Row& row : rows)
    {
        // A fresh tracker for each row, so no pending bits are carried over from the row before.
        BarrierTrackerGLES tracker;
        for (int kind = 0; kind < kBarrierKindCount; ++kind)
            tracker.MarkIfWritten(5, kind);
        // The mask holds for a single flush; after that the tracker expects a draw again.
        tracker.SetNextMask(row.mask);
        RecordedBarriersGLES().clear();
        tracker.Flush(device->GetWrapper());
        ASSERT_EQ(RecordedBarriersGLES().size(), 1u);
        EXPECT_EQ(RecordedBarriersGLES()[0], row.issued);
        EXPECT_EQ(tracker.GetMask(), kBarrierMaskDrawGLES) << "the mask returns to draws";
        const uint32_t left = 16367u & ~row.issued;
        EXPECT_EQ(tracker.GetPending(), left) << "bits outside the mask stay pending";
        RecordedBarriersGLES().clear();
        tracker.Flush(device->GetWrapper());
        // After the dispatch row 16367 - 14380 = 1987 stays pending and shares bits with the draw
        // mask, so a second barrier goes out. What the two draw rows leave shares none, and their
        // second flush is silent.
        EXPECT_EQ(RecordedBarriersGLES().size(), (left & kBarrierMaskDrawGLES) != 0 ? 1u : 0u) << "the next draw takes what it needs";
    }

    // A texture written once by a dispatch, then sampled by two draws: one texture-fetch barrier,
    // before the first draw.
    ComputeProgramHandle program = Program(ReadKernelGLES("ComputeImageWrite310.glsl"));
    ASSERT_NE(program, nullptr);
    const TextureID texture = device->CreateTextureID();
    const std::vector<uint8_t> black(4 * 4 * 4, 0);
    device->UploadTexture2D(texture, 2, black.data(), black.size(), 4, 4, kTexFormatRGBA32, 1, 0);
    const ComputeRandomWriteBinding image{texture, nullptr, static_cast<int32_t>(0x80000000u), kNoComputeCounter};
    device->UpdateComputeResources(nullptr, 0, nullptr, 0, nullptr, 0, &image, 1);
    RecordedBarriersGLES().clear();
    device->DispatchComputeProgram(program, 1, 1, 1);
    // The dispatch only notes that the image was written. The barrier is put off until something
    // reads the texture.
    EXPECT_TRUE(RecordedBarriersGLES().empty());
    GfxTextureParam binding;
    binding.textureID = texture;
    binding.bindPoint = 0;
    for (int draw = 0; draw < 2; ++draw)
    {
        device->SetTextures(1, 1, &binding);
        // Does the work that precedes a draw, including the barrier flush, without drawing. The
        // count stays at 1 in the second round because the first has cleared the pending bit.
        device->BeforeDrawCall();
        EXPECT_EQ(CountBarriers(GL_TEXTURE_FETCH_BARRIER_BIT), 1u) << "draw " << draw;
    }
    const TextureGLES* record = FindTextureGLES(texture);
    ASSERT_NE(record, nullptr);
    GLint previous = 0;
    // The raw calls below change the framebuffer binding behind the device's back, so the old one
    // is kept and put back.
    gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    gl().glGenFramebuffers(1, &framebuffer);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->name, 0);
    uint8_t pixel[4] = {};
    gl().glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    gl().glDeleteFramebuffers(1, &framebuffer);
    // The texture was uploaded black, so these values can only come from the kernel.
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 1);
    device->DeleteTexture(texture);
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ComputeGLESMesa, RandomWriteTargetsAndEmulatedCounters)
{
    ONDREL_EXPECT_GL_CONTEXT(StartCompute());
    GfxBuffer* first = Buffer(kGfxBufferTargetStructured, 16);
    GfxBuffer* second = Buffer(kGfxBufferTargetStructured, 16);
    {
        LogEntryCapture log;
        // Slots 8 and -1 are refused for buffers and 8 for textures, one warning each, and no
        // target becomes active through a refused call.
        device->SetRandomWriteTargetBuffer(8, first);
        device->SetRandomWriteTargetBuffer(-1, first);
        device->SetRandomWriteTargetTexture(8, TextureID(5));
        EXPECT_EQ(log.Count("Random write target index out of bounds"), 3u);
        for (const auto& entry : log.Entries())
            EXPECT_EQ(entry.mode & kLogModeWarning, kLogModeWarning);
        EXPECT_FALSE(device->HasActiveRandomWriteTarget());
        device->SetRandomWriteTargetBuffer(2, first);
        EXPECT_TRUE(device->HasActiveRandomWriteTarget());
        device->ClearRandomWriteTargets();
        EXPECT_FALSE(device->HasActiveRandomWriteTarget());
    }

    // Two buffers take turns at one counter offset; each keeps its own count.
    ComputeProgramHandle program = Program(ReadKernelGLES("ComputeCounter310.glsl"));
    ASSERT_NE(program, nullptr);
    const int64_t counter = MakeComputeCounterWord(0, 0);
    // Rebinding through this helper changes which buffer owns counter offset 0, so the count of
    // the one leaving has to be saved and that of the one arriving loaded.
    const auto run = [&](GfxBuffer* buffer, int dispatches) {
        const ComputeRandomWriteBinding target{TextureID(), buffer, 0x7FFFFFFF, counter};
        device->UpdateComputeResources(nullptr, 0, nullptr, 0, nullptr, 0, &target, 1);
        for (int i = 0; i < dispatches; ++i)
            device->DispatchComputeProgram(program, 1, 1, 1);
    };
    device->SetComputeBufferCounterValue(first, 0);
    // A start of 100 keeps the two counts apart: a mix-up could not give both expected values.
    device->SetComputeBufferCounterValue(second, 100);
    run(first, 3);
    // The word 0x7FFFFFFF binds no storage buffer, but the counter binding follows.
    GLint storage = -1, atomic = -1;
    // The variables start at -1, so a query that wrote nothing is not mistaken for binding 0.
    gl().glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 0, &storage);
    gl().glGetIntegeri_v(GL_ATOMIC_COUNTER_BUFFER_BINDING, 0, &atomic);
    EXPECT_EQ(storage, 0);
    // The atomic binding holds the device's shared counter buffer and not the buffer the count
    // belongs to; this is what makes the counters emulated.
    EXPECT_EQ(static_cast<GLuint>(atomic), device->GetComputeState().counterBuffer->GetName());
    run(second, 5);
    run(first, 1);
    GfxBuffer* counts = Buffer(kGfxBufferTargetStructured, 8);
    // The first buffer is still the bound one, so the copy must bring its latest count and not the
    // one saved when the second took over.
    device->CopyComputeBufferCount(first, counts, 0);
    device->CopyComputeBufferCount(second, counts, 4);
    uint32_t values[2] = {};
    device->GetComputeBufferData(counts, values, sizeof(values), 0);
    // Each dispatch adds one: the first buffer counts 0 + 3 and then 3 + 1 = 4, the second 100 + 5
    // = 105.
    EXPECT_EQ(values[0], 4u);
    EXPECT_EQ(values[1], 105u);
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ComputeGLESMesa, UniformsConstantBuffersAndKeptResources)
{
    ONDREL_EXPECT_GL_CONTEXT(StartCompute());
    ComputeProgramHandle program = Program(ReadKernelGLES("ComputeUniforms310.glsl"));
    ASSERT_NE(program, nullptr);
    // The opaque program handle points to the GL program name, which the direct GL queries below
    // need.
    const GLuint name = *static_cast<const GLuint*>(program);
    ComputeUniformParam values;
    values.type = 0;
    values.location = gl().glGetUniformLocation(name, "Values");
    // Two elements of float4 make 8 floats. The warnings count floats, so 40 bytes of data are
    // reported as 10 elements.
    values.arraySize = 2;
    values.shape = 0x0104; // float4
    ASSERT_GE(values.location, 0);
    const float ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    {
        LogEntryCapture log;
        device->SetComputeUniform(program, values, sizeof(ten), ten);
        EXPECT_EQ(log.Count("ComputeShader: Trying to set uniform with 10 elements whereas only 8 were expected. The excess data is being "
                            "discarded."),
            1u);
        EXPECT_EQ(log.Entries().at(0).mode & kLogModeWarning, kLogModeWarning);
        float set[4] = {};
        // Locations in a uniform array are consecutive, so location + 1 is the second float4 and
        // its last component is the eighth value. The 9 and 10 were dropped.
        reinterpret_cast<PFNGLGETUNIFORMFVPROC>(GetGLProcAddress("glGetUniformfv", true))(name, values.location + 1, set);
        EXPECT_EQ(set[3], 8.0f);
        const float six[6] = {-1, -1, -1, -1, -1, -1};
        // Too much data is cut off, but too little is refused as a whole: 6 floats do not fill the
        // 8, so the first value stays 1 and does not become -1.
        device->SetComputeUniform(program, values, sizeof(six), six);
        EXPECT_EQ(log.Count("ComputeShader: Trying to set uniform with 6 elements whereas 8 were expected. Could not set uniform."), 1u);
        reinterpret_cast<PFNGLGETUNIFORMFVPROC>(GetGLProcAddress("glGetUniformfv", true))(name, values.location, set);
        EXPECT_EQ(set[0], 1.0f) << "nothing was set";
    }

    // A constant buffer the GPU may still read is replaced; data outside the block is refused.
    const uint32_t size = 16;
    ComputeConstantBufferHandle handle = nullptr;
    device->CreateComputeConstantBuffers(1, &size, &handle);
    ASSERT_NE(handle, nullptr);
    const float scale[4] = {1, 1, 1, 1};
    const uint32_t binding = 1;
    device->UpdateComputeConstantBuffers(1, &handle, &binding, &size, reinterpret_cast<const uint8_t*>(scale));
    // The first update has already bound the buffer for this frame, so writing into it again could
    // disturb work in flight; the second update has to switch to another GL buffer.
    const GLuint firstName = device->GetComputeConstantBufferName(handle);
    device->UpdateComputeConstantBuffers(1, &handle, &binding, &size, reinterpret_cast<const uint8_t*>(scale));
    EXPECT_NE(device->GetComputeConstantBufferName(handle), firstName) << "the first buffer is still in use this frame";
    {
        LogEntryCapture log;
        // The block has 16 bytes, and 8 + 16 = 24 runs past its end.
        const uint32_t offset = 8;
        const int32_t bindings[1] = {1};
        device->UpdateComputeConstantBuffersWithLayout(1, &handle, 1u, reinterpret_cast<const uint8_t*>(scale), sizeof(scale), &size, &offset,
            bindings);
        EXPECT_EQ(log.Count("lies outside its 16-byte data block"), 1u);
    }
    device->DestroyComputeConstantBuffers(1, &handle);
    EXPECT_EQ(handle, nullptr);

    // Reflection, then a resolve that keeps the lists: a texture the program lacks goes.
    ComputeShaderKernel kernel;
    ComputeShaderResources resources;
    dynamic_array<ComputeConstantBufferHandle> unused(kMemTempAlloc);
    // With keepExisting not yet set, this call fills the kernel and resource lists from the linked
    // program itself.
    device->ResolveComputeProgramResources(program, kernel, unused, resources);
    EXPECT_EQ(kernel.threadGroupSize[0], 1);
    ASSERT_EQ(kernel.textures.size(), 1u);
    EXPECT_EQ(kernel.textures[0].nameId, GetPropertyNameId("Source"));
    ASSERT_EQ(kernel.constantBuffers.size(), 1u);
    EXPECT_EQ(kernel.constantBuffers[0].binding, 1);
    ASSERT_EQ(resources.constantBuffers.size(), 1u);
    EXPECT_EQ(resources.constantBuffers[0].size, 16u);
    ASSERT_EQ(kernel.randomWriteBuffers.size(), 1u);
    EXPECT_EQ(kernel.randomWriteBuffers[0].binding, 0);
    ASSERT_EQ(resources.looseUniforms.size(), 1u);
    EXPECT_EQ(resources.looseUniforms[0].arraySize, 2);
    // The entry goes in at the front, so removing it has to shift the real texture back to index
    // 0.
    kernel.textures.insert(kernel.textures.begin(), ComputeKernelParam{987654, 3, -1, -1}); // an id no name has
    // Textures and samplers run in parallel by index, so the false entry is added to both lists
    // and has to leave both.
    kernel.samplers.insert(kernel.samplers.begin(), 3);
    // From here on the resolve matches the lists as they stand against the program, and drops what
    // it cannot find there.
    resources.keepExisting = true;
    device->ResolveComputeProgramResources(program, kernel, unused, resources);
    ASSERT_EQ(kernel.textures.size(), 1u);
    EXPECT_EQ(kernel.textures[0].nameId, GetPropertyNameId("Source"));
    EXPECT_EQ(kernel.samplers.size(), 1u);
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace
