#include "Tools/OndrelDataFolderWriter/BuiltinFont.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Text/Font.h"

namespace
{
const char* const kCandidates[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
constexpr int32_t kFontSize = 16;
constexpr int32_t kAtlasSize = 256;
} // namespace

std::string FindBuiltinFontFile()
{
    for (const char* path : kCandidates)
        if (std::ifstream(path).good())
            return path;
    return std::string();
}

bool MakeBuiltinFont(Object* (*make)(const char* className), TextRendering::Font*& font, Texture2D*& atlas)
{
    font = nullptr;
    atlas = nullptr;
    const std::string path = FindBuiltinFontFile();
    if (path.empty())
        return false;
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    atlas = static_cast<Texture2D*>(make("Texture2D"));
    font = static_cast<TextRendering::Font*>(make("Font"));
    if (atlas == nullptr || font == nullptr || bytes.empty())
        return false;
    atlas->Reset();
    atlas->NamedObject::SetName("Arial.ttf");
    atlas->InitTexture(kAtlasSize, kAtlasSize, kTexFormatAlpha8, 0, 1, 1, 0, 2);
    font->Reset();
    font->NamedObject::SetName("Arial.ttf");
    font->m_FontSize = kFontSize;
    TextRendering::FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
    impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    impl.m_FontNames.push_back(core::string("Arial"));
    font->SetTexture(atlas->GetInstanceID());
    return true;
}
