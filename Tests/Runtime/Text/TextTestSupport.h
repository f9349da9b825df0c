#pragma once
// The text tests' world: every engine class registered, FreeType started, the DejaVu folder as
// the only system fonts, fonts made from the DejaVu files with atlas textures of their own
// (updated through their CPU pixels, so tests read them), a frame count the test sets, and the
// built-in "Arial.ttf" registered through the resource manager as a dynamic DejaVu Sans font.
// Main thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreText/CTFontDescriptor.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace TextTest
{
namespace fs = std::filesystem;
inline const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

inline std::vector<char> ReadFontFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A dynamic font named `name` of a DejaVu file at a size over the given atlas, loaded as a stored
// font is (after-load mode 3), with a default material when one is given.
inline TextRendering::Font* ProduceDejaVuFont(const char* name, const char* file, int32_t size, int32_t instanceID, int32_t atlasID,
    const std::vector<std::string>& names = {"Arial"}, int32_t materialID = 0)
{
    auto* font = static_cast<TextRendering::Font*>(Object::Produce(&ClassType::Font, &ClassType::Font, instanceID, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->SetName(name);
    font->m_FontSize = size;
    TextRendering::FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
    const std::vector<char> bytes = ReadFontFile(kDejaVu / file);
    impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    for (const std::string& fontName : names)
        impl.m_FontNames.push_back(core::string(fontName.c_str()));
    font->SetTexture(atlasID);
    if (materialID != 0)
        font->SetDefaultMaterial(materialID);
    font->AfterLoad(3);
    return font;
}

// Makes the built-in resource table (the caller destroys it) and answers the instance id the
// built-in "Arial.ttf" has in it.
inline int32_t MakeBuiltinResourcesForFont()
{
    CreateBuiltinResourceManager();
    GetBuiltinResourceManager()->InitializeResources();
    return GetBuiltinResourceManager()->GetResourceInstanceID(&ClassType::Font, "Arial.ttf");
}

// The font side of a test world: only the DejaVu folder answers font lookups, over a file system
// and a persistent manager of the test's own. Stop puts it back, the built-in resource table
// included, and does nothing when Start never ran.
class FontWorldScope
{
public:
    void Start()
    {
        m_Started = true;
        CTFontSetFontFolder(kDejaVu.c_str());
        CreateFileSystem();
        m_Persistent = std::make_unique<PathNamePersistentManager>(kMemManager);
        TextRendering::Font::InitializeClass();
        TextRendering::ForgetBuiltinFont();
    }
    void Stop()
    {
        if (!m_Started)
            return;
        m_Started = false;
        if (GetBuiltinResourceManager() != nullptr)
            DestroyBuiltinResourceManager();
        TextRendering::ForgetBuiltinFont();
        TextRendering::Font::CleanupClass();
        m_Persistent.reset();
        DestroyFileSystem();
        CTFontSetFontFolder(nullptr);
    }

private:
    bool m_Started = false;
    std::unique_ptr<PathNamePersistentManager> m_Persistent;
};

inline int32_t g_Frame = 0;
inline int32_t CurrentFrame()
{
    return g_Frame;
}

inline std::vector<uint16_t> U16(const std::string& text)
{
    return std::vector<uint16_t>(text.begin(), text.end());
}

// The world without the test: fixtures of other kinds (a GL device's) own one.
class TextWorld
{
public:
    static bool FontsInstalled() { return fs::exists(kDejaVu / "DejaVuSans.ttf"); }
    void SetUpWorld()
    {
        // The system's other fonts never answer a lookup: the DejaVu folder is the only one.
        CTFontSetFontFolder(kDejaVu.c_str());
        CreateFileSystem();
        m_Persistent = std::make_unique<PathNamePersistentManager>(kMemManager);
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().updatesDynamicTexturesFromCPU = true;
        GetGraphicsCaps().maxTextureSize = 4096;
        g_Frame = 1;
        m_PreviousFrameQuery = TextRendering::SetFontFrameQuery(&CurrentFrame);
        m_PreviousAnnouncer = TextRendering::SetFontRebuildAnnouncer(&CountAnnouncement);
        s_Announcements = 0;
        TextRendering::Font::InitializeClass();
        TextRendering::ForgetBuiltinFont();
    }
    void TearDownWorld()
    {
        if (!m_Persistent)
            return;
        TextRendering::DestroyCachedGenerators();
        for (auto id = m_Owned.rbegin(); id != m_Owned.rend(); ++id)
            if (Object* object = GetInstanceIDMap()->Find(*id))
                DestroyObjectHighLevel(object, true);
        m_Owned.clear();
        if (GetBuiltinResourceManager() != nullptr)
            DestroyBuiltinResourceManager();
        TextRendering::Font::CleanupClass();
        TextRendering::SetFontRebuildAnnouncer(m_PreviousAnnouncer);
        TextRendering::SetFontFrameQuery(m_PreviousFrameQuery);
        GetGraphicsCaps() = m_SavedCaps;
        m_Persistent.reset();
        DestroyFileSystem();
        CTFontSetFontFolder(nullptr);
    }

    // A Texture2D of the test's own that the font's atlas goes into.
    Texture2D* MakeTexture()
    {
        Texture2D* texture = Texture2D::CreateFromCode(4, kMemBaseObject);
        m_Owned.push_back(texture->GetInstanceID());
        return texture;
    }

    // A dynamic font of a DejaVu file at a size, loaded as a stored font is (after-load mode 3).
    TextRendering::Font* MakeDynamicFont(const char* file, int32_t size, int32_t instanceID = 0, std::vector<std::string> names = {"Arial"})
    {
        Texture2D* atlas = Texture2D::CreateFromCode(4, kMemBaseObject);
        TextRendering::Font* font = ProduceDejaVuFont(file, file, size, instanceID, atlas->GetInstanceID(), names);
        // The atlas goes before its font when the world is torn down.
        m_Owned.push_back(font->GetInstanceID());
        m_Owned.push_back(atlas->GetInstanceID());
        return font;
    }

    // The built-in "Arial.ttf": DejaVu Sans at 16 under the resource manager's instance id.
    TextRendering::Font* RegisterBuiltinFont()
    {
        TextRendering::Font* font = MakeDynamicFont("DejaVuSans.ttf", 16, MakeBuiltinResourcesForFont(), {"Arial"});
        TextRendering::ForgetBuiltinFont();
        return font;
    }

    void Own(int32_t instanceID) { m_Owned.push_back(instanceID); }

    static void CountAnnouncement(TextRendering::Font&) { ++s_Announcements; }
    bool IsIndexed() const { return m_Classes.IsIndexed(); }
    static inline int s_Announcements = 0;

    RegisteredClassesScope m_Classes;
    std::unique_ptr<PathNamePersistentManager> m_Persistent;
    GraphicsCaps m_SavedCaps;
    TextRendering::FontFrameQuery m_PreviousFrameQuery = nullptr;
    TextRendering::FontRebuildAnnouncer m_PreviousAnnouncer = nullptr;
    std::vector<int32_t> m_Owned;
    ScriptingTestHarness::LogEntryCapture m_Log;
};

class TextFixture : public ::testing::Test, public TextWorld
{
protected:
    void SetUp() override
    {
        if (!FontsInstalled())
            GTEST_SKIP() << "the DejaVu fonts are not installed";
        ASSERT_TRUE(IsIndexed());
        SetUpWorld();
    }
    void TearDown() override { TearDownWorld(); }
};
} // namespace TextTest
