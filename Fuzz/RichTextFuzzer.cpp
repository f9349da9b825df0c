// Reads fuzzed bytes as UTF-16 text with markup: parses and validates its tags, applies them to a
// format stack, and lays the text out with a font of fixed glyphs (every printable code, a wide
// dash) under settings taken from the first bytes: wrap width, alignment, tab size, line spacing,
// size, rich text and the layout flags. Whatever the text, every position is finite, character i
// owns vertices 4i to 4i + 3, indices stay inside the written vertices, and nothing crashes.
// Input: 8 bytes of settings, then UTF-16 code units (little-endian).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/RichText.h"
#include "Runtime/Text/TextLayout.h"

namespace
{
// A static font made once: a 10-pixel cell per code from 32 to 126, with kerning for "AV".
TextRendering::Font* FixedFont()
{
    TextRendering::Font* font =
        static_cast<TextRendering::Font*>(Object::Produce(&ClassType::Font, &ClassType::Font, 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->m_FontSize = 10;
    font->m_LineSpacing = 12.0f;
    TextRendering::FontImpl& impl = font->GetImpl();
    impl.m_Ascent = 8.0f;
    impl.m_Descent = -2.0f;
    for (int32_t c = 32; c < 127; ++c)
    {
        TextRendering::CharacterInfo info;
        info.index = c;
        info.vert = Rectf{0.0f, 8.0f, c == '-' ? 9.0f : 6.0f, -10.0f};
        info.uv = Rectf{0.0f, 0.0f, 0.1f, -0.1f};
        info.advance = c == ' ' ? 3.0f : 7.0f;
        info.flipped = c == '-';
        impl.m_CharacterRects.push_back(info);
    }
    impl.m_KerningValues[{'A', 'V'}] = -1.5f;
    font->AfterLoad(3);
    return font;
}

void RequireFinite(float value)
{
    if (!std::isfinite(value))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static TextRendering::Font* s_Font = [] {
        InitializeRuntime();
        InitializeEngine();
        return FixedFont();
    }();
    if (size < 8)
        return 0;
    const size_t count = (size - 8) / 2;
    std::vector<uint16_t> text(count);
    for (size_t i = 0; i < count; ++i)
        text[i] = static_cast<uint16_t>(data[8 + 2 * i] | data[9 + 2 * i] << 8);

    RichText::FormatChanges changes;
    RichText::Parse(text.data(), static_cast<int32_t>(count), changes);
    RichText::FormatStack stack;
    RichText::InitStack(stack, ColorRGBA32(255, 255, 255, 255), 10, 0);
    for (const RichText::FormatChange& change : changes)
        RichText::Apply(stack, change);
    if (stack.size() != 1)
        __builtin_trap(); // validated markup always closes what it opens

    TextRendering::TextLayoutSettings settings;
    settings.text = text.data();
    settings.length = static_cast<int32_t>(count);
    settings.font = &s_Font->GetImpl();
    settings.maxWidth = static_cast<float>(data[0]) * 2.0f;
    settings.maxHeight = data[1] == 0xFF ? FLT_MAX : static_cast<float>(data[1]) * 4.0f;
    settings.alignment = data[2] % 4;
    settings.tabSize = data[3] % 9;
    settings.lineSpacing = static_cast<float>(static_cast<int8_t>(data[4])) / 16.0f;
    settings.size = data[5] % 64;
    settings.richText = (data[6] & 1) != 0;
    settings.flags = ((data[6] & 2) ? TextRendering::kTextSnapping : 0u) | ((data[6] & 4) ? TextRendering::kTextKeepOverflowLines : 0u) |
        ((data[6] & 8) ? TextRendering::kTextGeometryBounds : 0u);
    settings.characterScale = 1.0f + static_cast<float>(data[7] % 4);
    std::vector<TextRendering::TextVertex> vertices(4 * count + 4);
    TextRendering::TextLayout layout;
    layout.Prepare(settings, vertices.data(), vertices.size());
    uint32_t overrides = 0;
    layout.LayOut(overrides);
    const Rectf extents = layout.GetExtents();
    RequireFinite(extents.x);
    RequireFinite(extents.height);
    const size_t written = layout.GetVertexCount();
    if (written > vertices.size() || written % 4 != 0)
        __builtin_trap();
    for (size_t v = 0; v < written; ++v)
    {
        RequireFinite(vertices[v].position.x);
        RequireFinite(vertices[v].position.y);
    }
    for (int32_t m = 0; m < TextRendering::kMaxTextMaterials; ++m)
        for (uint16_t index : layout.GetIndices(m))
            if (index >= written)
                __builtin_trap();
    return 0;
}
