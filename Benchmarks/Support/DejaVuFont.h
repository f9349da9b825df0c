// A dynamic font of the DejaVu Sans file at a size, loaded as a stored font is (after-load mode 3),
// with an atlas texture of its own: what the text and GUI benchmarks lay out and draw with. Null
// when the file is not installed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Text/Font.h"

inline constexpr const char* kBenchmarkDejaVuSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline TextRendering::Font* MakeBenchmarkDejaVuFont(int32_t size, const char* familyName)
{
    FILE* file = std::fopen(kBenchmarkDejaVuSansPath, "rb");
    if (file == nullptr)
        return nullptr;
    std::vector<char> bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    TextRendering::Font* made =
        static_cast<TextRendering::Font*>(Object::Produce(&ClassType::Font, &ClassType::Font, 0, kMemBaseObject, kCreateObjectDefault));
    made->Reset();
    made->m_FontSize = size;
    TextRendering::FontImpl& impl = made->GetImpl();
    impl.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
    impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    impl.m_FontNames.push_back(core::string(familyName));
    made->SetTexture(Texture2D::CreateFromCode(4, kMemBaseObject)->GetInstanceID());
    made->AfterLoad(3);
    return made;
}
