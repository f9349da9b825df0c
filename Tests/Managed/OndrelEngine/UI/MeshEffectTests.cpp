// The mesh effects and the raw texture graphic against recording canvas renderers: the effect
// base's graphic lookup and dirty marking, the shadow's and the outline's vertex tables and alpha
// arithmetic, the position-to-UV copy, the raw image's quad, texture choice and size, and the
// vertex limit reached through an outline.
#include <array>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Graphics/OutlineEffect.h"
#include "Managed/OndrelEngine/UI/Graphics/PositionToUvEffect.h"
#include "Managed/OndrelEngine/UI/Graphics/RawTextureGraphic.h"
#include "Managed/OndrelEngine/UI/Graphics/ShadowEffect.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Tests/Managed/OndrelEngine/UI/ControlsTestSupport.h"

namespace MeshEffectTesting
{
using namespace ControlsTestSupport;
using OndrelEngine::Color32;
using OndrelEngine::UIVertex;
using OndrelEngine::Vector3;
using OndrelEngine::UI::OutlineEffect;
using OndrelEngine::UI::PositionToUvEffect;
using OndrelEngine::UI::RawTextureGraphic;
using OndrelEngine::UI::ShadowEffect;
using OndrelEngine::UI::VertexHelper;
using VertexList = System::Collections::Generic::List<UIVertex>;

struct StandInTexture
{
    int32_t width = 64;
    int32_t height = 64;
};
inline std::map<mr::Object*, StandInTexture> g_Textures;
inline mr::Object* g_WhiteTexture = nullptr; // what the engine answers for the white texture

class MeshEffects : public ControlCase
{
protected:
    Fake hasChannel{"OndrelEngine.Mesh::HasChannel", +[](ScriptingObjectPtr, int32_t) { return false; }};
    Fake getIndices{"OndrelEngine.Mesh::GetIndicesImpl",
        +[](ScriptingObjectPtr, int32_t, bool) -> ScriptingObjectPtr { return mr::Array<int32_t>::New(0).ObjectStart(); }};
    Fake whiteTexture{"OndrelEngine.Texture2D::get_whiteTexture", +[]() -> ScriptingObjectPtr { return g_WhiteTexture; }};
    Fake create2D{"OndrelEngine.Texture2D::Internal_Create", +[](ScriptingObjectPtr, int32_t, int32_t, int32_t, bool, bool, mr::IntPtr) {}};
    Fake width{"OndrelEngine.Texture::Internal_GetWidth", +[](ScriptingObjectPtr t) { return g_Textures[AsObject(t)].width; }};
    Fake height{"OndrelEngine.Texture::Internal_GetHeight", +[](ScriptingObjectPtr t) { return g_Textures[AsObject(t)].height; }};
    Fake texel{"OndrelEngine.Texture::INTERNAL_get_texelSize", +[](ScriptingObjectPtr t, Vector2* out) {
                   const StandInTexture& s = g_Textures[AsObject(t)];
                   *out = Vector2(1.0f / float(s.width), 1.0f / float(s.height));
               }};
    int marks = 0;

    MeshEffects()
    {
        g_Textures.clear();
        g_WhiteTexture = nullptr;
    }
    void TearDown() override
    {
        g_WhiteTexture = nullptr;
        UiGraphic::S().whiteTexture = nullptr;
        ControlCase::TearDown();
    }
    mr::Ref<OndrelEngine::Texture2D> Texture(int32_t w, int32_t h)
    {
        mr::Ref<OndrelEngine::Texture2D> texture = mr::New<OndrelEngine::Texture2D>(w, h);
        texture->cachedPtr.m_Value = kDetachedNative;
        standIns.push_back(mr::Ref<OndrelEngine::Object>(texture));
        g_Textures[texture.ObjectStart()] = {w, h};
        return texture;
    }
    // One quad from min to max in the colour: four vertices, six indices.
    static mr::Ref<VertexHelper> Quad(Vector2 min = Vector2(0, 0), Vector2 max = Vector2(10, 10), Color32 colour = Color32(10, 20, 30, 255))
    {
        mr::Ref<VertexHelper> builder = mr::New<VertexHelper>();
        builder->AppendQuad(min, max, colour, Vector2(0, 0), Vector2(1, 1));
        return builder;
    }
    static std::vector<UIVertex> Triangles(mr::Ref<VertexHelper> builder)
    {
        mr::Ref<VertexList> list = mr::New<VertexList>();
        builder->ExportTriangleList(list);
        std::vector<UIVertex> out;
        for (int32_t i = 0; i < list->get_Count(); ++i)
            out.push_back(list->get_Item(i));
        return out;
    }
    void CountMarks(mr::Ref<UiGraphic> graphic)
    {
        graphic->AddGeometryDirtyCallback(mr::New<UiGraphic::DirtyCallback>(mr::FromLambda([this]() { ++marks; })));
    }
};

TEST_F(MeshEffects, TheBaseFindsItsGraphicOnceThereIsOneAndMarksItOncePerSwitch)
{
    GameObject& node = RectNode("Effect");
    mr::Ref<ShadowEffect> effect = Add<ShadowEffect>(node);
    NativeOf(effect)->SetEnabled(false);
    NativeOf(effect)->SetEnabled(true);
    effect->OnDidApplyAnimationProperties();
    EXPECT_TRUE(IsNull(effect->get_targetGraphic()));

    mr::Ref<UIFixture::TestGraphic> graphic = GraphicOn<UIFixture::TestGraphic>(node);
    EXPECT_EQ(effect->get_targetGraphic().ObjectStart(), graphic.ObjectStart()) << "looked up again while absent";
    CountMarks(graphic);
    NativeOf(effect)->SetEnabled(false);
    EXPECT_EQ(marks, 1);
    NativeOf(effect)->SetEnabled(true);
    EXPECT_EQ(marks, 2);
    effect->OnDidApplyAnimationProperties();
    EXPECT_EQ(marks, 3);

    // The setters: the colour and the alpha flag mark without a change test, the offset only when
    // its clamped value changes; a component that is not a number is stored as 0.
    marks = 0;
    effect->set_shadowColor(effect->get_shadowColor());
    EXPECT_EQ(marks, 1);
    effect->set_multiplyByGraphicAlpha(true);
    EXPECT_EQ(marks, 2);
    effect->set_shadowOffset(Vector2(1000, -1000));
    EXPECT_EQ(effect->get_shadowOffset(), Vector2(600, -600));
    EXPECT_EQ(marks, 3);
    effect->set_shadowOffset(Vector2(1000, -1000));
    EXPECT_EQ(marks, 3);
    effect->set_shadowOffset(Vector2(std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()));
    EXPECT_EQ(effect->get_shadowOffset(), Vector2(0, -600));
    EXPECT_EQ(marks, 4);
}

TEST_F(MeshEffects, AShadowPutsAShiftedRecolouredCopyBeforeTheSource)
{
    mr::Ref<ShadowEffect> effect = Add<ShadowEffect>(RectNode("Shadow"));
    mr::Ref<VertexHelper> empty = mr::New<VertexHelper>();
    effect->ModifyMesh(empty);
    EXPECT_EQ(empty->get_VertexCount(), 0);

    effect->set_shadowOffset(Vector2(3, -2));
    effect->set_shadowColor(Color(1, 0, 0, 1));
    mr::Ref<VertexHelper> quad = Quad();
    const std::vector<UIVertex> source = Triangles(quad);
    effect->ModifyMesh(quad);
    const std::vector<UIVertex> out = Triangles(quad);
    ASSERT_EQ(out.size(), 12u);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(out[i].position, source[i].position + Vector3(3, -2, 0)) << i;
        EXPECT_EQ(out[i].color.r, 255);
        EXPECT_EQ(out[i].color.g, 0);
        EXPECT_EQ(out[i].color.a, 255);
        EXPECT_EQ(out[i].uv0, source[i].uv0);
        EXPECT_EQ(out[i + 6].position, source[i].position);
        EXPECT_EQ(out[i + 6].color.r, 10);
    }

    // The alpha arithmetic: the shadow's alpha times the vertex's over 255, truncated, or the
    // shadow's alone.
    struct Row
    {
        uint8_t shadowAlpha, vertexAlpha;
        bool multiply;
        uint8_t expected;
    };
    for (const Row& row : {Row{128, 255, true, 128}, Row{128, 100, true, 50}, Row{128, 100, false, 128}, Row{255, 0, true, 0}})
    {
        effect->multiplyByGraphicAlpha = row.multiply;
        mr::Ref<VertexList> list = mr::New<VertexList>();
        UIVertex v = UIVertex::get_plainVertex();
        v.color.a = row.vertexAlpha;
        list->Add(v);
        effect->AppendShadowCopy(list, Color32(0, 0, 0, row.shadowAlpha), 0, 1, 1, 1);
        ASSERT_EQ(list->get_Count(), 2);
        EXPECT_EQ(list->get_Item(0).color.a, row.expected) << int(row.shadowAlpha) << " over " << int(row.vertexAlpha);
        EXPECT_EQ(list->get_Item(1).color.a, row.vertexAlpha);
    }
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(MeshEffects, AShadowCopyOutsideTheListIsClampedAndLoggedOnce)
{
    mr::Ref<ShadowEffect> effect = Add<ShadowEffect>(RectNode("Shadow"));
    mr::Ref<VertexList> list = mr::New<VertexList>();
    for (int i = 0; i < 6; ++i)
        list->Add(UIVertex::get_plainVertex());
    effect->ApplyShadow(list, Color32(0, 0, 0, 255), -3, 99, 1, 1);
    EXPECT_EQ(list->get_Count(), 12);
    effect->AppendShadowCopy(list, Color32(0, 0, 0, 255), 20, 10, 1, 1);
    EXPECT_EQ(list->get_Count(), 12);
    EXPECT_EQ(Logged("the range was clamped"), 1u);
}

inline std::array<int, 4> Rgba(Color32 c)
{
    return {c.r, c.g, c.b, c.a};
}

TEST_F(MeshEffects, AnOutlineDrawsFourDiagonalCopiesThenTheSource)
{
    mr::Ref<OutlineEffect> effect = Add<OutlineEffect>(RectNode("Outline"));
    effect->set_shadowOffset(Vector2(2, 1));
    mr::Ref<VertexHelper> quad = Quad();
    const std::vector<UIVertex> source = Triangles(quad);
    effect->ModifyMesh(quad);
    const std::vector<UIVertex> out = Triangles(quad);
    ASSERT_EQ(out.size(), 30u);
    const Vector3 shifts[5] = {Vector3(2, 1, 0), Vector3(2, -1, 0), Vector3(-2, 1, 0), Vector3(-2, -1, 0), Vector3(0, 0, 0)};
    for (size_t k = 0; k < 5; ++k)
        for (size_t i = 0; i < 6; ++i)
        {
            const UIVertex& v = out[k * 6 + i];
            EXPECT_EQ(v.position, source[i].position + shifts[k]) << k << " " << i;
            // The default shadow colour: black at half alpha (127 of 255) times the source's 255.
            EXPECT_EQ(Rgba(v.color), Rgba(k < 4 ? Color32(0, 0, 0, 127) : source[i].color)) << k;
            EXPECT_EQ(v.uv0, source[i].uv0) << k << " " << i;
            EXPECT_EQ(v.normal, source[i].normal) << k;
            EXPECT_EQ(v.tangent, source[i].tangent) << k;
        }
    // The shadow alpha over a source alpha of 100: scaled (127 x 100 / 255 = 49), or taken as it is.
    for (const bool multiply : {true, false})
    {
        effect->multiplyByGraphicAlpha = multiply;
        mr::Ref<VertexHelper> faint = Quad(Vector2(0, 0), Vector2(10, 10), Color32(10, 20, 30, 100));
        effect->ModifyMesh(faint);
        const std::vector<UIVertex> copies = Triangles(faint);
        ASSERT_EQ(copies.size(), 30u);
        EXPECT_EQ(copies[0].color.a, multiply ? 49 : 127);
        EXPECT_EQ(Rgba(copies[29].color), Rgba(Color32(10, 20, 30, 100)));
    }

    // An inactive outline leaves the mesh alone; a disabled position-to-UV effect still writes.
    GameObject& node = RectNode("Disabled");
    mr::Ref<OutlineEffect> off = Add<OutlineEffect>(node, false);
    mr::Ref<PositionToUvEffect> uv = Add<PositionToUvEffect>(node, false);
    mr::Ref<VertexHelper> centred = Quad(Vector2(-50, -25), Vector2(50, 25));
    off->ModifyMesh(centred);
    EXPECT_EQ(centred->get_VertexCount(), 4);
    EXPECT_EQ(centred->get_IndexCount(), 6);
    uv->ModifyMesh(centred);
    const Vector2 expected[4] = {Vector2(-50, -25), Vector2(-50, 25), Vector2(50, 25), Vector2(50, -25)};
    for (int32_t i = 0; i < 4; ++i)
    {
        UIVertex v{};
        centred->ReadVertex(v, i);
        EXPECT_EQ(v.uv1, expected[i]) << i;
    }
}

TEST_F(MeshEffects, TheLegacyPathGivesItsBuilderBackWhenTheEffectThrows)
{
    mr::Ref<UIFixture::ThrowingEffect> effect = Add<UIFixture::ThrowingEffect>(RectNode("Throwing"));
    mr::Ref<OndrelEngine::Mesh> mesh = UiGraphic::get_workMesh();
    auto positions = OndrelEngine::UI::ListPool<Vector3>::S().pool;
    auto call = [&] {
        try
        {
            effect->ModifyLegacyMesh(mesh);
        }
        catch (const mr::MirrakExceptionWrapper&)
        {
            return true;
        }
        return false;
    };
    EXPECT_TRUE(call()); // the pool holds its lists from here on
    const int32_t created = positions->get_CreatedCount();
    const int32_t inactive = positions->get_InactiveCount();
    EXPECT_TRUE(call());
    EXPECT_EQ(positions->get_CreatedCount(), created);
    EXPECT_EQ(positions->get_InactiveCount(), inactive);
}

TEST_F(MeshEffects, AnOutlinePastTheVertexLimitDrawsNothingAndSkipsNoOtherGraphic)
{
    // 2,200 quads are 13,200 triangle vertices; outlined, 66,000.
    GameObject& node = RectNode("Long text");
    mr::Ref<UIFixture::TestGraphic> graphic = GraphicOn<UIFixture::TestGraphic>(node);
    graphic->set_useLegacyMeshPath(false);
    Add<UIFixture::QuadFillEffect>(node)->quads = 2200;
    Add<OutlineEffect>(node);
    mr::Ref<UIFixture::TestGraphic> other = GraphicOn<UIFixture::TestGraphic>(RectNode("Other"));
    other->set_useLegacyMeshPath(false);
    harness.Log().Clear();
    OndrelEngine::Canvas::SendWillRenderCanvases();
    EXPECT_EQ(Logged("more than 65000 vertices"), 1u);
    EXPECT_TRUE(graphic->geometryDirty);
    EXPECT_FALSE(graphic->materialDirty) << "the material still follows";
    EXPECT_FALSE(other->geometryDirty);
    EXPECT_EQ(UiCanvasFakes::g_Mesh.VertexCount(), 4u) << "the other graphic's quad was written last";
}

TEST_F(MeshEffects, ARawImageDrawsOneQuadOfItsTextureRectangle)
{
    GameObject& node = RectNode("Raw", nullptr, 64, 32);
    mr::Ref<RawTextureGraphic> raw = GraphicOn<RawTextureGraphic>(node);
    mr::Ref<VertexHelper> builder = mr::New<VertexHelper>();
    raw->OnPopulateMesh(builder);
    EXPECT_EQ(builder->get_VertexCount(), 0) << "no texture and no white texture: no geometry";

    UiGraphic::S().whiteTexture = Texture(4, 4);
    EXPECT_EQ(raw->get_mainTexture().ObjectStart(), UiGraphic::S().whiteTexture.ObjectStart());
    mr::Ref<OndrelEngine::Texture2D> checker = Texture(64, 64);
    raw->set_texture(checker);
    raw->set_uvRect(Rect(0, 0, 2, 2));
    raw->OnPopulateMesh(builder);
    ASSERT_EQ(builder->get_VertexCount(), 4);
    const Vector3 positions[4] = {Vector3(0, 0, 0), Vector3(0, 32, 0), Vector3(64, 32, 0), Vector3(64, 0, 0)};
    const Vector2 uvs[4] = {Vector2(0, 0), Vector2(0, 2), Vector2(2, 2), Vector2(2, 0)};
    for (int32_t i = 0; i < 4; ++i)
    {
        UIVertex v{};
        builder->ReadVertex(v, i);
        EXPECT_EQ(v.position, positions[i]) << i;
        EXPECT_EQ(v.uv0, uvs[i]) << i;
    }
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < builder->get_IndexCount(); ++i)
        indices.push_back(builder->indices->get_Item(i));
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));

    // The same texture marks nothing; another marks geometry and material.
    CountMarks(raw);
    raw->geometryDirty = raw->materialDirty = false;
    raw->set_texture(checker);
    EXPECT_EQ(marks, 0);
    EXPECT_FALSE(raw->materialDirty);
    raw->set_texture(Texture(8, 8));
    EXPECT_EQ(marks, 1);
    EXPECT_TRUE(raw->materialDirty);

    // A rectangle that is not a number is refused; one stored so draws the whole texture, said once.
    raw->set_uvRect(Rect(std::numeric_limits<float>::quiet_NaN(), 0, 1, 1));
    EXPECT_EQ(raw->get_uvRect().get_width(), 2.0f);
    EXPECT_EQ(Logged("was refused"), 1u);
    raw->uvRect = Rect(0, std::numeric_limits<float>::quiet_NaN(), 1, 1);
    raw->OnPopulateMesh(builder);
    raw->OnPopulateMesh(builder);
    UIVertex top{};
    builder->ReadVertex(top, 2);
    EXPECT_EQ(top.uv0, Vector2(1, 1));
    EXPECT_EQ(Logged("drawn with the whole texture"), 1u);
}

TEST_F(MeshEffects, ARawImageSizesItselfToItsTexturePart)
{
    struct Row
    {
        int32_t w, h;
        Rect uv;
        Vector2 size;
    };
    for (const Row& row : {Row{100, 50, Rect(0, 0, 0.5f, 0.5f), Vector2(50, 25)}, Row{5, 3, Rect(0, 0, 0.5f, 0.5f), Vector2(2, 2)},
             Row{64, 64, Rect(0.25f, 0.25f, 0.5f, 0.5f), Vector2(32, 32)}})
    {
        GameObject& node = RectNode("Sized");
        mr::Ref<OndrelEngine::RectTransform> rect = RectOf(node);
        rect->set_anchorMin(Vector2(0.2f, 0.3f));
        rect->set_anchorMax(Vector2(0.8f, 0.9f));
        mr::Ref<RawTextureGraphic> raw = GraphicOn<RawTextureGraphic>(node);
        raw->set_texture(Texture(row.w, row.h));
        raw->set_uvRect(row.uv);
        raw->SizeToContent();
        EXPECT_EQ(rect->get_sizeDelta(), row.size) << row.w << " x " << row.h;
        EXPECT_EQ(rect->get_anchorMax(), Vector2(0.2f, 0.3f));
    }
}
} // namespace MeshEffectTesting
