// Reads fuzzed bytes as the stored form of a font, through the plain binary reader or through the
// checked reader with the font's own type tree, gives it an atlas texture, runs its after-load
// (a dynamic font's file goes through FreeType, a grid font is upgraded), requests glyphs in two
// sizes and styles, lays a line out with kerning, tabs and wrapping, writes the font back and
// deletes it. Whatever the bytes, nothing crashes, hangs or allocates without bound. Input: the
// class-transfer layout (Fuzz/Support/ClassTransferFuzzLayout.h); the type id is ignored.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fuzz/Support/ClassTransferFuzzRead.h"
#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Platform/CoreText/CTFontDescriptor.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = [] {
        InitializeRuntime();
        InitializeEngine();
        // A small texture limit keeps the atlas growth of huge sizes short; the system fonts a
        // name finds are the DejaVu folder's only, whatever else the machine has.
        GetGraphicsCaps().maxTextureSize = 1024;
        CTFontSetFontFolder("/usr/share/fonts/truetype/dejavu");
        return true;
    }();
    (void)s_Started;
    if (size < classtransferfuzz::kHeaderSize)
        return 0;
    const uint8_t flags = data[4];
    TextRendering::Font* font =
        static_cast<TextRendering::Font*>(Object::Produce(&ClassType::Font, &ClassType::Font, 0, kMemBaseObject, kCreateObjectDefault));
    Texture2D* atlas = Texture2D::CreateFromCode(4, kMemBaseObject);
    if (font == nullptr || atlas == nullptr)
        return 0;
    font->Reset();
    classtransferfuzz::ReadObject(*font, data + classtransferfuzz::kHeaderSize, size - classtransferfuzz::kHeaderSize, flags);
    font->SetTexture(atlas->GetInstanceID());
    font->AfterLoad(3);

    TextRendering::FontImpl& impl = font->GetImpl();
    const std::vector<uint16_t> text = {'A', 'V', ' ', 0x00E9, '\t', 'g', 0xD800, '-', 'W', '\n', 'i'};
    impl.EnsureCharacters(text.data(), static_cast<int32_t>(text.size()), 0, 0, nullptr, 1.0f);
    impl.EnsureCharacters(text.data(), static_cast<int32_t>(text.size()), 40, 3, nullptr, 2.0f);
    std::vector<TextRendering::TextVertex> vertices(4 * text.size() + 4);
    TextRendering::TextLayoutSettings settings;
    settings.text = text.data();
    settings.length = static_cast<int32_t>(text.size());
    settings.font = &impl;
    settings.maxWidth = 30.0f;
    settings.alignment = flags % 3;
    settings.flags = TextRendering::kTextSnapping;
    TextRendering::TextLayout layout;
    layout.Prepare(settings, vertices.data(), vertices.size());
    uint32_t overrides = 0;
    layout.LayOut(overrides);
    layout.GetExtents();
    impl.GetCharacterIndexAtOffset(text.data(), static_cast<int32_t>(text.size()), 0, 0, 25.0f);

    classtransferfuzz::WriteBack(*font);
    DeleteObjectInternal(font);
    DeleteObjectInternal(atlas);
    return 0;
}
