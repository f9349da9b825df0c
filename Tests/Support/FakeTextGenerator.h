// A scripted engine text generator for tests of what draws and measures text (the UI text
// graphic, the game's label fitting): its natives answer from one record. A populate returns
// 4n + 4 vertices for n scripted glyph quads (the closing quad last) and counts itself; the
// measured width is characters x size x 0.5 and the height size x 1.2; a hook runs inside the
// populate (to raise the font-atlas event from there). Fonts are wrappers over harness objects.
// With layoutFromText set, each generator also lays its last text out in character and line
// records (a fixed advance per character, a line per line feed, lines of lineHeight from the top
// of the given area) and reports that area as its extents, for what reads the layout.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Managed/OndrelEngine/TextRenderingModule/TextGenerator.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace FakeTextGenerator
{
using OndrelEngine::Font;
using OndrelEngine::Rect;
using OndrelEngine::TextGenerator;
using OndrelEngine::UIVertex;
using Fake = ScriptingTestHarness::FakeInternalCall;

struct Script
{
    std::vector<Rect> glyphs; // quads in generator pixels
    int32_t vertexCount = -1; // when set, exactly this many vertices (a short or odd list)
    int populates = 0;
    mr::String lastText;
    int32_t lastSize = 0;
    float lastScale = 0.0f;
    float lastExtentsX = 0.0f;
    std::function<void()> onPopulate;
    float (*measureWidth)(mr::String text, int32_t size) = nullptr; // else characters x size x 0.5
    bool dynamic = true;
    int32_t fontSize = 16; // a bitmap font's own size
    bool layoutFromText = false;
    float advance = 10.0f;                 // each character's width
    float (*advanceOf)(char16_t) = nullptr; // else advance
    int32_t lineHeight = 20;
    int32_t dropCharactersFrom = -1;       // when set, no character records from this index on
    bool noLines = false;                  // a failed layout: no line records at all
};
// What each generator last laid out: text and area.
struct Layout
{
    std::u16string text;
    float width = 0.0f;
    float height = 0.0f;
};
inline std::map<mr::Object*, Layout> g_Layouts;
inline Script g_Script;
inline uint8_t g_Native;
inline std::vector<uint32_t> g_Generators;

inline void FillVertices(mr::Ref<mr::Object> list)
{
    auto vertices = mr::Ref<System::Collections::Generic::List<UIVertex>>::FromObject(list.ObjectStart());
    vertices->Clear();
    auto corner = [&](float x, float y) {
        UIVertex v{};
        v.position = OndrelEngine::Vector3(x, y, 0.0f);
        v.color = OndrelEngine::Color32(255, 255, 255, 255);
        vertices->Add(v);
    };
    if (g_Script.vertexCount >= 0)
    {
        for (int32_t i = 0; i < g_Script.vertexCount; ++i)
            corner(float(i), float(i));
        return;
    }
    for (const Rect& g : g_Script.glyphs)
    {
        corner(g.m_XMin, g.m_YMin + g.m_Height);
        corner(g.m_XMin + g.m_Width, g.m_YMin + g.m_Height);
        corner(g.m_XMin + g.m_Width, g.m_YMin);
        corner(g.m_XMin, g.m_YMin);
    }
    for (int i = 0; i < 4; ++i)
        corner(1000.0f, 1000.0f); // the closing quad, never drawn
}

// One record per character and one past the end; a line feed ends its line.
inline void FillCharacters(const Layout& laid, mr::Ref<mr::Object> list)
{
    auto records = mr::Ref<System::Collections::Generic::List<OndrelEngine::UICharInfo>>::FromObject(list.ObjectStart());
    records->Clear();
    float x = 0.0f;
    int32_t line = 0;
    const int32_t count = int32_t(laid.text.size()) + 1;
    for (int32_t i = 0; i < count; ++i)
    {
        if (g_Script.dropCharactersFrom >= 0 && i >= g_Script.dropCharactersFrom)
            break;
        const char16_t c = i < int32_t(laid.text.size()) ? laid.text[size_t(i)] : u'\0';
        const float w = c == u'\0' || c == u'\n' ? 0.0f : (g_Script.advanceOf != nullptr ? g_Script.advanceOf(c) : g_Script.advance);
        records->Add(OndrelEngine::UICharInfo{OndrelEngine::Vector2(x, laid.height - float(line * g_Script.lineHeight)), w});
        x += w;
        if (c == u'\n')
        {
            x = 0.0f;
            ++line;
        }
    }
}

inline void FillLines(const Layout& laid, mr::Ref<mr::Object> list)
{
    auto records = mr::Ref<System::Collections::Generic::List<OndrelEngine::UILineInfo>>::FromObject(list.ObjectStart());
    records->Clear();
    if (g_Script.noLines)
        return;
    int32_t start = 0;
    int32_t line = 0;
    for (size_t i = 0; i <= laid.text.size(); ++i)
    {
        if (i < laid.text.size() && laid.text[i] != u'\n')
            continue;
        records->Add(OndrelEngine::UILineInfo{start, g_Script.lineHeight, laid.height - float(line * g_Script.lineHeight), 0.0f});
        start = int32_t(i) + 1;
        ++line;
    }
}

// The generator and font natives, for the lifetime of the object.
struct Natives
{
    Fake init{"OndrelEngine.TextGenerator::Init", +[](mr::Ref<TextGenerator> self) {
                  self->m_OwnedNativePtr.m_Value = reinterpret_cast<intptr_t>(&g_Native);
                  g_Generators.push_back(mirrak_gchandle_new(self.ObjectStart(), false));
              }};
    Fake release{"OndrelEngine.TextGenerator::Dispose_cpp", +[](mr::Ref<TextGenerator> self) { self->m_OwnedNativePtr.m_Value = 0; }};
    Fake populate{"OndrelEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp",
        +[](mr::Ref<TextGenerator> self, mr::String text, mr::Ref<Font>, OndrelEngine::Color&, int32_t size, float scale, float,
             OndrelEngine::FontStyle, bool, bool, int32_t, int32_t, int32_t, int32_t, bool, OndrelEngine::TextAnchor, float extentsX,
             float extentsY, float, float, bool, bool, uint32_t& error) {
            ++g_Script.populates;
            g_Layouts[self.ObjectStart()] = Layout{std::u16string(text.View()), extentsX, extentsY};
            g_Script.lastText = text;
            g_Script.lastSize = size;
            g_Script.lastScale = scale;
            g_Script.lastExtentsX = extentsX;
            error = 0;
            if (g_Script.onPopulate)
                g_Script.onPopulate();
            return true;
        }};
    Fake extents{"OndrelEngine.TextGenerator::INTERNAL_get_rectExtents", +[](mr::Ref<TextGenerator> self, Rect& out) {
                     if (g_Script.layoutFromText)
                     {
                         const Layout& laid = g_Layouts[self.ObjectStart()];
                         out = Rect(0, 0, laid.width, laid.height);
                         return;
                     }
                     const float length = g_Script.lastText.ObjectStart() != nullptr ? float(g_Script.lastText.get_Length()) : 0.0f;
                     const float width = g_Script.measureWidth != nullptr ? g_Script.measureWidth(g_Script.lastText, g_Script.lastSize)
                                                                          : length * float(g_Script.lastSize) * 0.5f;
                     out = Rect(0, 0, width, float(g_Script.lastSize) * 1.2f);
                 }};
    Fake vertices{"OndrelEngine.TextGenerator::GetVerticesInternal", +[](mr::Ref<TextGenerator>, mr::Ref<mr::Object> list) { FillVertices(list); }};
    Fake characters{"OndrelEngine.TextGenerator::GetCharactersInternal",
        +[](mr::Ref<TextGenerator> self, mr::Ref<mr::Object> list) { FillCharacters(g_Layouts[self.ObjectStart()], list); }};
    Fake lines{"OndrelEngine.TextGenerator::GetLinesInternal",
        +[](mr::Ref<TextGenerator> self, mr::Ref<mr::Object> list) { FillLines(g_Layouts[self.ObjectStart()], list); }};
    Fake characterCount{"OndrelEngine.TextGenerator::get_characterCount",
        +[](mr::Ref<TextGenerator> self) { return int32_t(g_Layouts[self.ObjectStart()].text.size()) + 1; }};
    Fake lineCount{"OndrelEngine.TextGenerator::get_lineCount", +[](mr::Ref<TextGenerator> self) {
                       const std::u16string& text = g_Layouts[self.ObjectStart()].text;
                       return g_Script.noLines ? 0 : int32_t(std::count(text.begin(), text.end(), u'\n')) + 1;
                   }};
    Fake createFont{"OndrelEngine.Font::Internal_CreateFont", +[](mr::Ref<Font>, mr::String) {}};
    Fake dynamic{"OndrelEngine.Font::get_dynamic", +[](mr::Ref<Font>) { return g_Script.dynamic; }};
    Fake fontSize{"OndrelEngine.Font::get_fontSize", +[](mr::Ref<Font>) { return g_Script.fontSize; }};
    Fake material{"OndrelEngine.Font::get_material", +[](mr::Ref<Font>) -> ScriptingObjectPtr { return nullptr; }};
    std::vector<mr::Ref<Font>> fonts;

    Natives()
    {
        g_Script = Script{};
        g_Layouts.clear();
    }
    ~Natives()
    {
        // The collector's finalizer runs under the real natives: the stand-in native goes first.
        for (uint32_t handle : g_Generators)
        {
            mr::Ref<TextGenerator>::FromObject(mirrak_gchandle_get_target(handle))->m_OwnedNativePtr.m_Value = 0;
            mirrak_gchandle_free(handle);
        }
        g_Generators.clear();
        for (mr::Ref<Font>& font : fonts)
            font->cachedPtr.m_Value = 0;
        g_Script = Script{};
        g_Layouts.clear();
    }
    // A font wrapper with a harness object behind it, so that it counts as alive.
    mr::Ref<Font> LiveFont(ScriptHarness::Harness& harness, const char* name = "font")
    {
        mr::Ref<Font> font = mr::New<Font>();
        font->cachedPtr.m_Value = reinterpret_cast<intptr_t>(&harness.NewGameObject(name));
        fonts.push_back(font);
        return font;
    }
};
} // namespace FakeTextGenerator
