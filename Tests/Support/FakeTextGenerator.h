// A scripted engine text generator for tests of what draws and measures text (the UI text
// graphic, the game's label fitting): its natives answer from one record. A populate returns
// 4n + 4 vertices for n scripted glyph quads (the closing quad last) and counts itself; the
// measured width is characters x size x 0.5 and the height size x 1.2; a hook runs inside the
// populate (to raise the font-atlas event from there). Fonts are wrappers over harness objects.
#pragma once

#include <functional>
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
};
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

// The generator and font natives, for the lifetime of the object.
struct Natives
{
    Fake init{"OndrelEngine.TextGenerator::Init", +[](mr::Ref<TextGenerator> self) {
                  self->m_OwnedNativePtr.m_Value = reinterpret_cast<intptr_t>(&g_Native);
                  g_Generators.push_back(mirrak_gchandle_new(self.ObjectStart(), false));
              }};
    Fake release{"OndrelEngine.TextGenerator::Dispose_cpp", +[](mr::Ref<TextGenerator> self) { self->m_OwnedNativePtr.m_Value = 0; }};
    Fake populate{"OndrelEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp",
        +[](mr::Ref<TextGenerator>, mr::String text, mr::Ref<Font>, OndrelEngine::Color&, int32_t size, float scale, float, OndrelEngine::FontStyle,
             bool, bool, int32_t, int32_t, int32_t, int32_t, bool, OndrelEngine::TextAnchor, float extentsX, float, float, float, bool, bool,
             uint32_t& error) {
            ++g_Script.populates;
            g_Script.lastText = text;
            g_Script.lastSize = size;
            g_Script.lastScale = scale;
            g_Script.lastExtentsX = extentsX;
            error = 0;
            if (g_Script.onPopulate)
                g_Script.onPopulate();
            return true;
        }};
    Fake extents{"OndrelEngine.TextGenerator::INTERNAL_get_rectExtents", +[](mr::Ref<TextGenerator>, Rect& out) {
                     const float length = g_Script.lastText.ObjectStart() != nullptr ? float(g_Script.lastText.get_Length()) : 0.0f;
                     const float width = g_Script.measureWidth != nullptr ? g_Script.measureWidth(g_Script.lastText, g_Script.lastSize)
                                                                          : length * float(g_Script.lastSize) * 0.5f;
                     out = Rect(0, 0, width, float(g_Script.lastSize) * 1.2f);
                 }};
    Fake vertices{"OndrelEngine.TextGenerator::GetVerticesInternal", +[](mr::Ref<TextGenerator>, mr::Ref<mr::Object> list) { FillVertices(list); }};
    Fake createFont{"OndrelEngine.Font::Internal_CreateFont", +[](mr::Ref<Font>, mr::String) {}};
    Fake dynamic{"OndrelEngine.Font::get_dynamic", +[](mr::Ref<Font>) { return g_Script.dynamic; }};
    Fake fontSize{"OndrelEngine.Font::get_fontSize", +[](mr::Ref<Font>) { return g_Script.fontSize; }};
    Fake material{"OndrelEngine.Font::get_material", +[](mr::Ref<Font>) -> ScriptingObjectPtr { return nullptr; }};
    std::vector<mr::Ref<Font>> fonts;

    Natives() { g_Script = Script{}; }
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
