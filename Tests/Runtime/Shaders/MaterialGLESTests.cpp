// End to end: a file holding a material and its shader (the material's shader reference names
// the shader of the same file, "_Color" (0, 1, 0, 1) is saved, and the keyword GREEN_ON selects
// the shader's second variant) loads through the persistent manager, builds the material's sheet
// and draws a quad through SetPass on Mesa at OpenGL ES levels 1 and 2. The first variant draws
// red, so a keyword that did not reach the pass shows.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderPassTestSupport.h"
#include "Tests/Runtime/Shaders/SubProgramEntryWriter.h"
#include "Tests/Support/ScriptedGLDriver.h"

namespace
{
namespace A = ShaderAssetWriter;
namespace W = SubProgramEntryWriter;
using ShaderPassTesting::LogEntryCapture;

// The program type is written into the stored entries and into the pass's variants, and the two
// must agree. It also decides which output statement is replaced below.
constexpr int32_t kMaterialES2ProgramType = 5;
constexpr int32_t kMaterialES3ProgramType = 4;

// Entries 0 and 1: the program drawing constant red; entries 2 and 3: the one drawing _Color.
A::Bytes TwoVariantProgramData(int32_t programType, const char* file)
{
    // The red program is made from the coloured one by swapping a single statement, so the two
    // differ in nothing but their output colour.
    const std::string colored = GfxDeviceGLESTesting::ReadGLESTestText(file);
    std::string red = colored;
    const std::string target = programType == kMaterialES2ProgramType ? "gl_FragColor = _Color;" : "SV_Target0 = _Color;";
    const size_t at = red.find(target);
    EXPECT_NE(at, std::string::npos);
    // EXPECT_NE does not stop the function, and replace at npos would throw. The part of the
    // target before '=' is kept, so "gl_FragColor = _Color;" becomes "gl_FragColor = vec4(1.0,
    // 0.0, 0.0, 1.0);".
    if (at != std::string::npos)
        red.replace(at, target.size(), target.substr(0, target.find('=')) + "= vec4(1.0, 0.0, 0.0, 1.0);");
    std::vector<A::Bytes> entries;
    // The cast gives both list elements one type, without which the list's type cannot be deduced.
    // Red comes first because the variants refer to entries by position.
    for (const std::string* text : {static_cast<const std::string*>(&red), &colored})
    {
        W::Entry vertex;
        vertex.programType = static_cast<uint32_t>(programType);
        vertex.code = *text;
        // The fragment entry gets no code: the text on the vertex entry already contains the
        // fragment output statement.
        W::Entry fragment;
        fragment.programType = static_cast<uint32_t>(programType);
        if (text == &colored)
            vertex.keywords = fragment.keywords = {"GREEN_ON"};
        entries.push_back(W::Write(vertex));
        entries.push_back(W::Write(fragment));
    }
    return W::WriteProgramData(entries);
}

A::Bytes MaterialShaderBytes()
{
    A::StoredShader stored;
    stored.assetName = "MaterialColor";
    // Each variant names its vertex and fragment entry. The indices start at 0 again for the
    // second program type because its entries are in a program data block of their own.
    stored.form = A::MakeForm("Tests/MaterialColor",
        {A::MakeSubShader({A::MakePass("COLOR", {A::Variant{kMaterialES2ProgramType, 0, 1}, A::Variant{kMaterialES2ProgramType, 2, 3, "GREEN_ON"},
                                                    A::Variant{kMaterialES3ProgramType, 0, 1}, A::Variant{kMaterialES3ProgramType, 2, 3, "GREEN_ON"}})})});
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Type = kSerializedPropertyColor;
    // The default is white while the material saves green, so a saved colour that never reaches
    // the sheet shows up in the pixels.
    for (float& v : color.m_DefValue)
        v = 1.0f;
    stored.form.m_PropInfo.m_Props.push_back(color);
    stored.table = A::MakeTable({A::Slice{5, TwoVariantProgramData(kMaterialES2ProgramType, "AssetColor100.glsl")},
        A::Slice{9, TwoVariantProgramData(kMaterialES3ProgramType, "AssetColor300.glsl")}});
    return A::Write(stored);
}

// The material's stored bytes, its shader reference pointing at path id 2 of the same file.
std::vector<uint8_t> MaterialBytes()
{
    Material* material = Material::ProduceInitialized();
    material->SetName("Green");
    material->EnableKeyword("GREEN_ON");
    // Drops whatever properties the new material came with, leaving _Color as the sole saved one.
    material->GetSavedProperties().Clear();
    // The map is keyed by property name id, so the name registry must be running; the fixture's
    // SetUp starts it before the test body gets here.
    material->GetSavedProperties().m_Colors[GetPropertyNameId("_Color")] = ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
    std::vector<uint8_t> bytes = WriteObjectBytes(*material, 0);
    DestroyObjectHighLevel(material, true);
    // After the name (length and five characters, aligned): file id 0, path id 2.
    EXPECT_EQ(bytes[0], 5u);
    const int64_t pathID = 2;
    // Four length bytes and five characters make 9, padded to 12. The file id fills bytes 12 to
    // 15, so the path id starts at 16. A material name of another length can move this offset.
    std::memcpy(bytes.data() + 12 + 4, &pathID, sizeof(pathID));
    return bytes;
}

// The parameter is the OpenGL ES level: 1 starts the ES 2.0 renderer, 2 the ES 3.x one.
class MaterialGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESMesa::SetUp();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
    }
    void TearDown() override
    {
        // The folder and the shader queues are let go while the test's device is still the current
        // one. The previous device is put back next, and the base teardown runs last.
        folder.reset();
        Shader::ClearDeferredQueues();
        // A separate flag is needed because the previous device may itself be null, and because
        // TearDown also runs when Start failed before the swap.
        if (m_Installed)
            SetGfxDevice(m_PreviousDevice);
        GfxDeviceGLESMesa::TearDown();
    }
    bool Start(int size)
    {
        const int renderer = GetParam() == 1 ? kGfxRendererOpenGLES20 : kGfxRendererOpenGLES3x;
        // Chosen before StartDevice, so the selection is in place when the device comes up.
        if (GetParam() == 2)
            SetSelectedRenderingAPI(3);
        if (!StartDevice(renderer, size, size))
            return false;
        m_PreviousDevice = SetGfxDevice(device);
        m_Installed = true;
        return true;
    }

    std::unique_ptr<ShaderFileFolder> folder;

private:
    GfxDevice* m_PreviousDevice = nullptr;
    bool m_Installed = false;
};
} // namespace

TEST_P(MaterialGLESMesa, AStoredMaterialBuildsItsSheetAndDrawsTheKeywordsVariant)
{
    ONDREL_EXPECT_GL_CONTEXT(Start(16));
    folder = std::make_unique<ShaderFileFolder>();
    // The shared context is created, and cleaned up at the end, just when none existed, so one
    // that belongs to other code survives this test.
    const bool ownsContext = GetSharedPassContext() == nullptr;
    if (ownsContext)
        InitSharedPassContext();

    // The file: a material (path 1) and its shader (path 2), each with its type tree.
    TypeTree shaderTree, materialTree;
    // This object exists to have its type tree generated and is freed straight after.
    Shader* shaderLayout = ONDREL_NEW(Shader, kMemShader)(kMemShader);
    GenerateTypeTree(*shaderLayout, shaderTree, 0);
    ONDREL_DELETE(shaderLayout, kMemShader);
    Material* materialLayout = Material::ProduceInitialized();
    GenerateTypeTree(*materialLayout, materialTree, 0);
    DestroyObjectHighLevel(materialLayout, true);
    SerializedFileBuilder builder;
    BuilderType materialType;
    materialType.classID = ClassType::Material.persistentTypeID;
    materialType.tree = &materialTree;
    BuilderType shaderType;
    shaderType.classID = ClassType::Shader.persistentTypeID;
    shaderType.tree = &shaderTree;
    // Objects name their type by its position in this list: 0 is the material, 1 the shader.
    builder.types = {materialType, shaderType};
    BuilderObject materialObject;
    materialObject.pathID = 1;
    materialObject.type = 0;
    materialObject.bytes = MaterialBytes();
    BuilderObject shaderObject;
    // Must equal the path id that MaterialBytes patches into the shader reference, otherwise the
    // material does not find this shader.
    shaderObject.pathID = 2;
    shaderObject.type = 1;
    shaderObject.bytes = MaterialShaderBytes();
    builder.objects = {materialObject, shaderObject};
    const std::vector<uint8_t> file = builder.Build();
    const std::string path = folder->GetFolder() + "/material.assets";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Load opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    // Both captures start before the load, so messages logged while loading are seen.
    LogEntryCapture log;
    GLConsoleCapture console;
    ASSERT_TRUE(folder->Load(path));
    Shader* shader = folder->Find(path, 2);
    ASSERT_NE(shader, nullptr);
    // The cast itself checks nothing; the next line confirms the object really is a material
    // before it is used.
    Material* material = static_cast<Material*>(Object::IDToPointer(folder->GetManager().PathAndPathIDToInstanceID(core::string(path.c_str()), 1)));
    ASSERT_TRUE(material != nullptr && material->IsDerivedFrom(&ClassType::Material));
    // The message is evaluated only on failure, so an empty log is never indexed.
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
    EXPECT_EQ(material->GetShader(), shader);
    EXPECT_TRUE(material->IsKeywordEnabled("GREEN_ON"));
    EXPECT_EQ(material->GetColor(MakePropertyNameNow("_Color")), ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));

    const float quad[6][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    GfxBufferDesc desc;
    desc.size = sizeof(quad);
    desc.target = kGfxBufferTargetVertex;
    // Three floats of four bytes; the stream source below has to use the same stride.
    desc.stride = 12;
    GfxBuffer* vertices = device->CreateBuffer(desc, quad, 0);
    VertexChannelsLayout layout{};
    layout.channels[0] = VertexChannelInfo{0, 0, kVertexFormatFloat, 3};
    void* declaration = device->GetVertexDeclaration(layout);
    const VertexStreamSource stream{vertices, 12};
    DrawBuffersRange range;
    range.vertexCount = 6;

    ShaderPassContext context(kMemTempAlloc);
    device->BeginFrame();
    device->SetViewport(RectInt{0, 0, 16, 16});
    device->DisableScissor();
    // Cleared to blue so each failure has its own colour: blue means nothing was drawn, red the
    // variant without the keyword, white the property's default.
    device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    // SetPass comes before the draw because it binds the program and colour the quad is drawn
    // with; -1 means no pass was set.
    EXPECT_NE(material->SetPass(0, context, 0), -1);
    device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, 1);
    device->EndFrame();

    const std::vector<uint8_t> pixels = Screenshot(0, 0, 16, 16);
    const int expected[4] = {0, 255, 0, 255};
    // Four bytes per pixel, so p / 4 is the pixel number in a failure message. A difference of 1
    // allows for rounding.
    for (size_t p = 0; p < pixels.size(); p += 4)
        for (int c = 0; c < 4; ++c)
            ASSERT_NEAR(pixels[p + static_cast<size_t>(c)], expected[c], 1) << "pixel " << p / 4 << " channel " << c;
    EXPECT_TRUE(device->GetWrapper().CheckErrors("material", __FILE__, __LINE__));
    // The buffer is deleted through the device that made it, before TearDown swaps that device
    // out.
    device->DeleteBuffer(vertices);
    DestroyObjectHighLevel(material, true);
    folder->DestroyLoaded();
    if (ownsContext)
        CleanupSharedPassContext();
}

// Test names carry the index, not the value: the suffix /0 is level 1 and /1 is level 2.
INSTANTIATE_TEST_SUITE_P(Levels, MaterialGLESMesa, ::testing::Values(1, 2));
