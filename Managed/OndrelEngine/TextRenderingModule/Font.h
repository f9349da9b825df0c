// OndrelEngine.Font: the script face of an engine font (its material, size, whether its glyphs
// come from the font file at run time, whether it has a character), the notification the engine
// raises after a font's glyph texture was rebuilt (module-wide, then the font's own), and the
// style and anchor enumerations and glyph record of the text module. Main thread (the
// module-wide notification's add and remove: any attached thread).
#pragma once

#include "Managed/OndrelEngine/CoreModule/Material.h"
#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/TextRenderingModule/TextRenderingModuleAssembly.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Event.h"

namespace OndrelEngine
{
enum class FontStyle : int32_t
{
    Normal = 0,
    Bold = 1,
    Italic = 2,
    BoldAndItalic = 3,
};

// Where a text sits in its area: rows upper, middle, lower; columns left, centre, right.
enum class TextAnchor : int32_t
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

// One glyph of a font: its character, texture and vertex rectangles, advance, size and style.
struct CharacterInfo
{
    using Self = CharacterInfo;
    int32_t index;
    Rect uv;
    Rect vert;
    float width;
    int32_t size;
    FontStyle style;
    bool flipped;
};

class Font : public Object
{
    MR_CLASS(Font, Object)
public:
    class FontTextureRebuildCallback : public mr::Delegate<void()>
    {
        MR_CLASS(FontTextureRebuildCallback, System::MulticastDelegate)
    };
    using TextureRebuilt = System::Action<mr::Ref<Font>>;

    // Called after this font's texture was rebuilt, after the module-wide notification.
    mr::Ref<FontTextureRebuildCallback> m_RebuildNotify;

private:
    struct Statics
    {
        mr::Event<TextureRebuilt> s_FontTextureRebuilt;
    };
    MR_STATICS(Statics)

public:
    // The engine makes an empty font and connects it to this wrapper.
    void ctor();

    // Lock-free (compare-and-exchange with retry); a combined value of another delegate class
    // raises InvalidCastException.
    static void AddFontTextureRebuilt(mr::Ref<TextureRebuilt> handler) { S().s_FontTextureRebuilt.Add(handler); }
    static void RemoveFontTextureRebuilt(mr::Ref<TextureRebuilt> handler) { S().s_FontTextureRebuilt.Remove(handler); }
    // Called by the engine by name after the font's glyph texture was rebuilt. A null font raises
    // NullReferenceException once the module-wide notification has run.
    static void InvokeTextureRebuilt_Internal(mr::Ref<Font> font);

    static void Internal_CreateFont(mr::Ref<Font> self, mr::String name);
    mr::Ref<Material> get_material();
    bool HasCharacter(char16_t c);
    // True when the glyphs come from the font file at run time (sizes and styles can vary).
    bool get_dynamic();
    int32_t get_fontSize();
};
} // namespace OndrelEngine
