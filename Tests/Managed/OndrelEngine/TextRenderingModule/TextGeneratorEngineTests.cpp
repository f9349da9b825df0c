// The managed text generator over the engine's own generator and a dynamic DejaVu Sans font: a
// preferred width equal to the engine generator's extents for the same settings, four vertices
// per character and the end of the text, and a released generator refusing every query with "GetRef".
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/TextRenderingModule/TextGenerator.h"
#include "Platform/CoreText/CTFontDescriptor.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/NativeTextGenerator.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Core/CallbackArray.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace TextGeneratorEngineTests
{
namespace fs = std::filesystem;
using OndrelEngine::TextGenerationSettings;
using OndrelEngine::TextGenerator;
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

class TextGeneratorEngine : public ::testing::Test
{
protected:
    // The engine's module rows stamp each class with its module, so that its wrappers are made of
    // the module assembly's class.
    ScriptHarness::Harness harness{{OndrelEngine::kTextRenderingModuleAssembly}, [](TypeManager&) {
                                       CoreCallbackLists lists;
                                       RegisterStaticallyLinkedModules(lists);
                                   }};
    GraphicsCaps savedCaps = GetGraphicsCaps();
    std::vector<int32_t> owned;
    TextRendering::Font* font = nullptr;

    void SetUp() override
    {
        if (!fs::exists(kDejaVu / "DejaVuSans.ttf"))
            GTEST_SKIP() << "the DejaVu fonts are not installed";
        CTFontSetFontFolder(kDejaVu.c_str());
        GetGraphicsCaps().updatesDynamicTexturesFromCPU = true;
        GetGraphicsCaps().maxTextureSize = 4096;
        TextRendering::Font::InitializeClass();
        // A dynamic font of the DejaVu Sans file at 16, as a stored one loads, with an atlas texture.
        font = static_cast<TextRendering::Font*>(Object::Produce(&ClassType::Font, &ClassType::Font, 0, kMemBaseObject, kCreateObjectDefault));
        owned.push_back(font->GetInstanceID());
        font->Reset();
        font->SetName("DejaVuSans.ttf");
        TextRendering::FontImpl& impl = font->GetImpl();
        impl.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
        font->m_FontSize = 16;
        std::ifstream in(kDejaVu / "DejaVuSans.ttf", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
        impl.m_FontNames.push_back(core::string("DejaVu Sans"));
        Texture2D* atlas = Texture2D::CreateFromCode(4, kMemBaseObject);
        owned.push_back(atlas->GetInstanceID());
        font->SetTexture(atlas->GetInstanceID());
        font->AfterLoad(3);
    }
    void TearDown() override
    {
        TextRendering::DestroyCachedGenerators();
        for (auto id = owned.rbegin(); id != owned.rend(); ++id)
            if (Object* object = Object::IDToPointer(*id))
                DestroyObjectHighLevel(object, true);
        if (font != nullptr)
            TextRendering::Font::CleanupClass();
        GetGraphicsCaps() = savedCaps;
        CTFontSetFontFolder(nullptr);
    }
    TextGenerationSettings Settings()
    {
        TextGenerationSettings settings{};
        settings.font = ObjectModelTestSupport::Wrap<OndrelEngine::Font>(*font);
        settings.tintColor = OndrelEngine::Color(1, 1, 1, 1);
        settings.pointSize = 16;
        settings.lineGap = 1.0f;
        settings.pixelScale = 1.0f;
        settings.areaSize = OndrelEngine::Vector2(400, 100);
        settings.pivotPoint = OndrelEngine::Vector2(0.5f, 0.5f);
        return settings;
    }
};

TEST_F(TextGeneratorEngine, PreferredWidthIsTheEngineGeneratorsExtentAndEachCharacterGetsAQuad)
{
    mr::Ref<TextGenerator> generator = mr::New<TextGenerator>();
    const float width = generator->GetPreferredWidth(mr::String::FromUtf8("Hello"), Settings());

    // The engine's generator with the settings the preferred width lays out with: overflow both
    // ways, bounds from the text.
    const std::u16string hello = u"Hello";
    TextRendering::TextGenerationRequest request;
    request.text = reinterpret_cast<const uint16_t*>(hello.data());
    request.length = static_cast<int32_t>(hello.size());
    request.font = font;
    request.fontSize = 16;
    request.horizontalOverflow = 1;
    request.verticalOverflow = 1;
    request.sizeToText = true;
    request.extentsX = 400.0f;
    request.extentsY = 100.0f;
    TextRendering::NativeTextGenerator native;
    uint32_t errors = 0;
    ASSERT_TRUE(native.Populate(request, errors));
    EXPECT_GT(width, 20.0f);
    EXPECT_EQ(width, native.GetAnchoringWidth());

    // A quad for each of the nine characters (the space's is flat) and the end of the text's.
    ASSERT_EQ(generator->PopulateWithError(mr::String::FromUtf8("Hello you"), Settings()), 0);
    EXPECT_EQ(generator->get_Vertices()->get_Count(), 4 * (9 + 1));
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
    generator->Dispose();
}

TEST_F(TextGeneratorEngine, AReleasedGeneratorRefusesEveryQuery)
{
    mr::Ref<TextGenerator> generator = mr::New<TextGenerator>();
    ASSERT_EQ(generator->PopulateWithError(mr::String::FromUtf8("Hi"), Settings()), 0);
    generator->Dispose();
    auto list = [] { return mr::New<System::Collections::Generic::List<OndrelEngine::UIVertex>>(); };
    const std::string kRefused = "NullReferenceException: GetRef";
    EXPECT_EQ(ObjectModelTestSupport::ThrownMessage([&] { generator->get_rectExtents(); }), kRefused);
    EXPECT_EQ(ObjectModelTestSupport::ThrownMessage([&] { generator->get_characterCount(); }), kRefused);
    EXPECT_EQ(ObjectModelTestSupport::ThrownMessage([&] { generator->get_lineCount(); }), kRefused);
    EXPECT_EQ(ObjectModelTestSupport::ThrownMessage([&] { generator->FillVertices(list()); }), kRefused);
    EXPECT_EQ(ObjectModelTestSupport::ThrownMessage([&] {
        generator->FillCharacters(mr::New<System::Collections::Generic::List<OndrelEngine::UICharInfo>>());
    }),
        kRefused);
    EXPECT_EQ(ObjectModelTestSupport::ThrownMessage([&] {
        generator->FillLines(mr::New<System::Collections::Generic::List<OndrelEngine::UILineInfo>>());
    }),
        kRefused);
    EXPECT_EQ(ObjectModelTestSupport::ThrownMessage([&] { generator->PopulateAlways(mr::String::FromUtf8("Hi"), Settings()); }), kRefused);
}
} // namespace TextGeneratorEngineTests
