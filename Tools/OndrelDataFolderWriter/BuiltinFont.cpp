/*
 * Finds an installed font file, embeds its bytes in a dynamic font and gives that font an atlas
 * texture and, if needed, a fallback font. MakeBuiltinFont picks the path, reads it and asks the
 * caller's maker for the objects, while MakeDynamicFont fills in either font. The objects refer to
 * one another by instance ID, not by pointer.
 */
#include "Tools/OndrelDataFolderWriter/BuiltinFont.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Text/Font.h"

namespace
{
constexpr int32_t kFontSize = 16;
constexpr int32_t kAtlasSize = 256;
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kCandidates[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    kDejaVuSans,
};

std::vector<char> ReadFile(const std::string& path)
{
    // A path that cannot be opened gives an empty vector, which the callers test for instead of an
    // error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A dynamic font of the file's bytes under the family name.
TextRendering::Font* MakeDynamicFont(Object* (*make)(const char*), const std::vector<char>& bytes, const char* name, const char* family)
{
    TextRendering::Font* font = static_cast<TextRendering::Font*>(make("Font"));
    if (font == nullptr)
        return nullptr;
    font->Reset();
    font->NamedObject::SetName(name);
    font->m_FontSize = kFontSize;
    TextRendering::FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
    impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    impl.m_FontNames.push_back(core::string(family));
    return font;
}
} // namespace

std::string FindBuiltinFontFile()
{
    for (const char* path : kCandidates)
        if (std::ifstream(path).good())
            return path;
    return std::string();
}

bool MakeBuiltinFont(Object* (*make)(const char* className), TextRendering::Font*& font, Texture2D*& atlas, TextRendering::Font*& fallback)
{
    // All three outputs are cleared first, but a false return can still leave atlas or font set,
    // because both are made before the bytes are tested.
    font = fallback = nullptr;
    atlas = nullptr;
    const std::string path = FindBuiltinFontFile();
    if (path.empty())
        return false;
    const std::vector<char> bytes = ReadFile(path);
    atlas = static_cast<Texture2D*>(make("Texture2D"));
    font = MakeDynamicFont(make, bytes, "Arial.ttf", "Arial");
    if (atlas == nullptr || font == nullptr || bytes.empty())
        return false;
    atlas->Reset();
    atlas->NamedObject::SetName("Arial.ttf");
    atlas->InitTexture(kAtlasSize, kAtlasSize, kTexFormatAlpha8, 0, 1, 1, 0, 2);
    font->SetTexture(atlas->GetInstanceID());
    // When DejaVu Sans was itself the file found, a second copy would add no characters, so
    // fallback stays null. A missing DejaVu file is no failure either.
    if (path != kDejaVuSans)
    {
        const std::vector<char> dejaVu = ReadFile(kDejaVuSans);
        if (!dejaVu.empty() && (fallback = MakeDynamicFont(make, dejaVu, "DejaVuSans.ttf", "DejaVu Sans")) != nullptr)
            font->GetImpl().m_FallbackFonts.push_back(NamedPPtr<"Font">{fallback->GetInstanceID()});
    }
    return true;
}
