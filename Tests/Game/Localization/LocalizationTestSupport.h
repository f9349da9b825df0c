// What the localisation tests share: the fixture text table (Tests/Data/Game/texts.txt) served as
// a text asset by the resources under "Texts", the text graphics of a fixture hierarchy, and a
// tear-down that empties the loader's cache and the manager's table.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "Game/Localization/ArabicTextShaper.h"
#include "Game/Localization/LocalizationManager.h"
#include "Game/Localization/LocalizedTextTable.h"
#include "Game/Localization/TextTableLoader.h"
#include "Managed/OndrelEngine/CoreModule/TextAsset.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Mono/TextAsset.h"
#include "Tests/Game/GameTestSupport.h"
#include "Tests/Support/SourceDirectory.h"

namespace LocalizationTestSupport
{
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string FixtureText()
{
    return ReadFile(TestSupport::SourcePath("Tests/Data/Game/texts.txt"));
}

// Resources.Load answers the fixture table as the text asset "Texts" (and nothing else); the
// loads and unloads are counted.
class TextResources
{
public:
    static inline ::TextAsset* asset = nullptr;
    static inline int loads = 0;
    static inline int unloads = 0;

    explicit TextResources(const std::string& text = FixtureText())
    {
        loads = unloads = 0;
        asset = static_cast<::TextAsset*>(Object::Produce(&ClassType::TextAsset, &ClassType::TextAsset, 0, kMemBaseObject, kCreateObjectDefault));
        asset->SetScriptText(core::string(text.data(), text.size()));
    }
    ~TextResources()
    {
        DeleteObjectInternal(asset);
        asset = nullptr;
    }

private:
    using Fake = ScriptingTestHarness::FakeInternalCall;
    Fake load{"OndrelEngine.Resources::Load", +[](mr::String path, mr::Ref<System::Type>) -> mr::Ref<OndrelEngine::Object> {
        ++loads;
        if (path.ToUtf8() != "Texts")
            return nullptr;
        return GameTestSupport::Wrap<OndrelEngine::TextAsset>(*asset);
    }};
    Fake unload{"OndrelEngine.Resources::UnloadAsset", +[](mr::Ref<OndrelEngine::Object>) { ++unloads; }};
};

class LocalizationTest : public GameTestSupport::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ResetLocalization();
    }
    void TearDown() override
    {
        ResetLocalization();
        GameTest::TearDown();
    }

    static void ResetLocalization()
    {
        Brelloq::TextTableLoader::StaticsStorage().cache = mr::New<Brelloq::TextTableLoader::TextCache>();
        Brelloq::LocalizationManager::ResetStatics();
        Brelloq::ArabicTextShaper::StaticsStorage().showMarks = true;
        Brelloq::ArabicTextShaper::StaticsStorage().useArabicIndicDigits = false;
    }

    // The language the manager reports, without touching the preferences.
    static void UseLanguage(const char* code) { GameTestSupport::UseLanguage(code); }

    // A text graphic on a new game object (made inactive, so that the graphic never meets a
    // canvas) under parent.
    mr::Ref<OndrelEngine::UI::TextGraphic> MakeLabel(const char* name, mr::Ref<OndrelEngine::Transform> parent, const char* text)
    {
        ::GameObject& native = harness.NewGameObject(name, false);
        mr::Ref<OndrelEngine::GameObject> owner = GameTestSupport::Wrap<OndrelEngine::GameObject>(native);
        if (parent)
            owner->get_transform()->SetParent(parent, false);
        auto label = mr::Ref<OndrelEngine::UI::TextGraphic>::FromObject(
            static_cast<mr::Object*>(harness.AddScript<OndrelEngine::UI::TextGraphic>(native, false)->GetInstance()));
        if (text)
            label->set_Text(mr::String::FromUtf8(text));
        return label;
    }
};
} // namespace LocalizationTestSupport
