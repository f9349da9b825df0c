/*
 * Checks textured GUI quads in stages, from pixel snapping and nine-slice geometry through shader
 * values to the recorded draw calls, and then how a GUI layer orders and hit-tests its elements.
 * The geometry and shader-value tests call free functions and compare returned numbers, while the
 * draw tests count the draws in Chunks() and the messages in m_Log. The layer tests register
 * hand-made elements that append their names to g_Drawn, so the vector's order is the render
 * order. The GUI transform and g_Drawn outlive a single test, which is why the fixtures reset
 * them.
 */
#include "Runtime/Camera/GUITexture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Camera/ScreenSpaceEffectsTestSupport.h"

namespace
{
using ScreenSpaceEffectsTest::ScreenSpaceFixture;

class GUITextureTest : public ScreenSpaceFixture
{
protected:
    void TearDown() override
    {
        // The transform is shared state that the snapping test sets to a 2x scale; without this
        // reset, later tests would snap to half units.
        SetGUITransform(MathConstants::Identity4x4());
        CleanupGUITextureMaterials();
        for (Material* material : m_Materials)
            DestroyObjectHighLevel(material, true);
        if (m_Texture != nullptr)
            DeleteObjectInternal(m_Texture);
        ScreenSpaceFixture::TearDown();
    }
    Material* MakeMaterial(int passes)
    {
        Shader* shader = MakeShader("Tests/GUI", passes);
        m_Materials.push_back(Material::CreateMaterial(shader, 0));
        // The invalid-pass message quotes this name, so changing it breaks the log text expected
        // in PassesAndBadArguments.
        m_Materials.back()->SetName("GUI test");
        return m_Materials.back();
    }
    Texture* Texture64x32()
    {
        // Made on first use and then shared by every draw of the test; it stays null in tests that
        // never ask for it, hence the check in TearDown.
        if (m_Texture == nullptr)
            m_Texture = CameraTest::TargetTextureStandIn::Make();
        return m_Texture;
    }
    void Draw(Texture* texture, Material* material, int pass)
    {
        DrawGUITexture(Rectf{10.0f, 20.0f, 64.0f, 32.0f}, texture, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, 0, 0, 0, 0, ColorRGBA32(255, 255, 255, 255),
            1.0f, Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), material, pass);
    }

    std::vector<Material*> m_Materials;
    CameraTest::TargetTextureStandIn* m_Texture = nullptr;
};

TEST_F(GUITextureTest, RectanglesSnapToWholePixelsThroughTheGUITransform)
{
    // The edges are rounded, not the size: x runs from 10.4 to 110.6, giving 10 and 111, so the
    // width is 101 although 100.2 alone would round to 100. Vertically, 20.6 to 71.1 gives 21 and
    // 71, so the height is 50.
    const Rectf snapped = SnapRectToPixels(Rectf{10.4f, 20.6f, 100.2f, 50.5f});
    EXPECT_EQ(snapped.x, 10.0f);
    EXPECT_EQ(snapped.y, 21.0f);
    EXPECT_EQ(snapped.width, 101.0f);
    EXPECT_EQ(snapped.height, 50.0f);
    // A GUI drawn at twice the size snaps on the screen's pixels: half units here.
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
    SetGUITransform(scale);
    EXPECT_FALSE(IsGUITransformIdentity());
    // Rounding happens after scaling, and the result is scaled back: 1.3 becomes 2.6, then 3, then
    // 1.5, and 2.2 becomes 4.4, then 4, then 2.
    const Vector2f p = SnapPointToPixels(Vector2f(1.3f, 2.2f));
    EXPECT_FLOAT_EQ(p.x, 1.5f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    const Rectf r = SnapRectToPixels(Rectf{0.2f, 0.3f, 1.0f, 1.0f});
    EXPECT_FLOAT_EQ(r.x, 0.0f);
    EXPECT_FLOAT_EQ(r.y, 0.5f);
    EXPECT_FLOAT_EQ(r.width, 1.0f);
    EXPECT_FLOAT_EQ(r.height, 1.0f);
}

TEST_F(GUITextureTest, BordersNineSliceTheQuadAndItsTextureCoordinates)
{
    GUITextureGeometry plain;
    BuildGUITextureGeometry(Rectf{0, 0, 64, 64}, Vector2f(1.0f / 16, 1.0f / 16), Vector2f(16, 16), Rectf{0, 0, 1, 1}, 0, 0, 0, 0,
        ColorRGBA32(1, 2, 3, 4), 1.0f, plain);
    ASSERT_EQ(plain.vertexCount, 4);
    ASSERT_EQ(plain.indexCount, 6);
    EXPECT_EQ(plain.vertices[0].x, 0.0f);
    // The first vertex is the bottom left: y grows downwards on the rectangle while v grows
    // upwards, so y = 64 goes with v = 0.
    EXPECT_EQ(plain.vertices[0].y, 64.0f);
    EXPECT_EQ(plain.vertices[0].v, 0.0f);
    EXPECT_EQ(plain.vertices[3].u, 1.0f);
    EXPECT_EQ(plain.vertices[3].color, ColorRGBA32(1, 2, 3, 4));

    GUITextureGeometry sliced;
    BuildGUITextureGeometry(Rectf{0, 0, 64, 64}, Vector2f(1.0f / 16, 1.0f / 16), Vector2f(16, 16), Rectf{0, 0, 1, 1}, 2, 2, 2, 2,
        ColorRGBA32(255, 255, 255, 255), 1.0f, sliced);
    // A 4 by 4 grid of vertices makes nine cells, each of two triangles: 9 * 6 = 54 indices.
    ASSERT_EQ(sliced.vertexCount, 16);
    ASSERT_EQ(sliced.indexCount, 54);
    // Borders of 2 stay 2 units wide at both ends and the middle stretches from 2 to 62. In the
    // 16-texel texture the same borders lie at 2/16 = 0.125 and 14/16 = 0.875.
    const float columns[4] = {0.0f, 2.0f, 62.0f, 64.0f};
    // Rows start at the bottom edge, so v rises with the row index and the u table serves for both
    // coordinates.
    const float rows[4] = {64.0f, 62.0f, 2.0f, 0.0f};
    const float u[4] = {0.0f, 0.125f, 0.875f, 1.0f};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const ScreenSpaceVertex& v = sliced.vertices[4 * row + column];
            EXPECT_EQ(v.x, columns[column]) << row << "," << column;
            EXPECT_EQ(v.y, rows[row]) << row << "," << column;
            EXPECT_FLOAT_EQ(v.u, u[column]) << row << "," << column;
            EXPECT_FLOAT_EQ(v.v, u[row]) << row << "," << column;
        }
    EXPECT_EQ(sliced.indices[0], 0);
    EXPECT_EQ(sliced.indices[1], 4);
    EXPECT_EQ(sliced.indices[53], 15);
}

TEST_F(GUITextureTest, ShaderValuesClampRadiiAndWidths)
{
    // First case: all-zero widths become the rect's own size, and radii of 50 are cut to half the
    // shorter side, 20 / 2 = 10. Second: a negative width gives a rect width of 0, yet the widths
    // filled in still carry the raw -5. Third: a width of 50 is limited to 35, the rect's 40 less
    // a radius of 5, and negative widths and radii become 0.
    const struct
    {
        Rectf rect;
        Vector4f widths, radii;
        Vector4f expectRect, expectWidths, expectRadii;
    } cases[] = {
        {{1, 2, 40, 20}, {0, 0, 0, 0}, {50, 50, 50, 50}, {1, 2, 40, 20}, {40, 20, 40, 20}, {10, 10, 10, 10}},
        {{1, 2, -5, 20}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 2, 0, 20}, {-5, 20, -5, 20}, {0, 0, 0, 0}},
        {{0, 0, 40, 20}, {50, 3, 1, -1}, {5, -2, 5, 5}, {0, 0, 40, 20}, {35, 3, 1, 0}, {5, 0, 5, 5}},
    };
    for (const auto& c : cases)
    {
        const GUITextureShaderValues v = ComputeGUITextureShaderValues(c.rect, c.widths, c.radii);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ((&v.rect.x)[i], (&c.expectRect.x)[i]) << "rect " << i;
            EXPECT_FLOAT_EQ((&v.borderWidths.x)[i], (&c.expectWidths.x)[i]) << "widths " << i;
            EXPECT_FLOAT_EQ((&v.cornerRadiuses.x)[i], (&c.expectRadii.x)[i]) << "radii " << i;
        }
    }
}

TEST_F(GUITextureTest, PassesAndBadArguments)
{
    Material* twoPasses = MakeMaterial(2);
    Draw(Texture64x32(), twoPasses, -1);
    EXPECT_EQ(Chunks().GetDraws().size(), 2u) << "a negative pass draws every pass";
    Chunks().ClearDraws();
    Draw(Texture64x32(), twoPasses, 1);
    EXPECT_EQ(Chunks().GetDraws().size(), 1u);
    Chunks().ClearDraws();
    ASSERT_EQ(Chunks().GetDraws().size(), 0u);

    // Valid passes of this material are 0 and 1, so 2 is the first value past the end.
    Draw(Texture64x32(), twoPasses, 2);
    EXPECT_EQ(m_Log.Count("Invalid pass number (2) for Graphics.DrawTexture. Material=GUI test, npasses=2"), 1u);
    Draw(nullptr, twoPasses, -1);
    EXPECT_EQ(m_Log.Count("DrawGUITexture: texture is null"), 1u);
    // The list was cleared before both rejected calls, so its emptiness shows that neither drew
    // anything.
    EXPECT_TRUE(Chunks().GetDraws().empty());
    // The material keeps what the draw wrote.
    Draw(Texture64x32(), twoPasses, 0);
    EXPECT_TRUE(twoPasses->HasProperty(FastPropertyName(GetPropertyNameId("_Rect"))));
}

// A GUI element of the registry with a fixed screen rectangle that records its draws.
std::vector<std::string> g_Drawn;
class TestElement final : public GUIElement
{
public:
    explicit TestElement(MemLabelId label) : GUIElement(label) {}
    // Ignores the rectangle passed in, so all elements of a test overlap and only depth and layer
    // can decide between them.
    Rectf GetScreenRect(const Rectf&) override { return rect; }
    void RenderGUIElement(const Rectf&, ShaderPassContext&) override { g_Drawn.push_back(GetGameObject()->GetName()); }
    Rectf rect{0, 0, 200, 100};
};

class GUILayerTest : public ScreenSpaceFixture
{
protected:
    void SetUp() override
    {
        ScreenSpaceFixture::SetUp();
        GUILayer::InitializeClass();
        g_Drawn.clear();
    }
    void TearDown() override
    {
        // Elements first, while their game objects exist.
        for (TestElement* element : m_Elements)
            DeleteObjectInternal(element);
        ScreenSpaceFixture::TearDown();
        // Comes after the base TearDown so that the class stays initialized while the fixture
        // tears down its own objects.
        GUILayer::CleanupClass();
        g_Drawn.clear();
    }
    TestElement* MakeElement(const char* name, float z, int layer)
    {
        GameObject* go = MakeGameObject(name);
        go->SetLayer(layer);
        go->QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, z));
        // The abstract type has no factory: made by hand, as a concrete element type would be.
        TestElement* element = ONDREL_NEW(TestElement, kMemBaseObject)(kMemBaseObject);
        // The registry is handed the instance ID, not the pointer, so the ID must be assigned
        // before RequestAdd.
        Object::AllocateAndAssignInstanceID(element);
        m_Elements.push_back(element);
        go->AddComponentInternal(element);
        GUIElementRegistry::RequestAdd(element->GetInstanceID());
        return element;
    }
    std::vector<TestElement*> m_Elements;
};

TEST_F(GUILayerTest, RendersElementsOfTheMaskFrontToBackAndHitsTheNearest)
{
    Camera* camera = MakeCamera("camera");
    GUILayer* layer = Make<GUILayer>(ClassType::GUILayer);
    camera->GetGameObject()->AddComponentInternal(layer);
    MakeElement("far", 5.0f, 0);
    MakeElement("near", 1.0f, 0);
    MakeElement("hidden", 3.0f, 4);
    TestElement* ignored = MakeElement("ignore raycast", 9.0f, 2);
    ShaderPassContext context(kMemTempAlloc);
    // The mask clears bit 4 only, which drops "hidden". The rest come out by rising local z, 1, 5,
    // 9, although "far" was created before "near".
    layer->Render(~(1u << 4), context, camera->GetPixelRect());
    ASSERT_EQ(g_Drawn.size(), 3u);
    EXPECT_EQ(g_Drawn[0], "near");
    EXPECT_EQ(g_Drawn[1], "far");
    EXPECT_EQ(g_Drawn[2], "ignore raycast");

    // The point lies inside every element's 200 by 100 rectangle. "ignore raycast" has the largest
    // z, 9, but sits on layer 2, so the hit falls to "far" at z = 5.
    GUIElement* hit = layer->HitTest(Vector3f(50.0f, 50.0f, 0.0f));
    ASSERT_NE(hit, nullptr);
    EXPECT_STREQ(hit->GetGameObject()->GetName(), "far") << "the largest local z; layer 2 is never hit";
    EXPECT_NE(hit, ignored);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN is tried on each axis separately, so checking only one coordinate would not be enough to
    // pass.
    for (const Vector3f& p : {Vector3f(nan, 50.0f, 0.0f), Vector3f(50.0f, nan, 0.0f), Vector3f(inf, 50.0f, 0.0f), Vector3f(-inf, -inf, 0.0f)})
        EXPECT_EQ(layer->HitTest(p), nullptr) << p.x << "," << p.y;
}
} // namespace
