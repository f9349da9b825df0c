// Meshes and dynamic chunks drawn on the OpenGL ES device under Mesa: one picture of two
// submeshes (the second with a base vertex) drawn from a mesh with 16-bit and with 32-bit
// indices, and from GenericDynamicVBO chunks in both buffer modes with two draw ranges, each
// compared with the same golden image and with flat colours inside every shape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
using GfxDeviceGLESTesting::GfxDeviceGLESMesa;

// The probe pixels in CheckPicture are fixed coordinates worked out for this size and the golden
// image has to match it, so a new size means new probes and a new golden.
constexpr int kSize = 128;
constexpr ShaderChannelMask kPositionAndColor = kShaderChannelMaskVertex | kShaderChannelMaskColor;

// DrawChunks copies this array byte for byte into a vertex chunk, so the member order is also the
// GPU layout: position at offset 0, colour at offset 12.
struct SceneVertex
{
    float x, y, z;
    ColorRGBA32 color;
};
// Padding would change the stride and break both the raw copy and the channel offsets given in
// DrawChunks.
static_assert(sizeof(SceneVertex) == 16, "16-byte vertices");

// Vertices 0-2 a red triangle, 3-6 a blue quad, 7-9 a green triangle. Submesh 0 draws the two
// triangles, submesh 1 the quad through base vertex 3.
const SceneVertex kVertices[10] = {
    {-0.9f, -0.9f, 0, {255, 0, 0, 255}},
    {0.5f, -0.9f, 0, {255, 0, 0, 255}},
    {-0.9f, 0.5f, 0, {255, 0, 0, 255}},
    {0.1f, 0.1f, 0, {0, 0, 255, 255}},
    {0.9f, 0.1f, 0, {0, 0, 255, 255}},
    {0.9f, 0.9f, 0, {0, 0, 255, 255}},
    {0.1f, 0.9f, 0, {0, 0, 255, 255}},
    {-0.8f, 0.6f, 0, {0, 255, 0, 255}},
    {-0.1f, 0.6f, 0, {0, 255, 0, 255}},
    {-0.45f, 0.95f, 0, {0, 255, 0, 255}},
};
// These indices address kVertices directly, so they are drawn with base vertex 0.
const uint32_t kTriangles[6] = {0, 1, 2, 7, 8, 9};
// Relative to base vertex 3: index 0 means vertex 3 and index 3 means vertex 6. Drawn with base 0,
// the first three would pick the red triangle instead, so a dropped base vertex shows in the
// picture.
const uint32_t kQuad[6] = {0, 1, 2, 0, 2, 3};

// A missing file is recorded as a failure but doesn't stop the caller, which then goes on with an
// empty string.
std::string ReadDrawShader(const char* name)
{
    std::ifstream file(TestSupport::SourcePath(std::string("Tests/Data/Shaders/GLES/") + name));
    EXPECT_TRUE(file.good()) << name << " is missing";
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class MeshDrawsGLESMesa : public GfxDeviceGLESMesa
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESMesa::SetUp();
        SetMainThreadID();
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        // The types are registered before this call. If it fails, the run-time initialisations and
        // the test body are skipped, but TearDown still runs, which is why it tests each member
        // before releasing it.
        ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
    }
    void TearDown() override
    {
        // The mesh goes first, while the device is still installed and the class registry still
        // exists.
        if (m_Mesh != nullptr)
            DeleteObjectInternal(m_Mesh);
        m_Mesh = nullptr;
        if (device != nullptr)
        {
            if (m_Program != nullptr)
                device->DestroyGpuProgram(m_Program);
            if (m_Parameters != nullptr)
                device->DestroyGpuProgramParameters(m_Parameters);
        }
        // The flag is needed because the previous device may itself be null, so the pointer can't
        // tell whether there is anything to restore. The restore comes before the base class tears
        // down its own device.
        if (m_Installed)
            SetGfxDevice(m_PreviousDevice);
        GfxDeviceGLESMesa::TearDown();
        CleanupObjectClass();
    }

    bool Start()
    {
        if (!StartDevice(kGfxRendererOpenGLES3x, kSize, kSize))
            return false;
        m_PreviousDevice = SetGfxDevice(device);
        // Set before the program is created, so that TearDown restores the old device even when
        // the rest of Start fails.
        m_Installed = true;
        const std::string text = ReadDrawShader("FlatColor300.glsl");
        dynamic_array<uint8_t> source(kMemTempAlloc);
        // Copies exactly the bytes of the text, without a terminating zero.
        source.assign(reinterpret_cast<const uint8_t*>(text.data()), reinterpret_cast<const uint8_t*>(text.data()) + text.size());
        GpuProgramCreateInfo info;
        m_Program = device->CreateGpuProgram(GetGraphicsCaps().supportedGpuProgramTypes[0], source, info);
        // The parameters come back through the create info; the fixture keeps them and destroys
        // them in TearDown along with the program.
        m_Parameters = info.resultParameters;
        return m_Program != nullptr;
    }

    // Clears, binds the program and the identity matrices, then runs `draw`; the presented frame.
    template <class Draw>
    std::vector<uint8_t> Frame(Draw draw)
    {
        // The arrays are indexed by shader stage and zeroed, so the stages other than the vertex
        // slot stay null. No parameter values are passed for any stage.
        GpuProgram* programs[kGfxShaderStageCount] = {};
        const GpuProgramParameters* blocks[kGfxShaderStageCount] = {};
        const uint8_t* values[kGfxShaderStageCount] = {};
        programs[kGlslStageVertex] = m_Program;
        blocks[kGlslStageVertex] = m_Parameters;
        Matrix4x4f identity;
        identity.SetIdentity();
        GfxRasterState noCull;
        noCull.cullMode = 0;
        GfxDepthState always;
        always.depthFunction = 8;
        // The shapes don't overlap and all lie at z = 0, so the picture needs no depth writes and
        // doesn't depend on the order of the draws.
        always.depthWrite = 0;
        device->BeginFrame();
        // The dynamic buffers move to a new frame before `draw` runs, since DrawChunks asks for
        // its chunks from inside that callback.
        device->AdvanceDynamicVBOFrame(DynamicVBO::AdvanceMainThreadFrame());
        device->SetShadersThreadable(programs, blocks, values);
        device->SetViewport(RectInt{0, 0, kSize, kSize});
        device->DisableScissor();
        // A grey of 0.1 is 25.5 of 255; the background probes in CheckPicture expect it as 26.
        device->Clear(kGfxClearAll, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0);
        device->SetWorldMatrix(identity);
        device->SetProjectionMatrix(identity);
        device->SetViewMatrix(identity);
        // Comes after the three matrices it combines. With all of them identity, the coordinates
        // in kVertices can be read as normalised device coordinates.
        device->UpdateViewProjectionMatrix();
        device->SetRasterState(device->CreateRasterState(noCull));
        device->SetBlendState(device->CreateBlendState(GfxBlendState()));
        device->SetDepthState(device->CreateDepthState(always));
        draw();
        device->EndFrame();
        device->PresentFrame();
        // GL holds an error until it is read, so one check here also covers the earlier calls of
        // the frame.
        EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return backBuffer->LastPresented();
    }

    // The fixture owns the result through m_Mesh and deletes it in TearDown. Call it once per
    // test: a second call would overwrite the only pointer used for the deletion.
    Mesh* MakeMesh()
    {
        Object* o = Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemBaseObject, kCreateObjectDefault);
        m_Mesh = static_cast<Mesh*>(o);
        Vector3f positions[10];
        ColorRGBA32 colors[10];
        for (int i = 0; i < 10; ++i)
        {
            positions[i] = Vector3f(kVertices[i].x, kVertices[i].y, kVertices[i].z);
            colors[i] = kVertices[i].color;
        }
        m_Mesh->SetVertices(positions, 10);
        m_Mesh->SetColors32(colors, 10);
        // Both submeshes have to exist before indices are assigned to submesh 1.
        m_Mesh->SetSubMeshCount(2, false);
        const uint16_t triangles[6] = {0, 1, 2, 7, 8, 9};
        const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(m_Mesh->SetIndices(triangles, 6, true, 0, kPrimitiveTriangles, 0));
        // The last argument is the base vertex, which shifts the quad's 0-3 to vertices 3-6.
        EXPECT_TRUE(m_Mesh->SetIndices(quad, 6, true, 1, kPrimitiveTriangles, 3));
        return m_Mesh;
    }

    void DrawMesh(Mesh& mesh)
    {
        // The buffers and the index size are fetched anew on each draw, so the same function
        // serves the mesh before and after its index format changes.
        MeshDrawBuffers buffers;
        ASSERT_TRUE(mesh.GetMeshBuffers(buffers, kPositionAndColor));
        DrawBuffersRange ranges[2] = {mesh.GetSubMeshDrawRange(0, false), mesh.GetSubMeshDrawRange(1, false)};
        for (const DrawBuffersRange& range : ranges)
            device->DrawBuffers(buffers.indexBuffer, static_cast<int>(mesh.GetSharedData().GetIndexSize()), buffers.vertexStreams,
                static_cast<int>(buffers.vertexStreamCount), &range, 1, buffers.vertexDeclaration, kPositionAndColor);
    }

    // One chunk of the ten vertices and both submeshes' indices, drawn as two ranges; a chunk
    // of another stride and odd index count comes first so that this one starts inside the
    // buffers in the packed mode.
    void DrawChunks(GenericDynamicVBO& vbo, uint32_t indexSize)
    {
        DynamicVBOChunkHandle first;
        // Takes 36 vertex bytes and 6 index bytes. Neither is a multiple of what the next chunk
        // may use, a stride of 16 and indices of 4 bytes, so its start offsets are put to the test
        // too. The contents are left unwritten because this chunk is never drawn.
        ASSERT_TRUE(vbo.GetChunk(12, 3, 2, 3, kPrimitiveTriangles, first));
        vbo.ReleaseChunk(first, 3, 3);

        DynamicVBOChunkHandle chunk;
        ASSERT_TRUE(vbo.GetChunk(sizeof(SceneVertex), 10, indexSize, 12, kPrimitiveTriangles, chunk));
        std::memcpy(chunk.vertexPointer, kVertices, sizeof(kVertices));
        for (int i = 0; i < 12; ++i)
        {
            // The quad's indices stay relative to its first vertex: i = 9 stores kQuad[3] = 0, and
            // the second range supplies the base vertex.
            const uint32_t index = i < 6 ? kTriangles[i] : kQuad[i - 6];
            if (indexSize == 2)
                static_cast<uint16_t*>(chunk.indexPointer)[i] = static_cast<uint16_t>(index);
            else
                static_cast<uint32_t*>(chunk.indexPointer)[i] = index;
        }
        // The chunk is filled through its pointers before this release and drawn only after it.
        vbo.ReleaseChunk(chunk, 10, 12);
        DynamicVBOChunkRange ranges[2];
        ranges[0] = DynamicVBOChunkRange{sizeof(SceneVertex), 0, 10, indexSize, 0, 6};
        // The quad starts at vertex 3 and uses 4 vertices. Its index start is in bytes, past the
        // six triangle indices: 12 with 16-bit indices, 24 with 32-bit ones.
        ranges[1] = DynamicVBOChunkRange{sizeof(SceneVertex), 3, 4, indexSize, 6 * indexSize, 6};
        VertexChannelsLayout layout{};
        layout.channels[kShaderChannelVertex] = VertexChannelInfo{0, 0, kVertexFormatFloat, 3};
        layout.channels[kShaderChannelColor] = VertexChannelInfo{0, 12, kVertexFormatColor, 4};
        vbo.DrawChunk(chunk, kPositionAndColor, kPositionAndColor, device->GetVertexDeclaration(layout), ranges, 2);
    }

    Mesh* m_Mesh = nullptr;
    GpuProgram* m_Program = nullptr;
    GpuProgramParameters* m_Parameters = nullptr;
    GfxDevice* m_PreviousDevice = nullptr;
    bool m_Installed = false;
};

// The golden comparison, then the stricter rule of this picture: every channel of every pixel
// within 1 of the golden, and the exact colour at a pixel inside every shape and on the
// background (pixel = (ndc + 1) x 64 - 0.5).
void CheckPicture(const std::vector<uint8_t>& drawn, const char* what)
{
    // Also guards the raw pointer handed to Compare and the probe reads below, which all rely on
    // 128 x 128 x 4 = 65536 bytes.
    ASSERT_EQ(drawn.size(), static_cast<size_t>(kSize) * kSize * 4) << what;
    const std::string directory = TestSupport::SourcePath("Tests/Golden/GLES");
    const GoldenImage::Comparison golden = GoldenImage::Compare(directory, "MeshSubmeshes", kSize, kSize, drawn.data());
    EXPECT_TRUE(golden.matches) << what << ": " << golden.message;
    int width = 0, height = 0;
    std::vector<uint8_t> expected;
    ASSERT_TRUE(GoldenImage::ReadPNG(directory + "/MeshSubmeshes.png", width, height, expected)) << what;
    ASSERT_EQ(expected.size(), drawn.size()) << what;
    size_t beyondOne = 0;
    // Counts the differing channels and reports them once, rather than raising a failure for each.
    for (size_t i = 0; i < drawn.size(); ++i)
        beyondOne += std::abs(int(drawn[i]) - int(expected[i])) > 1 ? 1 : 0;
    EXPECT_EQ(beyondOne, 0u) << what << ": channels more than 1 from the golden";
    struct Probe
    {
        int x, y;
        int rgba[4];
    };
    // Row 0 is the bottom of the picture. Pixel (35, 107) has its centre at (35.5 / 64 - 1, 107.5
    // / 64 - 1), about (-0.45, 0.68), which is inside the green triangle near the top.
    const Probe probes[] = {
        {20, 20, {255, 0, 0, 255}},   // red triangle
        {90, 90, {0, 0, 255, 255}},   // blue quad, first triangle
        {80, 115, {0, 0, 255, 255}},  // blue quad, second triangle
        {35, 107, {0, 255, 0, 255}},  // green triangle
        {110, 20, {26, 26, 26, 255}}, // background
        {60, 70, {26, 26, 26, 255}},
    };
    for (const Probe& p : probes)
    {
        const uint8_t* pixel = &drawn[(static_cast<size_t>(p.y) * kSize + p.x) * 4];
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(int(pixel[c]), p.rgba[c]) << what << " at " << p.x << "," << p.y << " channel " << c;
    }
}

TEST_F(MeshDrawsGLESMesa, SubmeshesAndChunksDrawTheGoldenPicture)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    Mesh& mesh = *MakeMesh();

    // This frame is the reference that every later one must equal byte for byte.
    const std::vector<uint8_t> shortIndices = Frame([&] { DrawMesh(mesh); });
    CheckPicture(shortIndices, "mesh, 16-bit indices");

    mesh.SetIndexFormat(kMeshIndexFormat32);
    // Without this check, a format change that had no effect would draw the 16-bit frame again and
    // the comparison below would pass.
    ASSERT_EQ(mesh.GetSharedData().GetIndexSize(), 4u);
    const std::vector<uint8_t> longIndices = Frame([&] { DrawMesh(mesh); });
    CheckPicture(longIndices, "mesh, 32-bit indices");
    EXPECT_TRUE(longIndices == shortIndices);

    struct Case
    {
        const char* what;
        int mode;
        uint32_t indexSize;
    };
    const Case cases[] = {{"chunk per buffer, 16-bit", 1, 2}, {"chunk per buffer, 32-bit", 1, 4}, {"packed buffers, 16-bit", 2, 2},
        {"packed buffers, 32-bit", 2, 4}};
    for (const Case& c : cases)
    {
        // Each case gets a fresh object, destroyed before the next one. Only mode 2 is given
        // sizes; the two chunks of a frame need 36 + 160 vertex bytes and at most 6 + 48 index
        // bytes, apart from alignment.
        auto vbo = std::make_unique<GenericDynamicVBO>(*device, c.mode, c.mode == 2 ? 4096u : 0u, c.mode == 2 ? 1024u : 0u);
        const std::vector<uint8_t> drawn = Frame([&] { DrawChunks(*vbo, c.indexSize); });
        CheckPicture(drawn, c.what);
        // Stricter than CheckPicture, which lets a channel be 1 away from the golden.
        EXPECT_TRUE(drawn == shortIndices) << c.what << ": the chunk's frame differs from the mesh's";
    }
}
} // namespace
