// The sprite graphic against stand-in sprites and textures (their engine data answered from
// records): properties and load repair, layout sizes, material choice, the alpha hit test, atlas
// waiting, and the four mesh modes as exact vertex, uv and index tables, with the degenerate
// inputs stored scenes can hold.
#include <cmath>
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/U2D/SpriteAtlas.h"
#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Tests/Managed/OndrelEngine/UI/UiStandIns.h"

namespace SpriteGraphicTesting
{
using namespace UiStandIns;
using OndrelEngine::Vector4;
using OndrelEngine::UI::FillStyle;
using OndrelEngine::UI::SpriteDrawMode;
using OndrelEngine::UI::SpriteGraphic;
using OndrelEngine::UI::VertexHelper;
using Sprite = OndrelEngine::Sprite;
using SpriteTexture = OndrelEngine::Texture2D;
// Comparing NaN with anything, itself included, is false, so the tests that feed this value in
// expect a definite repaired number such as 0 or 1 back.
constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();

// What the engine fakes answer for one sprite. The defaults describe an unpacked, borderless 64 x
// 64 sprite that covers its whole texture. At 100 pixels per unit and with no canvas, one sprite
// pixel is one canvas unit, so a test sets only the fields it is about.
struct SpriteRecord
{
    Rect rect = Rect(0, 0, 64, 64);
    Rect textureRect = Rect(0, 0, 64, 64);
    // x and z are the horizontal borders, y and w the vertical ones: (10, 4, 6, 2) takes 16 pixels
    // of width and 6 of height.
    Vector4 border;
    Vector4 padding;
    Vector4 outer = Vector4(0, 0, 1, 1);
    Vector4 inner = Vector4(0, 0, 1, 1);
    float pixelsPerUnit = 100.0f;
    bool packed = false;
    mr::Object* texture = nullptr;
    mr::Object* alphaTexture = nullptr;
};
// Engine data of one texture, plus a trace of the sampling done on it. The trace adds up until a
// test resets samples.
struct TextureRecord
{
    int32_t width = 64, height = 64;
    int32_t wrapMode = 1; // clamp
    bool readable = true;
    float alpha = 1.0f; // of every pixel
    Vector2 lastSample;
    int32_t samples = 0;
};
// The records are global because the fakes are plain function pointers and cannot reach the
// fixture. The keys are bare object pointers that own nothing, so the fixture empties the maps for
// each test and no new object can meet an old record at a reused address.
std::map<mr::Object*, SpriteRecord> g_Sprites;
std::map<mr::Object*, TextureRecord> g_Textures;
std::map<mr::Object*, float> g_ReferencePixels; // canvas -> reference pixels per unit
// Null means either that no call came or that null was set. The call count below tells the two
// apart.
mr::Object* g_AlphaTextureSet = nullptr;
int32_t g_AlphaTextureCalls = 0;
mr::Object* g_SplitMaterial = nullptr;
mr::Object* g_AtlasServes = nullptr; // the sprite the registered atlas can bind to

// Indexing the map adds a default record for an unknown sprite, so a sprite without a record
// answers as a 64 x 64 one with no texture instead of failing.
SpriteRecord& SpriteOf(ScriptingObjectPtr s)
{
    return g_Sprites[AsObject(s)];
}
TextureRecord& TextureOf(ScriptingObjectPtr t)
{
    return g_Textures[AsObject(t)];
}

// The fakes are members, so they are constructed before the constructor body runs, and the body
// can already create objects that use the engine calls. Each fake looks its answer up at call
// time, so a record changed in the middle of a test takes effect on the next call.
class SpriteGraphics : public StandInTest
{
protected:
    // The unary plus turns the lambda into a function pointer. That works only without captures,
    // which is why all the state used here is global.
    Fake rect{"OndrelEngine.Sprite::INTERNAL_get_rect", +[](ScriptingObjectPtr s, Rect* out) { *out = SpriteOf(s).rect; }};
    Fake textureRect{"OndrelEngine.Sprite::INTERNAL_get_textureRect", +[](ScriptingObjectPtr s, Rect* out) { *out = SpriteOf(s).textureRect; }};
    Fake border{"OndrelEngine.Sprite::INTERNAL_get_border", +[](ScriptingObjectPtr s, Vector4* out) { *out = SpriteOf(s).border; }};
    Fake ppu{"OndrelEngine.Sprite::get_pixelsPerUnit", +[](ScriptingObjectPtr s) { return SpriteOf(s).pixelsPerUnit; }};
    Fake packed{"OndrelEngine.Sprite::get_packed", +[](ScriptingObjectPtr s) { return SpriteOf(s).packed; }};
    Fake texture{"OndrelEngine.Sprite::get_texture", +[](ScriptingObjectPtr s) -> ScriptingObjectPtr { return SpriteOf(s).texture; }};
    Fake alphaTexture{"OndrelEngine.Sprite::get_associatedAlphaSplitTexture",
        +[](ScriptingObjectPtr s) -> ScriptingObjectPtr { return SpriteOf(s).alphaTexture; }};
    Fake outer{"OndrelEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV", +[](ScriptingObjectPtr s, Vector4& out) { out = SpriteOf(s).outer; }};
    Fake inner{"OndrelEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV", +[](ScriptingObjectPtr s, Vector4& out) { out = SpriteOf(s).inner; }};
    Fake padding{"OndrelEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding", +[](ScriptingObjectPtr s, Vector4& out) { out = SpriteOf(s).padding; }};
    // The smallest size is the sum of opposite borders: a border of (10, 4, 6, 2) gives (16, 6),
    // which the nine-slice preferred size then divides by the pixels per unit.
    Fake minSize{"OndrelEngine.Sprites.DataUtility::Internal_GetMinSize", +[](ScriptingObjectPtr s, Vector2& out) {
                     const Vector4 b = SpriteOf(s).border;
                     out = Vector2(b.x + b.z, b.y + b.w);
                 }};
    Fake width{"OndrelEngine.Texture::Internal_GetWidth", +[](ScriptingObjectPtr t) { return TextureOf(t).width; }};
    Fake height{"OndrelEngine.Texture::Internal_GetHeight", +[](ScriptingObjectPtr t) { return TextureOf(t).height; }};
    Fake wrap{"OndrelEngine.Texture::get_wrapMode", +[](ScriptingObjectPtr t) { return TextureOf(t).wrapMode; }};
    // The raise comes before the recording, so a failed read leaves samples and lastSample as they
    // were.
    Fake bilinear{"OndrelEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear", +[](ScriptingObjectPtr t, float u, float v, Color* out) {
                      TextureRecord& r = TextureOf(t);
                      if (!r.readable)
                          Scripting::RaiseOndrelException("Texture is not readable");
                      r.lastSample = Vector2(u, v);
                      ++r.samples;
                      *out = Color(1, 1, 1, r.alpha);
                  }};
    // A canvas with no entry answers 0, which the graphic treats as a bad value. A test that wants
    // a real scale must store one first.
    Fake referencePixels{"OndrelEngine.Canvas::get_referencePixelsPerUnit", +[](ScriptingObjectPtr c) { return g_ReferencePixels[AsObject(c)]; }};
    Fake splitMaterial{"OndrelEngine.Canvas::GetETC1SupportedCanvasMaterial", +[]() -> ScriptingObjectPtr { return g_SplitMaterial; }};
    Fake setAlphaTexture{"OndrelEngine.CanvasRenderer::SetAlphaTexture", +[](ScriptingObjectPtr, ScriptingObjectPtr t) {
                             g_AlphaTextureSet = AsObject(t);
                             ++g_AlphaTextureCalls;
                         }};
    // While g_AtlasServes is null, no real sprite matches and a registered atlas binds nothing.
    Fake canBind{"OndrelEngine.U2D.SpriteAtlas::CanBindTo", +[](ScriptingObjectPtr, ScriptingObjectPtr s) { return AsObject(s) == g_AtlasServes; }};
    mr::Ref<VertexHelper> builder;

    // The record maps and the graphic's static state outlive a fixture. Clearing them here keeps a
    // waiting graphic or a split material of an earlier test from changing the counts and
    // materials this one expects.
    SpriteGraphics()
    {
        g_Sprites.clear();
        g_Textures.clear();
        g_ReferencePixels.clear();
        g_AlphaTextureSet = nullptr;
        g_AlphaTextureCalls = 0;
        g_SplitMaterial = nullptr;
        g_AtlasServes = nullptr;
        builder = mr::New<VertexHelper>();
        SpriteGraphic::S().graphicsAwaitingAtlas->Clear();
        SpriteGraphic::S().alphaSplitMaterial = nullptr;
    }
    // The static list and material drop this test's objects first, and the base teardown runs
    // last.
    void TearDown() override
    {
        builder->Dispose();
        SpriteGraphic::S().graphicsAwaitingAtlas->Clear();
        SpriteGraphic::S().alphaSplitMaterial = nullptr;
        StandInTest::TearDown();
    }
    // The record is copied, so changing the caller's record later does not touch a sprite already
    // made; a change must go through g_Sprites. A texture is added only when the record names
    // none. With withTexture false the texture stays null, the state in which a graphic waits for
    // an atlas.
    mr::Ref<Sprite> MakeSprite(SpriteRecord record = {}, bool withTexture = true)
    {
        mr::Ref<Sprite> sprite = StandIn<Sprite>();
        if (withTexture && record.texture == nullptr)
        {
            record.texture = TextureStandIn().ObjectStart();
        }
        g_Sprites[sprite.ObjectStart()] = record;
        return sprite;
    }
    // Mesh positions are relative to the pivot. The default pivot (0, 0) makes a 100-wide rect run
    // from 0 to 100, while (0.5, 0.5) makes it run from -50 to 50.
    mr::Ref<SpriteGraphic> Graphic(float w, float h, mr::Ref<Sprite> sprite, const char* name = "Image", Vector2 pivot = Vector2(0, 0))
    {
        GameObject& node = RectNode(name, nullptr, w, h);
        RectOf(node)->set_pivot(pivot);
        mr::Ref<SpriteGraphic> graphic = GraphicOn<SpriteGraphic>(node);
        graphic->set_sprite(sprite);
        return graphic;
    }
    // Texture2D has no plain constructor: a wrapper allocated without one.
    mr::Ref<SpriteTexture> TextureStandIn()
    {
        mr::Ref<SpriteTexture> t(mr::AllocateInstance<SpriteTexture>());
        t->cachedPtr.m_Value = kDetachedNative;
        // The record map holds only a bare pointer, and MakeSprite drops the returned reference.
        // This entry is the reference that outlasts both calls.
        standIns.push_back(mr::Ref<OndrelEngine::Object>(t));
        g_Textures[t.ObjectStart()] = {};
        return t;
    }
    // Two floats per vertex in xy and in uv, so a quad takes 8 entries in each, and 6 in indices.
    struct Mesh
    {
        std::vector<float> xy, uv;
        std::vector<int32_t> indices;
    };
    // Fills the shared builder and copies the result out, without z. The builder keeps the mesh
    // until the next Build replaces it, so tests may also read vertex counts straight from it, but
    // only for the latest graphic built.
    Mesh Build(mr::Ref<SpriteGraphic> graphic)
    {
        graphic->OnPopulateMesh(builder);
        Mesh m;
        for (int32_t i = 0; i < builder->get_VertexCount(); ++i)
        {
            const OndrelEngine::Vector3 p = builder->positions->get_Item(i);
            const Vector2 t = builder->uv0s->get_Item(i);
            m.xy.insert(m.xy.end(), {p.x, p.y});
            m.uv.insert(m.uv.end(), {t.x, t.y});
        }
        for (int32_t i = 0; i < builder->get_IndexCount(); ++i)
            m.indices.push_back(builder->indices->get_Item(i));
        return m;
    }
    // A quad of the builder as its (xMin, yMin, xMax, yMax), read from corners 0 and 2.
    static std::vector<float> QuadBox(const std::vector<float>& v, size_t quad)
    {
        // Four corners of two floats make 8 per quad, so quad 3 starts at 24. The corners run
        // bottom-left, top-left, top-right, bottom-right, which puts corner 2 four floats after
        // corner 0. The box describes the whole quad only when its sides are parallel to the axes,
        // and the index is not checked, so callers assert the size first.
        const size_t at = quad * 8;
        return {v[at], v[at + 1], v[at + 4], v[at + 5]};
    }
};

TEST_F(SpriteGraphics, PropertiesStoreOnChangeAndLoadingRepairsStoredValues)
{
    mr::Ref<Sprite> own = MakeSprite();
    mr::Ref<Sprite> swap = MakeSprite();
    mr::Ref<SpriteGraphic> graphic = Graphic(100, 100, own);
    graphic->set_swapSprite(swap);
    EXPECT_EQ(graphic->get_swapSprite().ObjectStart(), swap.ObjectStart());
    // Clearing the swap sprite makes the getter fall back to the graphic's own sprite, not to
    // null.
    graphic->set_swapSprite(nullptr);
    EXPECT_EQ(graphic->get_swapSprite().ObjectStart(), own.ObjectStart());

    graphic->set_fillStyle(FillStyle::Horizontal);
    graphic->set_fillStart(1);
    graphic->set_fillStyle(FillStyle::Horizontal); // the same style keeps the start
    EXPECT_EQ(graphic->get_fillStart(), 1);
    // A real change of style resets the start to 0, because a start belongs to the style it was
    // set for. Code that sets both must set the style first.
    graphic->set_fillStyle(FillStyle::Vertical);
    EXPECT_EQ(graphic->get_fillStart(), 0);

    // Values are clamped to 0 to 1 and NaN becomes 0. The 0.4 row comes last because the check
    // after the loop sets that same value again.
    for (auto [given, stored] : {std::pair{1.7f, 1.0f}, {-0.2f, 0.0f}, {kNotANumber, 0.0f}, {0.4f, 0.4f}})
    {
        graphic->set_fillFraction(given);
        EXPECT_EQ(graphic->get_fillFraction(), stored) << given;
    }
    graphic->geometryDirty = false;
    graphic->set_fillFraction(0.4f); // the same value marks nothing
    EXPECT_FALSE(graphic->geometryDirty);

    // The two thresholds are one value seen from opposite ends: 1 - 0.25 = 0.75. These numbers are
    // exact in binary, so plain equality holds.
    graphic->set_eventAlphaThreshold(0.25f);
    EXPECT_EQ(graphic->get_alphaHitTestMinimumThreshold(), 0.75f);
    EXPECT_EQ(graphic->get_eventAlphaThreshold(), 0.25f);

    struct Row
    {
        FillStyle style;
        int32_t start;
        float fraction;
        int32_t repairedStart;
        float repairedFraction;
    };
    // A start outside its style's range goes back to 0 and is not clamped to the nearest: 5 on a
    // full radial gives 0, while 3 is kept. Vertical has only starts 0 and 1, so 2 is reset as
    // well. Fractions are repaired as in the setter.
    for (const Row& row : {Row{FillStyle::Vertical, 2, 0.5f, 0, 0.5f}, Row{FillStyle::FullRadial, 3, 1.5f, 3, 1.0f},
             Row{FillStyle::FullRadial, 5, -1.0f, 0, 0.0f}, Row{FillStyle::QuarterRadial, -1, kNotANumber, 0, 0.0f},
             Row{FillStyle::Horizontal, 1, 0.25f, 1, 0.25f}})
    {
        // The fields are written directly, as loading does, because the setters would already
        // clamp the fraction.
        graphic->fillStyle = row.style;
        graphic->fillStart = row.start;
        graphic->fillFraction = row.fraction;
        graphic->OnAfterDeserialize();
        EXPECT_EQ(graphic->fillStart, row.repairedStart) << row.start;
        EXPECT_EQ(graphic->fillFraction, row.repairedFraction) << row.start;
    }
}

TEST_F(SpriteGraphics, PreferredSizesAndPixelsPerUnit)
{
    SpriteRecord sliced;
    sliced.rect = Rect(0, 0, 64, 32);
    sliced.border = Vector4(10, 4, 6, 2);
    sliced.pixelsPerUnit = 200.0f;
    mr::Ref<SpriteGraphic> graphic = Graphic(100, 100, MakeSprite(sliced));
    EXPECT_EQ(graphic->get_PixelsPerUnit(), 2.0f); // no canvas: 200 / 100
    // 64 x 32 pixels at 2 pixels per unit give 32 x 16.
    EXPECT_EQ(graphic->PreferredWidth(), 32.0f);
    EXPECT_EQ(graphic->PreferredHeight(), 16.0f);
    graphic->set_drawMode(SpriteDrawMode::NineSlice);
    EXPECT_EQ(graphic->PreferredWidth(), 8.0f); // (10 + 6) / 2
    EXPECT_EQ(graphic->PreferredHeight(), 3.0f);
    graphic->set_sprite(nullptr);
    EXPECT_EQ(graphic->PreferredWidth(), 0.0f);

    // Zero, negative and NaN pixels per unit (of the sprite or the canvas) give 1, logged once.
    for (float bad : {0.0f, -5.0f, kNotANumber})
    {
        SpriteRecord record;
        record.pixelsPerUnit = bad;
        mr::Ref<SpriteGraphic> g = Graphic(100, 100, MakeSprite(record), "BadPixels");
        // The count below must cover only the two reads that follow. Both return 1, but only the
        // first may log.
        harness.Log().Clear();
        EXPECT_EQ(g->get_PixelsPerUnit(), 1.0f) << bad;
        EXPECT_EQ(g->get_PixelsPerUnit(), 1.0f) << bad;
        EXPECT_EQ(Logged("Sprite pixels per unit of BadPixels"), 1u) << bad;
        // The repaired scale must also reach the mesh, where dividing by the raw value would give
        // infinite or NaN positions.
        Build(g);
        for (int32_t i = 0; i < builder->get_VertexCount(); ++i)
            EXPECT_TRUE(std::isfinite(builder->positions->get_Item(i).x)) << bad;
    }
    GameObject& root = RectNode("Root", nullptr, 100, 100);
    mr::Ref<OndrelEngine::Canvas> canvas = CanvasOn(root);
    // 100 sprite pixels over 0 reference pixels has no usable ratio, so the result is 1.
    g_ReferencePixels[canvas.ObjectStart()] = 0.0f;
    mr::Ref<SpriteGraphic> onCanvas = GraphicOn<SpriteGraphic>(RectNode("OnCanvas", &root));
    onCanvas->set_sprite(MakeSprite());
    EXPECT_EQ(onCanvas->get_PixelsPerUnit(), 1.0f);
    // 100 / 50 = 2. The earlier fallback is not kept: a later valid canvas value is used at once.
    g_ReferencePixels[canvas.ObjectStart()] = 50.0f;
    EXPECT_EQ(onCanvas->get_PixelsPerUnit(), 2.0f);
}

TEST_F(SpriteGraphics, MaterialAndAlphaTextureFollowTheSplitAlphaSprite)
{
    mr::Ref<OndrelEngine::Material> split(mr::AllocateInstance<OndrelEngine::Material>());
    split->cachedPtr.m_Value = kDetachedNative;
    standIns.push_back(mr::Ref<OndrelEngine::Object>(split));
    g_SplitMaterial = split.ObjectStart();
    SpriteRecord record;
    record.alphaTexture = TextureStandIn().ObjectStart();
    mr::Ref<SpriteGraphic> graphic = Graphic(100, 100, MakeSprite(record));
    // An alpha texture on the sprite is enough to select the split material; the test sets no
    // material on the graphic itself.
    EXPECT_EQ(graphic->get_material().ObjectStart(), split.ObjectStart());
    graphic->ApplyMaterial();
    EXPECT_EQ(g_AlphaTextureSet, record.alphaTexture);

    // Inactive: the base sets nothing, the alpha texture still follows the sprite.
    NativeOf(graphic)->SetEnabled(false);
    graphic->set_sprite(nullptr);
    // Reset after set_sprite, so that only the explicit ApplyMaterial is counted.
    g_AlphaTextureCalls = 0;
    graphic->ApplyMaterial();
    EXPECT_EQ(g_AlphaTextureCalls, 1);
    // The call count of 1 shows that this null was really set, replacing the texture from the
    // active case.
    EXPECT_EQ(g_AlphaTextureSet, nullptr);
    graphic->set_sprite(MakeSprite());
    graphic->ApplyMaterial(); // a sprite without an alpha texture leaves the renderer's alone
    EXPECT_EQ(g_AlphaTextureCalls, 1);
    EXPECT_EQ(graphic->get_material().ObjectStart(), nullptr); // the default material
}

TEST_F(SpriteGraphics, AlphaHitTestSamplesTheSpritePixel)
{
    SpriteRecord record;
    mr::Ref<Sprite> sprite = MakeSprite(record);
    TextureRecord& pixels = g_Textures[g_Sprites[sprite.ObjectStart()].texture];
    pixels.alpha = 0.5f;
    mr::Ref<SpriteGraphic> graphic = Graphic(128, 128, sprite); // two canvas units per sprite pixel
    struct Row
    {
        float threshold;
        bool accepted;
        int32_t samples;
    };
    // A threshold of 0 accepts and one above 1 rejects without reading the texture. Between them
    // the pixel is sampled once and the comparison is inclusive: alpha 0.5 passes at 0.5 and fails
    // at 0.6.
    for (const Row& row : {Row{0.0f, true, 0}, Row{1.5f, false, 0}, Row{0.5f, true, 1}, Row{0.6f, false, 1}})
    {
        pixels.samples = 0;
        graphic->set_alphaHitTestMinimumThreshold(row.threshold);
        EXPECT_EQ(graphic->IsLocationValid(Vector2(32, 96), nullptr), row.accepted) << row.threshold;
        EXPECT_EQ(pixels.samples, row.samples) << row.threshold;
    }
    // The point (32, 96) in a 128 x 128 rect lies at 32 / 128 = 0.25 and 96 / 128 = 0.75 of the
    // texture.
    EXPECT_FLOAT_EQ(pixels.lastSample.x, 0.25f);
    EXPECT_FLOAT_EQ(pixels.lastSample.y, 0.75f);

    // An unreadable texture: the error is logged and the hit accepted.
    pixels.readable = false;
    harness.Log().Clear();
    EXPECT_TRUE(graphic->IsLocationValid(Vector2(32, 96), nullptr));
    EXPECT_EQ(Logged("Texture is not readable"), 1u);

    // A degenerate rect maps to no texture coordinate at all: no hit, nothing sampled.
    pixels.readable = true;
    pixels.samples = 0;
    // Uses the same sprite, so the sample count in pixels would show any read made through this
    // graphic.
    mr::Ref<SpriteGraphic> flat = Graphic(0, 0, sprite, "Flat");
    flat->set_alphaHitTestMinimumThreshold(0.5f);
    EXPECT_FALSE(flat->IsLocationValid(Vector2(0, 0), nullptr));
    EXPECT_EQ(pixels.samples, 0);
}

TEST_F(SpriteGraphics, ATexturelessSpriteWaitsForAnAtlasThatCanServeIt)
{
    mr::Ref<Sprite> waiting = MakeSprite({}, false);
    mr::Ref<SpriteGraphic> graphic = GraphicOn<SpriteGraphic>(RectNode("Waiting"), 0, false);
    // The field is set directly, before the graphic is enabled, so it is the enabling that finds
    // the sprite without a texture and lists the graphic.
    graphic->sprite = waiting;
    NativeOf(graphic)->SetEnabled(true);
    EXPECT_EQ(SpriteGraphic::S().graphicsAwaitingAtlas->get_Count(), 1);
    EXPECT_TRUE(graphic->awaitingAtlas);
    ASSERT_TRUE(SpriteGraphic::S().atlasHandlerInstalled);
    mr::Ref<SpriteGraphic::AtlasHandler> handler = SpriteGraphic::S().atlasHandler;

    // Cleared so that a rebuild seen later can only come from the atlas that serves this sprite.
    graphic->geometryDirty = false;
    mr::Ref<OndrelEngine::U2D::SpriteAtlas> atlas = StandIn<OndrelEngine::U2D::SpriteAtlas>();
    OndrelEngine::U2D::SpriteAtlasManager::PostRegisteredAtlas(atlas); // serves another sprite
    EXPECT_EQ(SpriteGraphic::S().graphicsAwaitingAtlas->get_Count(), 1);
    EXPECT_FALSE(graphic->geometryDirty);
    g_AtlasServes = waiting.ObjectStart();
    // The same atlas now matches: the graphic leaves the list and is marked for a rebuild, since
    // its sprite can get a texture.
    OndrelEngine::U2D::SpriteAtlasManager::PostRegisteredAtlas(atlas);
    EXPECT_EQ(SpriteGraphic::S().graphicsAwaitingAtlas->get_Count(), 0);
    EXPECT_TRUE(graphic->geometryDirty);

    // A second waiting graphic reuses the one handler; a disable takes it off the list.
    mr::Ref<SpriteGraphic> other = Graphic(10, 10, waiting, "Other");
    EXPECT_EQ(SpriteGraphic::S().atlasHandler.ObjectStart(), handler.ObjectStart());
    // This graphic was given its sprite through the setter, so setting a textureless sprite lists
    // a graphic just as enabling does.
    EXPECT_EQ(SpriteGraphic::S().graphicsAwaitingAtlas->get_Count(), 1);
    NativeOf(other)->SetEnabled(false);
    EXPECT_EQ(SpriteGraphic::S().graphicsAwaitingAtlas->get_Count(), 0);
    NativeOf(graphic)->SetEnabled(false); // no longer listed: the removal finds nothing
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(SpriteGraphics, PlainAndNineSliceMeshes)
{
    // Keep aspect: a 200 x 100 sprite in a 100 x 100 rect, pivot at the centre.
    SpriteRecord wide;
    // The sprite is twice as wide as high, so in a 100 x 100 rect it fills the width and takes a
    // height of 50. The spare 50 is shared out by the pivot: 0.5 leaves 25 below, and seen from
    // the centre y runs from -25 to 25.
    wide.rect = Rect(0, 0, 200, 100);
    mr::Ref<SpriteGraphic> plain = Graphic(100, 100, MakeSprite(wide), "Plain", Vector2(0.5f, 0.5f));
    plain->set_keepAspect(true);
    Mesh m = Build(plain);
    EXPECT_EQ(m.xy, (std::vector<float>{-50, -25, -50, 25, 50, 25, 50, -25})); // y 25 to 75 above the rect's bottom
    EXPECT_EQ(m.uv, (std::vector<float>{0, 0, 0, 1, 1, 1, 1, 0}));
    EXPECT_EQ(m.indices, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));

    // Nine-slice without a border: one quad, the aspect ignored.
    plain->set_drawMode(SpriteDrawMode::NineSlice);
    EXPECT_EQ(Build(plain).xy, (std::vector<float>{-50, -50, -50, 50, 50, 50, 50, -50}));

    // A 64 x 64 sprite with 16-pixel borders at one pixel per unit, in a 200 x 100 rect.
    SpriteRecord framed;
    framed.border = Vector4(16, 16, 16, 16);
    // The inner uvs match the border: 16 / 64 = 0.25 and 48 / 64 = 0.75.
    framed.inner = Vector4(0.25f, 0.25f, 0.75f, 0.75f);
    framed.pixelsPerUnit = 100.0f;
    mr::Ref<SpriteGraphic> sliced = Graphic(200, 100, MakeSprite(framed), "Sliced");
    sliced->set_drawMode(SpriteDrawMode::NineSlice);
    m = Build(sliced);
    // Nine quads, numbered column by column from the bottom, so 0 is the bottom-left corner, 4 the
    // centre and 8 the top-right corner. The borders keep their 16 units, and the centre stretches
    // from 16 to 200 - 16 = 184.
    ASSERT_EQ(m.xy.size(), 9u * 8u);
    EXPECT_EQ(QuadBox(m.xy, 0), (std::vector<float>{0, 0, 16, 16}));
    EXPECT_EQ(QuadBox(m.xy, 4), (std::vector<float>{16, 16, 184, 84})); // the centre
    EXPECT_EQ(QuadBox(m.uv, 4), (std::vector<float>{0.25f, 0.25f, 0.75f, 0.75f}));
    EXPECT_EQ(QuadBox(m.xy, 8), (std::vector<float>{184, 84, 200, 100}));

    // Without the centre: 8 quads column by column, bottom to top.
    sliced->set_drawCentre(false);
    m = Build(sliced);
    EXPECT_EQ(m.xy.size(), 32u * 2u);
    EXPECT_EQ(m.indices.size(), 48u);
    // Leaving the centre out moves the later quads up by one, so index 4 is now the top middle.
    const std::vector<std::vector<float>> boxes = {
        {0, 0, 16, 16}, {0, 16, 16, 84}, {0, 84, 16, 100}, {16, 0, 184, 16}, {16, 84, 184, 100}, {184, 0, 200, 16}, {184, 16, 200, 84}, {184, 84, 200, 100}};
    for (size_t q = 0; q < boxes.size(); ++q)
        EXPECT_EQ(QuadBox(m.xy, q), boxes[q]) << q;
    // The eighth quad starts at vertex 7 * 4 = 28, so the skipped centre leaves no gap in the
    // numbering.
    EXPECT_EQ(std::vector<int32_t>(m.indices.end() - 6, m.indices.end()), (std::vector<int32_t>{28, 29, 30, 30, 31, 28}));

    // Borders larger than the rect shrink in proportion until they meet: 48 + 16 in 32.
    framed.border = Vector4(48, 0, 16, 0);
    // 48 + 16 = 64 is twice the width of 32, so both borders are halved to 24 and 8 and meet at x
    // = 24. MakeSprite copied the record, so the earlier sliced graphic keeps its 16-pixel
    // borders.
    mr::Ref<SpriteGraphic> narrow = Graphic(32, 100, MakeSprite(framed), "Narrow");
    narrow->set_drawMode(SpriteDrawMode::NineSlice);
    m = Build(narrow);
    EXPECT_EQ(QuadBox(m.xy, 0), (std::vector<float>{0, 0, 24, 0}));
    // Empty parts are still emitted as quads without area, so the quad numbers stay the same
    // whatever the borders are.
    EXPECT_EQ(QuadBox(m.xy, 3), (std::vector<float>{24, 0, 24, 0}));
    EXPECT_EQ(QuadBox(m.xy, 8), (std::vector<float>{24, 100, 32, 100}));

    // A sprite under half a pixel: the padding is not divided by its rounded size of 0.
    SpriteRecord tiny;
    // 0.3 rounds to 0 pixels, and dividing the 0.1 padding by that would spoil every corner. The
    // square sprite fills the whole rect, even with the aspect kept.
    tiny.rect = Rect(0, 0, 0.3f, 0.3f);
    tiny.padding = Vector4(0.1f, 0.1f, 0.1f, 0.1f);
    mr::Ref<SpriteGraphic> speck = Graphic(10, 10, MakeSprite(tiny), "Speck");
    speck->set_keepAspect(true);
    EXPECT_EQ(Build(speck).xy, (std::vector<float>{0, 0, 0, 10, 10, 10, 10, 0}));
}

TEST_F(SpriteGraphics, RepeatMeshes)
{
    // A 30-pixel tile across 100: four columns, the last one 10 wide with a third of the uv.
    SpriteRecord tile;
    tile.rect = Rect(0, 0, 30, 30);
    tile.pixelsPerUnit = 100.0f;
    mr::Ref<SpriteGraphic> strip = Graphic(100, 30, MakeSprite(tile), "Strip");
    strip->set_drawMode(SpriteDrawMode::Repeat);
    Mesh m = Build(strip);
    // The clamp mode of the record forces real geometry for each tile. 100 / 30 is a little over
    // 3, so three full tiles are followed by one cut off at 100.
    ASSERT_EQ(m.xy.size(), 4u * 8u);
    EXPECT_EQ(QuadBox(m.xy, 0), (std::vector<float>{0, 0, 30, 30}));
    EXPECT_EQ(QuadBox(m.xy, 3), (std::vector<float>{90, 0, 100, 30}));
    EXPECT_FLOAT_EQ(QuadBox(m.uv, 3)[2], 1.0f / 3.0f);

    // Borderless, unpacked and wrapping: one quad whose uvs count the tiles.
    g_Textures[g_Sprites[strip->sprite.ObjectStart()].texture].wrapMode = 0;
    m = Build(strip);
    EXPECT_EQ(m.xy, (std::vector<float>{0, 0, 0, 30, 100, 30, 100, 0}));
    // Entries 4 and 5 are corner 2, the top-right: 100 / 30 tiles across and exactly one up.
    EXPECT_FLOAT_EQ(m.uv[4], 100.0f / 30.0f);
    EXPECT_FLOAT_EQ(m.uv[5], 1.0f);
    // The centre flag also governs the single-quad path, because without a border that quad is all
    // centre.
    strip->set_drawCentre(false);
    EXPECT_TRUE(Build(strip).xy.empty());
    g_Textures[g_Sprites[strip->sprite.ObjectStart()].texture].wrapMode = 1;
    EXPECT_TRUE(Build(strip).xy.empty()); // no centre and no border: nothing at all

    // A 1-pixel tile with borders over 1000 x 1000: the cap enlarges the tiles, logged by name.
    SpriteRecord dense;
    dense.rect = Rect(0, 0, 3, 3);
    // One pixel of centre is left, so a filled 1000 x 1000 wall would need nearly a million quads.
    // Without the centre, the four edges need only about 4000 quads, or 16000 vertices, which is
    // under the cap; a side of 10000 makes that about 160000 vertices.
    dense.border = Vector4(1, 1, 1, 1);
    for (bool centre : {true, false})
    {
        // Strips alone need a longer wall to pass the cap.
        const float side = centre ? 1000.0f : 10000.0f;
        mr::Ref<SpriteGraphic> wall = Graphic(side, side, MakeSprite(dense), "Wall");
        wall->set_drawMode(SpriteDrawMode::Repeat);
        wall->set_drawCentre(centre);
        harness.Log().Clear();
        Build(wall);
        EXPECT_EQ(Logged("Too many sprite tiles on Wall"), 1u) << centre;
        EXPECT_LE(builder->get_VertexCount(), 65000) << centre;
        // The lower bound shows that the tiles were enlarged only about as far as needed, and that
        // the wall was not simply left empty.
        EXPECT_GT(builder->get_VertexCount(), 30000) << centre;
    }

    // Tiles of NaN or far below a pixel, and a rect only a border wide: defined counts, no
    // division by a zero count, nothing beyond the cap.
    struct Row
    {
        const char* name;
        Rect rect;
        Vector4 border;
        float width;
    };
    // In float, 2 + 1e-30 is exactly 2, so the two 1-pixel borders leave a tile of zero width. In
    // the last row the borders use up all 20 pixels of the sprite and the whole width of the rect,
    // so both the tile and the space for it are zero.
    for (const Row& row : {Row{"NaN tile", Rect(0, 0, kNotANumber, kNotANumber), Vector4(), 100.0f},
             Row{"tiny tile", Rect(0, 0, 1e-30f, 1e-30f), Vector4(), 100.0f},
             Row{"tiny bordered tile", Rect(0, 0, 2.0f + 1e-30f, 1000.0f), Vector4(1, 0, 1, 0), 1000.0f},
             Row{"border only", Rect(0, 0, 20, 20), Vector4(10, 10, 10, 10), 20.0f}})
    {
        SpriteRecord record;
        record.rect = row.rect;
        record.border = row.border;
        record.pixelsPerUnit = 100.0f;
        mr::Ref<SpriteGraphic> g = Graphic(row.width, 100, MakeSprite(record), "Odd");
        g->set_drawMode(SpriteDrawMode::Repeat);
        for (bool centre : {true, false})
        {
            g->set_drawCentre(centre);
            Build(g);
            EXPECT_LE(builder->get_VertexCount(), 65000) << row.name;
            for (int32_t i = 0; i < builder->get_VertexCount(); ++i)
                ASSERT_FALSE(std::isinf(builder->positions->get_Item(i).x)) << row.name;
        }
    }
}

TEST_F(SpriteGraphics, FillMeshes)
{
    mr::Ref<SpriteGraphic> dial = Graphic(100, 100, MakeSprite());
    dial->set_drawMode(SpriteDrawMode::Fill);
    // A fraction this close to zero gives no geometry at all, not a sliver.
    dial->set_fillFraction(0.0005f);
    EXPECT_TRUE(Build(dial).xy.empty());
    dial->set_fillFraction(1.0f);
    // A full fill must look the same in every style: one plain quad, with no radial cutting.
    for (FillStyle style : {FillStyle::Horizontal, FillStyle::Vertical, FillStyle::QuarterRadial, FillStyle::HalfRadial, FillStyle::FullRadial})
    {
        dial->set_fillStyle(style);
        Mesh m = Build(dial);
        EXPECT_EQ(m.xy, (std::vector<float>{0, 0, 0, 100, 100, 100, 100, 0})) << int(style);
        EXPECT_EQ(m.indices.size(), 6u) << int(style);
    }

    // The style is set before the start, because changing it resets the start to 0. Start 1 fills
    // from the right: a quarter of 100 covers x from 75 to 100, and the uvs are cut in the same
    // proportion.
    dial->set_fillStyle(FillStyle::Horizontal);
    dial->set_fillStart(1);
    dial->set_fillFraction(0.25f);
    Mesh m = Build(dial);
    EXPECT_EQ(m.xy, (std::vector<float>{75, 0, 75, 100, 100, 100, 100, 0}));
    EXPECT_EQ(m.uv, (std::vector<float>{0.75f, 0, 0.75f, 1, 1, 1, 1, 0}));

    dial->set_fillStyle(FillStyle::FullRadial);
    dial->set_clockwise(true);
    m = Build(dial);
    // The style change put the start back to 0. A quarter of the circle is exactly one quadrant,
    // and the three empty quadrants add no quads.
    ASSERT_EQ(m.xy.size(), 8u);
    EXPECT_EQ(QuadBox(m.xy, 0), (std::vector<float>{0, 0, 50, 50})); // the bottom-left quarter
    dial->set_fillFraction(0.5f);
    m = Build(dial);
    ASSERT_EQ(m.xy.size(), 16u);
    EXPECT_EQ(QuadBox(m.xy, 0), (std::vector<float>{0, 0, 50, 50}));
    // Clockwise from the bottom, the top-left quadrant comes after the bottom-left one.
    EXPECT_EQ(QuadBox(m.xy, 1), (std::vector<float>{0, 50, 50, 100}));

    // A quarter radial at 0.5 from the bottom-left: the bottom-right corner moves onto the
    // top-right one, leaving the triangle above the diagonal.
    dial->set_fillStyle(FillStyle::QuarterRadial);
    // The fraction is still 0.5, so half of the 90 degrees puts the cut at 45 degrees, the
    // diagonal of the square. The mesh remains a quad with two corners in one place.
    m = Build(dial);
    ASSERT_EQ(m.xy.size(), 8u);
    const std::vector<float> expected = {0, 0, 0, 100, 100, 100, 100, 100};
    // The corner is compared with a tolerance because a cut at an angle need not land exactly on
    // 100.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(m.xy[i], expected[i], 1e-3f) << i;

    // Fill starts beyond 0-3 set by a script index the corners modulo 4.
    for (int32_t start : {-1, 7, 1000})
        for (FillStyle style : {FillStyle::QuarterRadial, FillStyle::HalfRadial, FillStyle::FullRadial})
        {
            // Both fields are written directly, because set_fillStyle would reset the start.
            // Modulo 4 the starts are 3, 3 and 0; -1 matters most, since the C++ remainder of a
            // negative number is negative and would index before the first corner.
            dial->fillStyle = style;
            dial->fillStart = start;
            Build(dial);
            EXPECT_GT(builder->get_VertexCount(), 0) << start;
        }
    // The log is not cleared in this test, so this covers each mesh built above.
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}
} // namespace SpriteGraphicTesting
