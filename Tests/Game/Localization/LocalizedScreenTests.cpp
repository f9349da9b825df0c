// A localised screen end to end in the harness: a screen whose controller is a ScreenPanel<T>
// subclass, with a LocalizeOnStart over a label that holds a marked key, a FittedLabel and an
// aspect font size, on a 1536 × 2048 screen with the fixture table in Arabic and the measuring
// text generator (width = characters × size × 0.5, height = size × 1.2). The label shows the
// table row shaped by hand, at the size the fit found.
#include <string>

#include "Game/Localization/LocalizeOnStart.h"
#include "Game/UI/AspectFontSize.h"
#include "Game/UI/FittedLabel.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Tests/Game/App/FlowTestSupport.h"
#include "Tests/Game/Localization/LocalizationTestSupport.h"
#include "Tests/Support/FakeTextGenerator.h"
#include "Tests/Support/Managed/GameFixture/ScreenFixture.h"

namespace
{
using GameFixture::GuideScreen;
using LocalizationTestSupport::TextResources;
using OndrelEngine::UI::TextGraphic;

class LocalizedScreenTest : public FlowTestSupport::FlowTest
{
protected:
    void TearDown() override
    {
        Brelloq::TextTableLoader::StaticsStorage().cache = mr::New<Brelloq::TextTableLoader::TextCache>();
        Brelloq::LocalizationManager::ResetStatics();
        Brelloq::Singleton<GuideScreen>::StaticsStorage().instance = nullptr;
        FlowTest::TearDown();
    }
};

TEST_F(LocalizedScreenTest, AnArabicScreenShowsItsShapedTextAtTheFittedSize)
{
    TextResources resources;
    FakeTextGenerator::Natives natives;
    UtilTestSupport::FakeScreen screenSize(1536, 2048);
    GameTestSupport::UseLanguage("ar");
    Brelloq::LocalizationManager::CreateTable(u"Texts"_ms);

    // Screen (UiScreenManager, GuideScreen, LocalizeOnStart) / Title (text, fitted label, aspect
    // font size 20 to 40).
    GameObject& screenObject = harness.NewGameObject("Welcome", false);
    mr::Ref<Brelloq::UiScreenManager> screen = Add<Brelloq::UiScreenManager>(screenObject);
    mr::Ref<GuideScreen> controller = Add<GuideScreen>(screenObject);
    Add<Brelloq::LocalizeOnStart>(screenObject);
    GameObject& titleObject = harness.NewGameObject("Title", false);
    mr::Ref<OndrelEngine::GameObject> title = GameTestSupport::Wrap<OndrelEngine::GameObject>(titleObject);
    title->get_transform()->SetParent(GameTestSupport::Wrap<OndrelEngine::GameObject>(screenObject)->get_transform(), false);
    auto rect = mr::As<OndrelEngine::RectTransform>(mr::Ref<mr::Object>(title->AddComponent(mr::TypeOf<OndrelEngine::RectTransform>())));
    rect->set_sizeDelta(OndrelEngine::Vector2(200.0f, 100.0f));
    auto label = mr::Ref<TextGraphic>::FromObject(static_cast<mr::Object*>(harness.AddScript<TextGraphic>(titleObject, false)->GetInstance()));
    label->fontSettings->font = natives.LiveFont(harness);
    label->set_Text(u" {screen.title} "_ms);
    Add<Brelloq::FittedLabel>(titleObject);
    mr::Ref<Brelloq::AspectFontSize> aspect = Add<Brelloq::AspectFontSize>(titleObject);
    aspect->sizeRange = Brelloq::FloatRange(20.0f, 40.0f);
    titleObject.Activate();
    Add<Brelloq::ScreenRoot>(harness.NewGameObject("ScreenRoot"));
    screenObject.Activate();
    // The aspect adapter applied when it woke: 20 + 20 × 0.4285714 = 28.57, rounded.
    EXPECT_EQ(aspect->Target.ObjectStart(), label.ObjectStart());
    EXPECT_EQ(label->get_FontSize(), 29);
    screen->Initialize();
    GroupFor(screen);
    harness.Step(1.0f / 60.0f);

    // "السلام عليكم" shaped by hand: initial lam, medial seen, the final lam-alef ligature (its
    // alef cell gone), meem alone after the alef, then the second word, in visual order.
    const std::u16string shaped = u"\uFEE2\uFEDC\uFEF4\uFEE0\uFECB \u0645\uFEFC\uFEB4\uFEDF\u0627";
    EXPECT_EQ(label->get_Text().View(), std::u16string_view(shaped));
    // The fit over 11 characters in 200 × 100: 36 × 11 × 0.5 = 198 fits, 37 does not.
    EXPECT_EQ(label->get_FontSize(), 36);
    EXPECT_EQ(static_cast<int32_t>(label->get_Alignment()), 4);
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
    EXPECT_EQ(CountLogOfType(LogType_Warning), 1); // the fixture's short line

    GuideScreen::Open();
    EXPECT_TRUE(GuideScreen::IsCurrent());
    GuideScreen::Close();
    EXPECT_FALSE(GuideScreen::IsCurrent());
    (void)controller;
}
} // namespace
