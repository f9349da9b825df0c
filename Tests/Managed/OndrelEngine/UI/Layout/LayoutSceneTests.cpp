// A layout scene end to end on a recording canvas: a 320 x 240 screen, a scale controller
// following it from a 160 x 120 design, a column with a vertical self size fitter holding a row of
// three tiles (the middle one stretching) and a cell grid of five cells from the lower right, all
// set from stored JSON. One canvas rebuild lays it out as the groups' rules say; the frames after
// it settle and then a frame without change runs no layout pass, writes nothing to the canvas and
// allocates nothing. The same scene with base-fill graphics on the engine's own canvas drawn on
// Mesa: the graphics' meshes reach the engine's canvas renderers (through a stand-in for the
// managed mesh natives, which the engine does not have yet), and the canvas manager's overlay
// drawing matches Tests/Golden/UI/layout.png (every channel within 1).
#include <cstdlib>
#include <gc/gc.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "Managed/OndrelEngine/UI/Layout/CanvasScaleController.h"
#include "Managed/OndrelEngine/UI/Layout/CellGridLayoutGroup.h"
#include "Managed/OndrelEngine/UI/Layout/LinearLayoutGroup.h"
#include "Managed/OndrelEngine/UI/Layout/SelfSizeFitter.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Managed/OndrelEngine/UI/CanvasFakes.h"
#include "Tests/Managed/OndrelEngine/UI/Layout/LayoutTestSupport.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderAssetWriter.h"
#include "Tests/Runtime/Shaders/SubProgramEntryWriter.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/Managed/UIFixture/GraphicFixture.h"
#include "Tests/Support/MesaGLTestEnvironment.h"

namespace LayoutSceneTests
{
using namespace LayoutTestSupport;

// Two fixtures run the same scene: this one checks numbers against a recording canvas, and
// LayoutGLESMesa puts it on an engine canvas and compares the drawn image. In both, a harness step
// runs the controller's update and the deferred requests, and SendWillRenderCanvases() then
// performs the queued layout, so the step has to come first. The fitter resizes the column during
// that layout, which costs one further pass in the next frame; checks for quiet frames must start
// after it. In the drawn scene, each graphic's mesh passes through SetMeshThroughEngine() before
// the canvas manager updates and draws the overlay.
class LayoutScene : public LayoutCase
{
protected:
    RecordingCanvasFakes fakes;
    GameObject* canvasObject = nullptr;
    GameObject* column = nullptr;
    GameObject* row = nullptr;
    GameObject* grid = nullptr;
    std::vector<GameObject*> tiles, cells;
    mr::Ref<CanvasScaleController> scaler;

    void TearDown() override
    {
        fakes.Detach();
        LayoutCase::TearDown();
    }
    void Build()
    {
        // The screen is sized before the controller exists, so its first update already works with
        // 320 x 240.
        g_Width = 320;
        g_Height = 240;
        // The canvas's rectangle in canvas units: the screen at scale 2.
        canvasObject = &Node("Canvas", nullptr, 160, 120);
        scaler = Add<CanvasScaleController>(*canvasObject);
        scaler->canvas = fakes.Canvas();
        // Only the fields named in the JSON change; the others keep their defaults.
        OverwriteFromJson(R"({"scaleMode":1,"referenceResolution":{"x":160,"y":120},"matchMode":0})", scaler);

        column = &Node("Column", canvasObject, 152, 10);
        // With anchors and pivot at the top left, the column grows downwards when the fitter
        // changes its height, and its top edge stays where it is.
        R(*column)->set_anchorMin(Vector2(0, 1));
        R(*column)->set_anchorMax(Vector2(0, 1));
        R(*column)->set_pivot(Vector2(0, 1));
        OverwriteFromJson(R"({"padding":{"m_Left":4,"m_Right":4,"m_Top":4,"m_Bottom":4},"spacing":4})", Add<ColumnLayoutGroup>(*column));
        // The fitter replaces the column's starting height of 10 by its preferred height, while
        // the width of 152 stays as given.
        OverwriteFromJson(R"({"verticalFit":2})", Add<SelfSizeFitter>(*column));

        row = &Node("Row", column);
        // With child expansion off, only the tile that has a stretchWidth takes up spare width.
        OverwriteFromJson(R"({"spacing":4,"expandChildWidth":false})", Add<RowLayoutGroup>(*row));
        for (const char* json : {R"({"preferredWidth":30,"preferredHeight":20})", R"({"preferredWidth":30,"preferredHeight":20,"stretchWidth":1})",
                 R"({"preferredWidth":30,"preferredHeight":20})"})
        {
            GameObject& tile = Node(("Tile" + std::to_string(tiles.size())).c_str(), row);
            OverwriteFromJson(json, Add<LayoutElementComponent>(tile));
            tiles.push_back(&tile);
        }
        grid = &Node("Grid", column);
        OverwriteFromJson(R"({"cellSize":{"x":20,"y":20},"cellSpacing":{"x":2,"y":2},"startCorner":3})", Add<CellGridLayoutGroup>(*grid));
        // The cells start at 7 x 7, so the 20 x 20 checked later must come from the grid.
        for (int i = 0; i < 5; ++i)
            cells.push_back(&Node(("Cell" + std::to_string(i)).c_str(), grid, 7, 7));
    }
};

TEST_F(LayoutScene, OneCanvasRebuildLaysTheSceneOutAndQuietFramesDoNothing)
{
    Build();
    harness.Step(0.02f); // the controller's "Update": 320 / 160 = 240 / 120 = 2
    EXPECT_EQ(g_Canvas.scaleFactor, 2.0f);
    // The rebuild queue does its work inside this callback; until then the objects keep the sizes
    // Build() gave them.
    OndrelEngine::Canvas::SendWillRenderCanvases();

    // The column: inner width 152 - 8 = 144 for both children; its height the fitted preferred
    // height, padding 8 + row 20 + spacing 4 + grid 20 (6 columns of 22 fit, so one row).
    EXPECT_EQ(Width(*column), 152.0f);
    EXPECT_EQ(Height(*column), 52.0f);
    struct Placed
    {
        // Left and top are measured from the parent's upper left corner, so the tiles and cells do
        // not include the offset of the row or grid that holds them.
        GameObject* object;
        float left, top, width, height;
    };
    // The row: preferred 3 x 30 + 2 x 4 = 98 of 144; the stretching tile takes the other 46.
    // The grid: five cells of 20 with spacing 2, filled from the lower right: cell i in column 4 - i.
    const Placed table[] = {
        {row, 4, 4, 144, 20},
        {grid, 4, 28, 144, 20},
        {tiles[0], 0, 0, 30, 20},
        {tiles[1], 34, 0, 76, 20},
        {tiles[2], 114, 0, 30, 20},
        {cells[0], 88, 0, 20, 20},
        {cells[1], 66, 0, 20, 20},
        {cells[2], 44, 0, 20, 20},
        {cells[3], 22, 0, 20, 20},
        {cells[4], 0, 0, 20, 20},
    };
    // The middle tile is 30 + 46 = 76 wide, so the third starts at 34 + 76 + 4 = 114. The cells
    // form a block of 5 * 22 - 2 = 108 at the grid's left edge; the start corner only reverses the
    // order inside it, which puts cell 0 at 4 * 22 = 88.
    for (const Placed& p : table)
    {
        const std::string name = Name(W(*p.object));
        EXPECT_FLOAT_EQ(Left(*p.object), p.left) << name;
        EXPECT_FLOAT_EQ(Top(*p.object), p.top) << name;
        EXPECT_FLOAT_EQ(Width(*p.object), p.width) << name;
        EXPECT_FLOAT_EQ(Height(*p.object), p.height) << name;
    }

    // The fitter's resize of the column (a root group) asked for one more pass, deferred to the
    // next frame; it changes nothing, and from then on a frame without change queues nothing,
    // writes nothing to the canvas and allocates nothing.
    harness.Step(0.02f);
    EXPECT_EQ(Queued(), 1); // the column's request, made while the layout ran
    OndrelEngine::Canvas::SendWillRenderCanvases();
    EXPECT_EQ(Height(*column), 52.0f);
    EXPECT_FLOAT_EQ(Left(*tiles[1]), 34.0f);
    // Taken after the extra pass, so only the quiet frames below count against it.
    const int32_t writes = g_Canvas.writes;
    harness.Step(0.02f);
    EXPECT_EQ(Queued(), 0);
    // The collector's total of allocated bytes only grows, whether or not a collection runs, so a
    // difference of 0 means that nothing was allocated in between.
    const size_t before = GC_get_total_bytes();
    OndrelEngine::Canvas::SendWillRenderCanvases();
    EXPECT_EQ(GC_get_total_bytes() - before, 0u);
    harness.Step(0.02f);
    EXPECT_EQ(g_Canvas.writes, writes);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(LayoutScene, ADirtyGroupRebuildsWithoutAllocatingAfterWarmUp)
{
    Build();
    mr::Ref<RowLayoutGroup> rowGroup = W(*row)->GetComponent<RowLayoutGroup>();
    // These frames get the first layout and the fitter's deferred request out of the way before
    // anything is measured.
    for (int frame = 0; frame < 3; ++frame)
    {
        harness.Step(0.02f);
        OndrelEngine::Canvas::SendWillRenderCanvases();
    }
    size_t allocated = 0;
    for (int frame = 0; frame < 4; ++frame)
    {
        // The spacing alternates because setting an equal value requests no rebuild. It starts at
        // 4 from the JSON, so 6 in frame 0 is already a change.
        rowGroup->set_spacing(frame % 2 == 0 ? 6.0f : 4.0f);
        // Read after the setter, so only the rebuild itself is measured.
        const size_t before = GC_get_total_bytes();
        OndrelEngine::Canvas::SendWillRenderCanvases();
        // Frames 0 and 1 go through both spacings once, so any storage they need for the first
        // time is not counted.
        if (frame >= 2) // after warm-up
            allocated += GC_get_total_bytes() - before;
    }
    EXPECT_EQ(allocated, 0u);
    // The stretching tile absorbs the change in spacing, so the last tile stays in place: 30 + 4 +
    // 76 + 4 and 30 + 6 + 72 + 6 are both 114.
    EXPECT_FLOAT_EQ(Left(*tiles[2]), 114.0f);
}
} // namespace LayoutSceneTests

namespace LayoutGLESTests
{
using namespace LayoutTestSupport;
using Fake = ScriptingTestHarness::FakeInternalCall;
namespace A = ShaderAssetWriter;
namespace SW = SubProgramEntryWriter;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int32_t kES2ProgramType = 5;
// This is not an address and must not be followed. A nonzero cachedPtr makes the managed work mesh
// count as existing, and TearDown sets it back to 0.
constexpr intptr_t kStandInMesh = 0x5EED;

struct LayoutShaderTypeName
{
    static constexpr const char* kTypeName = "Shader";
};

// One alpha-blended pass of the canvas test shader.
A::Bytes LayoutShaderBytes()
{
    const std::string text = GfxDeviceGLESTesting::ReadGLESTestText("UIDefault100.glsl");
    SW::Entry vertex;
    vertex.programType = static_cast<uint32_t>(kES2ProgramType);
    // The whole GLSL text is stored with the vertex entry; the fragment entry below carries only
    // its program type.
    vertex.code = text;
    SW::Entry fragment;
    fragment.programType = static_cast<uint32_t>(kES2ProgramType);
    std::vector<A::Bytes> entries{SW::Write(vertex), SW::Write(fragment)};
    return A::WriteAlphaBlendedTexturedShader("UIDefault", "UI/Default", "CANVAS", {A::Variant{kES2ProgramType, 0, 1}}, SW::WriteProgramData(entries));
}

// The engine meshes the graphics' recorded meshes became, freed with the test.
inline std::vector<::Mesh*> g_NativeMeshes;
// Counts the meshes handed over since SetUp, so a test can tell a layout pass that left the
// graphics alone from one that rebuilt them.
inline int g_SetMeshCalls = 0;

// The managed work mesh's content (recorded by the mesh fakes) as an engine mesh, handed to the
// engine's canvas renderer behind the managed one.
void SetMeshThroughEngine(ScriptingObjectPtr renderer, ScriptingObjectPtr)
{
    ++g_SetMeshCalls;
    // The fakes keep one recorded mesh, which the graphics fill in turn, so its content has to be
    // copied during this call, before the next graphic overwrites it.
    const UiCanvasFakes::RecordedMesh& recorded = UiCanvasFakes::g_Mesh;
    const size_t count = recorded.VertexCount();
    ::Mesh* mesh = static_cast<::Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetName("graphic");
    // The list keeps the mesh for TearDown to destroy; the canvas renderer is only given a
    // pointer.
    g_NativeMeshes.push_back(mesh);
    std::vector<Vector3f> positions;
    std::vector<ColorRGBA32> colors;
    for (size_t i = 0; i < count; ++i)
    {
        positions.emplace_back(recorded.channels[0][i * 3], recorded.channels[0][i * 3 + 1], recorded.channels[0][i * 3 + 2]);
        // Colours are recorded as four floats per vertex, already in the range 0 to 255, so they
        // are cast to bytes without scaling.
        const std::vector<float>& c = recorded.channels[2];
        colors.emplace_back(uint8_t(c[i * 4]), uint8_t(c[i * 4 + 1]), uint8_t(c[i * 4 + 2]), uint8_t(c[i * 4 + 3]));
    }
    // This lays out the position, colour and texture coordinate channels, so it must come before
    // they are filled; the iterator below writes straight into that storage.
    mesh->ResizeVertices(uint32_t(count), kShaderChannelMaskVertex | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0));
    mesh->SetVertices(positions.data(), uint32_t(count));
    mesh->SetColors32(colors.data(), uint32_t(count));
    StrideIterator<Vector2f> uv = mesh->GetWritableSharedData().m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
    for (size_t i = 0; i < count; ++i)
        uv[i] = Vector2f(recorded.channels[3][i * 2], recorded.channels[3][i * 2 + 1]);
    // Indices are narrowed to 16 bits, so a graphic may not refer to a vertex above 65535.
    std::vector<uint16_t> indices(recorded.indices.begin(), recorded.indices.end());
    mesh->SetSubMeshCount(1, false);
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), true, 0, kPrimitiveTriangles, 0);
    // The bounds are worked out from the positions and the indexed submesh, so both have to be in
    // place first.
    mesh->RecalculateBounds();
    // The managed wrapper is resolved to the engine component behind it, since the mesh has to
    // reach the renderer that the canvas manager draws.
    auto* native = static_cast<UI::CanvasRenderer*>(ObjectModelTestSupport::NativeOf(mr::Ref<OndrelEngine::CanvasRenderer>::FromObject(static_cast<mr::Object*>(renderer))));
    native->SetMesh(mesh);
}

// The screen the overlay covers.
class LayoutScreen final : public ScreenManager
{
public:
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    bool IsStereoscopic() override { return false; }
    int width = kWidth;
    int height = kHeight;
};

// These are globals because the fakes below are captureless functions and cannot reach the
// fixture's members.
inline ::Material* g_Material = nullptr;
inline ::Texture2D* g_White = nullptr;

// Declaration order matters here: members are destroyed in reverse, so the fakes go before the
// harness they were installed on. The flags and saved pointers record what a test created or
// replaced, and TearDown undoes just that.
class LayoutGLESMesa : public ::testing::Test
{
protected:
    ScriptHarness::Harness harness{{OndrelEngine::kUIModuleAssembly, OndrelEngine::kTextRenderingModuleAssembly, kUIAssembly, UIFixture::kAssembly},
        [](TypeManager&) {
            CoreCallbackLists lists;
            RegisterStaticallyLinkedModules(lists);
        }};
    UiCanvasFakes::CanvasAndMeshFakes meshFakes;
    Fake meshCreate{"OndrelEngine.Mesh::Internal_Create", +[](ScriptingObjectPtr self) {
                        static_cast<OndrelEngine::Object*>(static_cast<mr::Object*>(self))->cachedPtr.m_Value = kStandInMesh;
                    }};
    Fake setName{"OndrelEngine.Object::set_name", +[](ScriptingObjectPtr, ScriptingObjectPtr) {}};
    Fake setHideFlags{"OndrelEngine.Object::set_hideFlags", +[](ScriptingObjectPtr, int32_t) {}};
    Fake setMesh{"OndrelEngine.CanvasRenderer::SetMesh", &SetMeshThroughEngine};
    // g_White is read when the call arrives and not when the fake is installed, so it is enough
    // that Start() fills it before the first graphic asks.
    Fake white{"OndrelEngine.Texture2D::get_whiteTexture",
        +[]() -> ScriptingObjectPtr { return Scripting::GetOrCreateWrapperForObject(g_White); }};
    Fake defaultMaterial{"OndrelEngine.Canvas::GetDefaultCanvasMaterial",
        +[]() -> ScriptingObjectPtr { return Scripting::GetOrCreateWrapperForObject(g_Material); }};
    Fake marker{"OndrelEngine.UISystemProfilerApi::AddMarker", +[](ScriptingObjectPtr, ScriptingObjectPtr) {}};
    LayoutScreen screen;
    ScreenManager* previousScreen = nullptr;
    std::vector<GameObject*> made;

    // Stays null when a test never gets a device, and TearDown then skips all the graphics
    // cleanup.
    GfxDeviceGLES* gl = nullptr;
    std::unique_ptr<GLBackBuffer> backBuffer;
    GfxDevice* previousDevice = nullptr;
    ::Shader* shader = nullptr;
    // True only if Start() created the shared pass context; one that existed before is left alone.
    bool ownsPassContext = false;
    std::unique_ptr<GraphicsCaps> savedCaps;
    bool madeTextureIdMap = false;

    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        UI::RectTransform::InitializeClass();
        UI::Canvas::InitializeClass();
        UI::CanvasRenderer::InitializeClass();
        UI::CanvasGroup::InitializeClass();
        GetMessageHandler().ResolveCallbacks();
        screen.width = kWidth;
        screen.height = kHeight;
        previousScreen = SetScreenManager(&screen);
        MesaGLTestEnvironment::Prepare();
        // The capabilities are global and are copied before a device is created, so TearDown can
        // put them back for later tests.
        savedCaps = std::make_unique<GraphicsCaps>(GetGraphicsCaps());
        if (GetTextureIdMap() == nullptr)
        {
            CreateTextureIdMap();
            madeTextureIdMap = true;
        }
        g_SetMeshCalls = 0;
        g_Width = kWidth;
        g_Height = kHeight;
    }
    void TearDown() override
    {
        // Destroying a root takes its children with it. Children are made after their parents, so
        // going backwards visits each child while it is still alive and reaches the root last;
        // going forwards would read destroyed objects.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if ((*it)->QueryTransform()->GetParent() == nullptr)
                DestroyObjectHighLevel(*it, true);
        // The rebuild queue is a singleton, so entries left in it would carry destroyed elements
        // into the next test.
        mr::Ref<CanvasRebuildQueue> queue = CanvasRebuildQueue::get_Instance();
        queue->layoutQueue->Clear();
        queue->graphicQueue->Clear();
        UiGraphic::Statics& graphics = UiGraphic::StaticsStorage();
        if (graphics.workMesh.ObjectStart() != nullptr)
            graphics.workMesh->cachedPtr.m_Value = 0;
        graphics.workMesh = nullptr;
        // The cached texture and material wrap objects that are destroyed further down, so the
        // next test has to fetch its own.
        graphics.whiteTexture = nullptr;
        graphics.defaultGraphicMaterial = nullptr;
        for (::Mesh* mesh : g_NativeMeshes)
            DestroyObjectHighLevel(mesh, true);
        g_NativeMeshes.clear();
        if (gl != nullptr)
        {
            // Material, texture and shader go while the device is still the current one, because
            // they may hold resources that belong to it.
            if (g_Material != nullptr)
                DestroyObjectHighLevel(g_Material, true);
            if (g_White != nullptr)
                DestroyObjectHighLevel(g_White, true);
            if (shader != nullptr)
                DestroyObjectHighLevel(shader, true);
            ::Shader::ClearDeferredQueues();
            SetGfxDevice(previousDevice);
            // The back buffer was built on *gl, so it has to be released before the device is
            // deleted.
            backBuffer.reset();
            ONDREL_DELETE(gl, kMemGfxDevice);
            gl = nullptr;
            ClearCurrentContext();
            if (ownsPassContext)
                CleanupSharedPassContext();
        }
        g_Material = nullptr;
        g_White = nullptr;
        GetGraphicsCaps() = *savedCaps;
        if (madeTextureIdMap)
            DestroyTextureIdMap();
        SetScreenManager(previousScreen);
        // The UI classes are cleaned up in the reverse of the order SetUp initialized them in.
        UI::CanvasGroup::CleanupClass();
        UI::CanvasRenderer::CleanupClass();
        UI::Canvas::CleanupClass();
        UI::RectTransform::CleanupClass();
        // The handler sits on a static event and would otherwise stay subscribed after this test.
        OndrelEngine::RectTransform::remove_reapplyDrivenProperties(LayoutRebuildTask::S().reapplyHandler);
    }
    // Returns false when there is no device or the shader has no runtime form. Whatever was
    // created up to then stays in the members, where TearDown finds it.
    bool Start()
    {
        gl = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES20));
        if (gl == nullptr)
            return false;
        backBuffer = std::make_unique<GLBackBuffer>(*gl, kWidth, kHeight);
        previousDevice = SetGfxDevice(gl);
        ownsPassContext = GetSharedPassContext() == nullptr;
        if (ownsPassContext)
            InitSharedPassContext();
        shader = static_cast<::Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemShader, kCreateObjectDefault));
        ObjectTransferVia<LayoutShaderTypeName> in{shader};
        ReadBytes<BinaryReadTransfer>(LayoutShaderBytes(), in);
        // The transfer only fills in the stored data; the runtime shader checked at the end is
        // built from it after loading.
        shader->AfterLoad(0);
        g_Material = ::Material::CreateMaterial(shader, 0);
        g_White = static_cast<::Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_TRUE(g_White->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
        // Opaque white leaves a graphic's own colour unchanged when the two are multiplied.
        const ColorRGBA32 texels[4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
        g_White->SetPixels32(0, texels, 4);
        g_White->Apply(false, false);
        return shader->GetRuntimeShader() != nullptr;
    }
    GameObject& Node(const char* name, GameObject* parent, float width, float height)
    {
        GameObject& go = ObjectModelTestSupport::NewRectObject(name);
        // Every object is recorded, children too; TearDown picks out the roots.
        made.push_back(&go);
        if (parent != nullptr)
            ObjectModelTestSupport::Wrap<LayoutTestRect>(*go.QueryTransform())
                ->SetParent(ObjectModelTestSupport::Wrap<LayoutTestRect>(*parent->QueryTransform()), false);
        ObjectModelTestSupport::Wrap<LayoutTestRect>(*go.QueryTransform())->set_sizeDelta(Vector2(width, height));
        return go;
    }
    template <class T>
    mr::Ref<T> Script(GameObject& owner)
    {
        MonoBehaviour* behaviour = harness.AddScript<T>(owner, true);
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(behaviour->GetInstance()));
    }
    template <class T>
    T* Engine(GameObject& owner, const TypeRecord& type)
    {
        Object* component = Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault);
        component->Reset();
        owner.AddComponentInternal(static_cast<Component*>(component));
        return static_cast<T*>(component);
    }
    // A base-fill graphic of the colour on a canvas renderer.
    void Graphic(GameObject& owner, OndrelEngine::Color color)
    {
        // The renderer is added first, so it is already on the object when the graphic starts up.
        Engine<UI::CanvasRenderer>(owner, ClassType::CanvasRenderer);
        Script<UIFixture::TestGraphic>(owner)->set_color(color);
    }
    static mr::Ref<LayoutTestRect> Rect(GameObject& owner) { return ObjectModelTestSupport::Wrap<LayoutTestRect>(*owner.QueryTransform()); }
    // Holds for children anchored at the parent's upper left corner, as the groups leave them. The
    // middle tile, with a pivot of 0.5, sits at x 72 and is 76 wide: 72 - 38 = 34.
    static float Left(GameObject& o) { return Rect(o)->get_anchoredPosition().x - Rect(o)->get_pivot().x * Rect(o)->get_sizeDelta().x; }
    // The y axis points up, so the sign is turned to measure downwards: the row, 20 high and at y
    // -14 with a pivot of 0.5, gives 14 - 10 = 4.
    static float Top(GameObject& o) { return -Rect(o)->get_anchoredPosition().y - (1 - Rect(o)->get_pivot().y) * Rect(o)->get_sizeDelta().y; }
};

TEST_F(LayoutGLESMesa, TheLayoutSceneMatchesItsGolden)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    GameObject& canvasObject = Node("Canvas", nullptr, 160, 120);
    Engine<UI::Canvas>(canvasObject, ClassType::Canvas)->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    mr::Ref<CanvasScaleController> scaler = Script<CanvasScaleController>(canvasObject);
    OverwriteFromJson(R"({"scaleMode":1,"referenceResolution":{"x":160,"y":120}})", scaler);

    GameObject& column = Node("Column", &canvasObject, 152, 10);
    Rect(column)->set_anchorMin(Vector2(0, 1));
    Rect(column)->set_anchorMax(Vector2(0, 1));
    Rect(column)->set_pivot(Vector2(0, 1));
    // The offset is in canvas units, so at scale 2 the column starts 8 pixels from the left and
    // top of the image.
    Rect(column)->set_anchoredPosition(Vector2(4, -4));
    OverwriteFromJson(R"({"padding":{"m_Left":4,"m_Right":4,"m_Top":4,"m_Bottom":4},"spacing":4})", Script<ColumnLayoutGroup>(column));
    OverwriteFromJson(R"({"verticalFit":2})", Script<SelfSizeFitter>(column));
    GameObject& row = Node("Row", &column, 100, 100);
    OverwriteFromJson(R"({"spacing":4,"expandChildWidth":false})", Script<RowLayoutGroup>(row));
    const OndrelEngine::Color tileColors[] = {{0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.7f, 0.3f, 1}, {0.2f, 0.3f, 0.9f, 1}};
    std::vector<GameObject*> tiles;
    for (int i = 0; i < 3; ++i)
    {
        GameObject& tile = Node(("Tile" + std::to_string(i)).c_str(), &row, 10, 10);
        Graphic(tile, tileColors[i]);
        OverwriteFromJson(i == 1 ? R"({"preferredWidth":30,"preferredHeight":20,"stretchWidth":1})" : R"({"preferredWidth":30,"preferredHeight":20})",
            Script<LayoutElementComponent>(tile));
        tiles.push_back(&tile);
    }
    GameObject& grid = Node("Grid", &column, 100, 100);
    OverwriteFromJson(R"({"cellSize":{"x":20,"y":20},"cellSpacing":{"x":2,"y":2},"startCorner":3})", Script<CellGridLayoutGroup>(grid));
    std::vector<GameObject*> cells;
    for (int i = 0; i < 5; ++i)
    {
        GameObject& cell = Node(("Cell" + std::to_string(i)).c_str(), &grid, 7, 7);
        // Green falls and blue rises by 0.15 per cell, so each cell has its own colour and a wrong
        // fill order would show in the image.
        Graphic(cell, OndrelEngine::Color(0.95f, 0.8f - 0.15f * float(i), 0.2f + 0.15f * float(i), 1));
        cells.push_back(&cell);
    }

    harness.Step(0.02f); // the controller's "Update" writes the canvas's scale
    EXPECT_EQ(static_cast<UI::Canvas*>(canvasObject.QueryComponentByType(ClassType::Canvas))->GetScaleFactor(), 2.0f);
    OndrelEngine::Canvas::SendWillRenderCanvases();

    struct Placed
    {
        GameObject* object;
        float left, top, width, height;
    };
    const Placed table[] = {
        {&row, 4, 4, 144, 20},
        {&grid, 4, 28, 144, 20},
        {tiles[0], 0, 0, 30, 20},
        {tiles[1], 34, 0, 76, 20},
        {tiles[2], 114, 0, 30, 20},
        {cells[0], 88, 0, 20, 20},
        {cells[4], 0, 0, 20, 20},
    };
    for (const Placed& p : table)
    {
        EXPECT_FLOAT_EQ(Left(*p.object), p.left) << p.object->GetName();
        EXPECT_FLOAT_EQ(Top(*p.object), p.top) << p.object->GetName();
        EXPECT_FLOAT_EQ(Rect(*p.object)->get_rect().get_width(), p.width) << p.object->GetName();
        EXPECT_FLOAT_EQ(Rect(*p.object)->get_rect().get_height(), p.height) << p.object->GetName();
    }
    // Padding 8, row 20, spacing 4 and grid 20, the same sum as on the recording canvas.
    EXPECT_EQ(Rect(column)->get_rect().get_height(), 52.0f);
    // Three tiles and five cells hand over one mesh each; the row, grid and column have no
    // graphic.
    EXPECT_EQ(g_SetMeshCalls, 8);

    UI::CanvasManager* manager = UI::GetCanvasManager();
    ASSERT_NE(manager, nullptr);
    // The canvases are updated before the overlay pass, so that pass draws the meshes and scale
    // set above.
    manager->UpdateCanvases();
    gl->BeginFrame();
    gl->DisableScissor();
    manager->RenderOverlays(0);
    gl->EndFrame();
    // Four bytes per pixel, 320 * 240 * 4 = 307200 in all.
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4, 0);
    gl->CaptureScreenshot(pixels.data(), RectInt{0, 0, kWidth, kHeight});

    const GoldenImage::Comparison result =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/UI"), "layout", kWidth, kHeight, pixels.data(), {1, 1, 0});
    EXPECT_TRUE(result.matches) << result.message;

    // A second frame without change: the fitter's deferred request reruns the layout once with
    // the same result; no graphic hands over a mesh again and the scale stays unwritten.
    const int meshes = g_SetMeshCalls;
    harness.Step(0.02f);
    OndrelEngine::Canvas::SendWillRenderCanvases();
    EXPECT_EQ(g_SetMeshCalls, meshes);
    EXPECT_FLOAT_EQ(Left(*tiles[1]), 34.0f);
}
} // namespace LayoutGLESTests
