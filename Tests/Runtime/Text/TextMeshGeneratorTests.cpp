// The generator cache and the text module: what a cached generation is keyed by, anchors and
// alignments, ageing over frames, static fonts asked for overrides, the generated mesh, cursor
// queries, the built-in font, and the module's interface and callbacks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

namespace
{
using namespace TextTest;
using TextRendering::TextMeshGenerator;

// Gives each test one dynamic font at size 16, held in m_Font, and a short way to request
// generators from the process-wide cache. The generators belong to that cache and are dropped
// again by the world's teardown.
class TextMeshGeneratorTest : public TextFixture
{
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        // GTEST_SKIP in the base SetUp returns from that function only, so control still arrives
        // here when the fonts are absent. Without this check the font would be made in a world
        // that was never set up.
        if (!IsSkipped())
            m_Font = MakeDynamicFont("DejaVuSans.ttf", 16);
    }
    // Holds the color, the spacing and the other layout arguments constant, so two calls can
    // differ only in text, anchor, alignment, size, style or font. A null font stands for m_Font,
    // which means this helper cannot request the built-in fallback.
    TextMeshGenerator* Get(const std::u16string& text, int32_t anchor = 0, int32_t alignment = 0, int32_t size = 0, int32_t style = 0,
        TextRendering::Font* font = nullptr)
    {
        TextRendering::Font* f = font != nullptr ? font : m_Font;
        return TextRendering::GetTextMeshGenerator(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()),
            f != nullptr ? &f->GetImpl() : nullptr, anchor, alignment, true, 0, ColorRGBA32(255, 255, 255, 255), size, 0.0f, 4.0f, 1.0f, 1.0f,
            style);
    }
    TextRendering::Font* m_Font = nullptr;
};
} // namespace

TEST_F(TextMeshGeneratorTest, CacheKeysAnchorsAndAgeing)
{
    TextMeshGenerator* first = Get(u"Hello", 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Get(u"Hello", 0, 0), first);
    EXPECT_NE(Get(u"Hello", 0, 1), first) << "another alignment";
    EXPECT_NE(Get(u"Hellp", 0, 0), first);
    EXPECT_NE(Get(u"Hello", 0, 0, 20), first) << "another size";
    EXPECT_EQ(Get(u"Hello", 9, 2), first) << "anchor 9 matches any anchor and alignment";
    // Alignment 3 takes the anchor's column.
    TextMeshGenerator* right = Get(u"Hello", 5, 3);
    // Anchors count along rows of three, so anchor 5 is row 1, column 2 (5 % 3 = 2). The generator
    // stores the resolved 2 rather than the 3, which is why a later request with alignment 2 finds
    // the same entry.
    EXPECT_EQ(right->m_Alignment, 2);
    EXPECT_EQ(Get(u"Hello", 5, 2), right);
    // The wildcard 9 only steers the lookup; the generator it finds keeps the anchor it was made
    // with.
    EXPECT_EQ(Get(u"Hello", 9, 0)->GetAnchor(), 0);

    // Requested in frame 1; still there in frame 6, gone in frame 7.
    const size_t cached = TextRendering::GetCachedGeneratorCount();
    // The world starts in frame 1, so all earlier generators date from there and this one is a
    // frame younger. In frame 6 their ages are 5 and 4, and both stay. In frame 7 they are 6 and
    // 5, so only the younger survives.
    g_Frame = 2;
    TextMeshGenerator* young = Get(u"young");
    for (g_Frame = 3; g_Frame <= 6; ++g_Frame)
        TextRendering::CleanupUnusedGenerators();
    // The loop leaves g_Frame at 7, but its last cleanup ran with 6, so this count still describes
    // frame 6.
    EXPECT_EQ(TextRendering::GetCachedGeneratorCount(), cached + 1);
    g_Frame = 7;
    TextRendering::CleanupUnusedGenerators();
    EXPECT_EQ(TextRendering::GetCachedGeneratorCount(), 1u);
    EXPECT_EQ(Get(u"young"), young);
}

TEST_F(TextMeshGeneratorTest, MeshCursorsStaticFontsAndTheBuiltinFont)
{
    TextMeshGenerator* g = Get(u"ab\ncd");
    Mesh* mesh = g->GetMesh();
    ASSERT_NE(mesh, nullptr);
    // Six quads of four vertices: one for each of the five UTF-16 units, newline included, and one
    // more. The index count below is also 24, one index per vertex, where triangles would need 36.
    EXPECT_EQ(mesh->GetVertexCount(), 24u);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetTotalIndexCount(), 24u);
    const AABB& bounds = mesh->GetLocalAABB();
    // An AABB stores its center and half its size, hence the factor 0.5 against the rectangle's
    // full width.
    EXPECT_FLOAT_EQ(bounds.m_Extent.x, g->GetRect().width * 0.5f);
    EXPECT_FLOAT_EQ(bounds.m_Center.y, g->GetRect().y + g->GetRect().height * 0.5f);
    const Rectf area{100.0f, 50.0f, 200.0f, 100.0f};
    // These indices stand before a, b, c and d. Index 2 is the end of the first line and 5 the end
    // of the text, where no visible glyph follows to be hit by the probe one unit to the right.
    for (int32_t i : {0, 1, 3, 4})
    {
        const Vector2f at = TextRendering::GetCursorPosition(*g, area, i);
        EXPECT_EQ(TextRendering::GetCursorIndexAtPosition(*g, area, Vector2f(at.x + 1.0f, at.y + 2.0f)), i) << i;
    }
    // A negative index is clamped to the start of the text.
    EXPECT_EQ(TextRendering::GetCursorPosition(*g, area, -3).x, TextRendering::GetCursorPosition(*g, area, 0).x);

    // A static font asked for a size or style: its own, with one warning per generation.
    TextRendering::Font* fixed = static_cast<TextRendering::Font*>(
        Object::Produce(&ClassType::Font, &ClassType::Font, 0, kMemBaseObject, kCreateObjectDefault));
    // The font was produced directly and not through MakeDynamicFont, so its id must be handed
    // over for teardown to destroy it.
    Own(fixed->GetInstanceID());
    fixed->Reset();
    // The convert case is not set to kDynamicFontConvertCase here, unlike in ProduceDejaVuFont;
    // that is what leaves this font static.
    fixed->m_FontSize = 10;
    fixed->AfterLoad(3);
    m_Log.Clear();
    TextMeshGenerator* s = Get(u"x", 0, 0, 24, 1, fixed);
    EXPECT_EQ(s->GetSize(), 0);
    EXPECT_EQ(s->GetStyle(), 0);
    // The second request is answered from the cache and generates nothing, so two overrides leave
    // a single warning in the log.
    EXPECT_EQ(Get(u"x", 0, 0, 30, 0, fixed), s) << "the key ignores size and style";
    EXPECT_EQ(m_Log.Count("Font size and style overrides are only supported for dynamic fonts."), 1u);

    // No font: the built-in "Arial.ttf" of the resource manager.
    TextRendering::Font* builtin = RegisterBuiltinFont();
    EXPECT_EQ(TextRendering::GetBuiltinFont(), builtin);
    TextMeshGenerator* fallback = TextRendering::GetTextMeshGenerator(nullptr, 0, nullptr, 0, 0, true, 0, ColorRGBA32(255, 255, 255, 255), 0,
        0.0f, 4.0f, 1.0f, 1.0f, 0);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->GetFontInstanceID(), builtin->GetInstanceID());
}

TEST_F(TextMeshGeneratorTest, ModuleInterfaceAndCallbacks)
{
    // The scene-load callback stays registered after a destruction (another test's engine start
    // may have left it): what matters is that a second creation adds nothing.
    EngineCallbackLists& lists = EngineCallbackLists::Get();
    // The callback lists are global and outlive this test, so the whole scene-load list is copied
    // now and written back at the end.
    auto savedSceneLoads = std::make_unique<std::remove_reference_t<decltype(lists.sceneLoadTimings)>>();
    savedSceneLoads->CopyFrom(lists.sceneLoadTimings);
    const uint32_t sceneLoads = lists.sceneLoadTimings.GetNumRegistered();
    const uint32_t rebuilds = lists.rebuildRendererResources.GetNumRegistered();
    TextRendering::CreateTextRenderingModule();
    const uint32_t afterFirst = lists.sceneLoadTimings.GetNumRegistered();
    // At most one more, not exactly one: the callback may already be registered, and then the
    // count does not move.
    EXPECT_LE(afterFirst, sceneLoads + 1);
    TextRendering::CreateTextRenderingModule();
    EXPECT_EQ(lists.sceneLoadTimings.GetNumRegistered(), afterFirst) << "created twice, added once";
    EXPECT_LE(lists.rebuildRendererResources.GetNumRegistered(), rebuilds + 1);
    EXPECT_EQ(GetPlayerLoopCallbacks().subSlots[kPlayerLoopSubSlotFontTextures], &TextRendering::CleanupUnusedGenerators);
    TextRendering::ITextRendering* text = GetITextRendering();
    ASSERT_NE(text, nullptr);

    // The five operations.
    const std::u16string hello = u"Hello";
    const uint16_t* units = reinterpret_cast<const uint16_t*>(hello.data());
    TextMeshGenerator* g = text->GetTextMeshGenerator(units, 5, *m_Font, 0, 0, false, 0, ColorRGBA32(255, 255, 255, 255), 0, 0, 0.0f, 4.0f,
        1.0f, 1.0f);
    ASSERT_NE(g, nullptr);
    const Rectf area{0, 0, 100, 20};
    const Vector2f second = text->GetCursorPosition(*g, area, 1);
    EXPECT_EQ(text->GetCursorIndexAtPosition(*g, area, Vector2f(second.x + 0.5f, second.y + 1.0f)), 1);
    // The offset test below needs a point just past the first character, so it takes the advance
    // of H at size 16 and adds half a unit, which must give index 1. An offset beyond the whole
    // text gives its length, 5.
    const float h = m_Font->GetImpl().GetAdvance('H', 16, 0, 1.0f);
    EXPECT_EQ(text->GetCharacterIndexAtOffset(*m_Font, units, 5, 16, 0, h + 0.5f), 1);
    EXPECT_EQ(text->GetCharacterIndexAtOffset(*m_Font, units, 5, 16, 0, 1000.0f), 5);
    lists.sceneLoadTimings.Invoke(0, 0, 0, 0, 0, "scene");
    EXPECT_EQ(TextRendering::GetCachedGeneratorCount(), 0u) << "a finished scene load drops them";
    // The scene load has just emptied the cache, so one generator is made again; otherwise the
    // explicit destruction would have nothing to drop.
    text->GetTextMeshGenerator(units, 5, *m_Font, 0, 0, false, 0, ColorRGBA32(255, 255, 255, 255), 0, 0, 0.0f, 4.0f, 1.0f, 1.0f);
    text->DestroyCachedGenerators();
    EXPECT_EQ(TextRendering::GetCachedGeneratorCount(), 0u);

    TextRendering::DestroyTextRenderingModule();
    EXPECT_EQ(GetITextRendering(), nullptr) << "absent module: no interface";
    EXPECT_LE(lists.rebuildRendererResources.GetNumRegistered(), rebuilds);
    lists.sceneLoadTimings.CopyFrom(*savedSceneLoads);
    // The slot is a global function pointer, cleared here so that no later test finds the cleanup
    // function in it.
    GetPlayerLoopCallbacks().subSlots[kPlayerLoopSubSlotFontTextures] = nullptr;
}
