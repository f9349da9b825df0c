// The bindings and notification of OndrelEngine.Font, and the descriptions of it, its glyph record
// and the text module's enumerations.
#include "Managed/OndrelEngine/TextRenderingModule/Font.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using FontRef = mr::Ref<Font>;

// Connects the script-side font to the engine's font and passes on texture rebuild notices.
// Engine-backed methods hand the wrapper to an internal call that is looked up by its managed
// signature. Construction runs the base constructor and then asks the engine to create the font,
// while a rebuild notice travels the other way, from the engine to the module-wide event and on to
// the font's own callback. The descriptions at the end register these members with the managed
// runtime.
void Font::ctor()
{
    Base::ctor();
    Internal_CreateFont(FontRef(this), mr::String());
}

void Font::InvokeTextureRebuilt_Internal(FontRef font)
{
    S().s_FontTextureRebuilt.Invoke(font);
    // Read after the module-wide handlers, so a callback one of them sets or clears is respected.
    // The local copy keeps the null test and the call on the same delegate.
    mr::Ref<FontTextureRebuildCallback> own = font->m_RebuildNotify;
    if (own.ObjectStart() != nullptr)
        own->Invoke();
}

void Font::Internal_CreateFont(FontRef self, mr::String name)
{
    MR_ICALL("OndrelEngine.Font::Internal_CreateFont(OndrelEngine.Font,System.String)", void (*)(FontRef, mr::String))(self, name);
}
mr::Ref<Material> Font::get_material()
{
    return MR_ICALL("OndrelEngine.Font::get_material()", mr::Ref<Material> (*)(FontRef))(FontRef(this));
}
// Takes one UTF-16 unit, so a character beyond U+FFFF, which needs two units, cannot be asked
// about in one call.
bool Font::HasCharacter(char16_t c)
{
    // For an instance method the string lists just the declared parameters, while the function
    // type starts with the wrapper: (System.Char) stands beside (FontRef, char16_t). Keep the two
    // in step when a signature changes.
    return MR_ICALL("OndrelEngine.Font::HasCharacter(System.Char)", bool (*)(FontRef, char16_t))(FontRef(this), c);
}
bool Font::get_dynamic()
{
    return MR_ICALL("OndrelEngine.Font::get_dynamic()", bool (*)(FontRef))(FontRef(this));
}
int32_t Font::get_fontSize()
{
    return MR_ICALL("OndrelEngine.Font::get_fontSize()", int32_t (*)(FontRef))(FontRef(this));
}
} // namespace OndrelEngine

MR_DESCRIBE_ENUM(OndrelEngine::FontStyle, c)
{
    using OndrelEngine::FontStyle;
    c.Name(OndrelEngine::kTextRenderingModuleAssembly, "OndrelEngine", "FontStyle");
    // The values combine as bits: Bold 1 | Italic 2 gives BoldAndItalic 3.
    c.Value("Normal", FontStyle::Normal).Value("Bold", FontStyle::Bold).Value("Italic", FontStyle::Italic).Value("BoldAndItalic", FontStyle::BoldAndItalic);
}

MR_DESCRIBE_ENUM(OndrelEngine::TextAnchor, c)
{
    using OndrelEngine::TextAnchor;
    c.Name(OndrelEngine::kTextRenderingModuleAssembly, "OndrelEngine", "TextAnchor");
    // A value is row * 3 + column, both counted from 0: LowerCenter is 2 * 3 + 1 = 7.
    c.Value("UpperLeft", TextAnchor::UpperLeft)
        .Value("UpperCenter", TextAnchor::UpperCenter)
        .Value("UpperRight", TextAnchor::UpperRight)
        .Value("MiddleLeft", TextAnchor::MiddleLeft)
        .Value("MiddleCenter", TextAnchor::MiddleCenter)
        .Value("MiddleRight", TextAnchor::MiddleRight)
        .Value("LowerLeft", TextAnchor::LowerLeft)
        .Value("LowerCenter", TextAnchor::LowerCenter)
        .Value("LowerRight", TextAnchor::LowerRight);
}

MR_DESCRIBE_VALUE(OndrelEngine::CharacterInfo, c)
{
    c.Name(OndrelEngine::kTextRenderingModuleAssembly, "OndrelEngine", "CharacterInfo");
    MR_FIELD(c, index, mr::Public);
    MR_FIELD(c, uv, mr::Public);
    MR_FIELD(c, vert, mr::Public);
    MR_FIELD(c, width, mr::Public);
    MR_FIELD(c, size, mr::Public);
    MR_FIELD(c, style, mr::Public);
    MR_FIELD(c, flipped, mr::Public);
}

MR_DESCRIBE_DELEGATE(OndrelEngine::Font::FontTextureRebuildCallback, c)
{
    c.Name(OndrelEngine::kTextRenderingModuleAssembly, "OndrelEngine", "FontTextureRebuildCallback");
}

MR_DESCRIBE(OndrelEngine::Font, c)
{
    using OndrelEngine::Font;
    c.Name(OndrelEngine::kTextRenderingModuleAssembly, "OndrelEngine", "Font").Sealed().Nested<Font::FontTextureRebuildCallback>();
    MR_FIELD(c, m_RebuildNotify, mr::Private);
    MR_STATIC_FIELD(c, s_FontTextureRebuilt, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, AddFontTextureRebuilt, mr::Public);
    MR_STATIC_METHOD(c, RemoveFontTextureRebuilt, mr::Public);
    // Private to scripts, yet the engine finds it by this name, so renaming it here cuts off the
    // rebuild notices.
    MR_STATIC_METHOD(c, InvokeTextureRebuilt_Internal, mr::Private);
    MR_STATIC_METHOD(c, Internal_CreateFont, mr::Private);
    MR_PROPERTY_GET(c, material);
    MR_METHOD(c, HasCharacter, mr::Public);
    MR_PROPERTY_GET(c, dynamic);
    MR_PROPERTY_GET(c, fontSize);
}
