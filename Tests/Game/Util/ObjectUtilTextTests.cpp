// ObjectUtil's user-interface and text half: the canvas-group switch and the canvas-settings copy
// over recording canvas natives, the font fit as a table over a measuring native (preferred width
// = characters × size × 0.5, height = size × 1.2), the toggle binding, placeholders, markup and
// the number texts.
#include <map>
#include <string>
#include <vector>

#include "Game/Localization/LocalizationManager.h"
#include "Game/UI/FittedLabel.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/PlayerPrefs.h"
#include "Tests/Game/Util/UtilTestSupport.h"
#include "Tests/Support/FakeTextGenerator.h"
#include "Tests/Support/Managed/GameFixture/UtilFixture.h"

namespace
{
using Brelloq::ObjectUtil;
using GameTestSupport::Utf8;
using OndrelEngine::Color;
using OndrelEngine::Vector2;
using OndrelEngine::UI::CanvasScaleController;
using OndrelEngine::UI::TextGraphic;
using namespace UtilTestSupport;

class ObjectUtilTextTest : public GameTestSupport::GameTest
{
};

// Every canvas and canvas-group native call, in order, as "<name> <value>", and the values the
// getters answer.
struct RecordingCanvases
{
    // Static because the fakes below are captureless lambdas and cannot hold a reference to the
    // instance.
    static inline std::vector<std::string> calls;
    static inline std::map<mr::Object*, mr::Object*> scalers; // canvas -> its scale controller
    // The constructor does not reset this answer, so a test that changes it must put it back.
    static inline bool interactable = true;
    // std::to_string prints a double with six decimals, and flags and integers arrive converted to
    // double. True is therefore recorded as "1.000000" and 42.5 as "42.500000".
    static void Note(const char* what, double value) { calls.push_back(std::string(what) + " " + std::to_string(value)); }

    using Fake = ScriptingTestHarness::FakeInternalCall;
    Fake setInteractable{"OndrelEngine.CanvasGroup::set_interactable", +[](ScriptingObjectPtr, bool v) { Note("interactable", v); }};
    Fake getInteractable{"OndrelEngine.CanvasGroup::get_interactable", +[](ScriptingObjectPtr) { return interactable; }};
    Fake setBlocks{"OndrelEngine.CanvasGroup::set_blocksRaycasts", +[](ScriptingObjectPtr, bool v) { Note("blocksRaycasts", v); }};
    Fake setAlpha{"OndrelEngine.CanvasGroup::set_alpha", +[](ScriptingObjectPtr, float v) { Note("alpha", v); }};
    // The canvas getters answer fixed values whichever canvas asks, and the setters only record. A
    // copied value is thus seen in the call list, not by reading the target back.
    Fake getMode{"OndrelEngine.Canvas::get_renderMode", +[](ScriptingObjectPtr) { return int32_t(1); }};
    Fake setMode{"OndrelEngine.Canvas::set_renderMode", +[](ScriptingObjectPtr, int32_t v) { Note("renderMode", v); }};
    Fake getPixel{"OndrelEngine.Canvas::get_pixelPerfect", +[](ScriptingObjectPtr) { return true; }};
    Fake setPixel{"OndrelEngine.Canvas::set_pixelPerfect", +[](ScriptingObjectPtr, bool v) { Note("pixelPerfect", v); }};
    Fake getCamera{"OndrelEngine.Canvas::get_worldCamera", +[](ScriptingObjectPtr) -> ScriptingObjectPtr { return nullptr; }};
    // The camera argument is ignored and 0 is noted, so the record shows that the setter was
    // called but not with which camera.
    Fake setCamera{"OndrelEngine.Canvas::set_worldCamera", +[](ScriptingObjectPtr, ScriptingObjectPtr) { Note("worldCamera", 0); }};
    Fake getDistance{"OndrelEngine.Canvas::get_planeDistance", +[](ScriptingObjectPtr) { return 42.5f; }};
    Fake setDistance{"OndrelEngine.Canvas::set_planeDistance", +[](ScriptingObjectPtr, float v) { Note("planeDistance", v); }};
    Fake getLayer{"OndrelEngine.Canvas::get_sortingLayerID", +[](ScriptingObjectPtr) { return int32_t(7); }};
    Fake setLayer{"OndrelEngine.Canvas::set_sortingLayerID", +[](ScriptingObjectPtr, int32_t v) { Note("sortingLayerID", v); }};
    Fake getOrder{"OndrelEngine.Canvas::get_sortingOrder", +[](ScriptingObjectPtr) { return int32_t(-3); }};
    Fake setOrder{"OndrelEngine.Canvas::set_sortingOrder", +[](ScriptingObjectPtr, int32_t v) { Note("sortingOrder", v); }};
    // The native returns its result through an address, so the fake writes the reference into that
    // slot. It ignores the requested type and looks only at which component asks; an unlisted one
    // gets null, as if it had no scale controller.
    Fake component{"OndrelEngine.Component::GetComponentFastPath", +[](ScriptingObjectPtr self, ScriptingObjectPtr, mr::IntPtr slot) {
        auto found = scalers.find(static_cast<mr::Object*>(self));
        *reinterpret_cast<mr::Ref<mr::Object>*>(slot.m_Value) = mr::Ref<mr::Object>::FromObject(found != scalers.end() ? found->second : nullptr);
    }};

    RecordingCanvases()
    {
        calls.clear();
        scalers.clear();
    }
};

TEST_F(ObjectUtilTextTest, CanvasGroupStateSwitchesAllThreeSettings)
{
    RecordingCanvases natives;
    StandIns standIns;
    mr::Ref<OndrelEngine::CanvasGroup> group = standIns.Make<OndrelEngine::CanvasGroup>();
    // The order is part of the expectation: interactable first, then blocksRaycasts, then alpha.
    ObjectUtil::SetCanvasGroupState(group, false);
    EXPECT_EQ(RecordingCanvases::calls, (std::vector<std::string>{"interactable 0.000000", "blocksRaycasts 0.000000", "alpha 0.000000"}));
    RecordingCanvases::calls.clear();
    // The toggle takes the current state from interactable, so an answer of false must switch all
    // three settings on.
    RecordingCanvases::interactable = false;
    ObjectUtil::ToggleCanvasGroup(group);
    EXPECT_EQ(RecordingCanvases::calls, (std::vector<std::string>{"interactable 1.000000", "blocksRaycasts 1.000000", "alpha 1.000000"}));
    // Restored by hand because the flag is static and would otherwise carry over into later tests.
    RecordingCanvases::interactable = true;
}

TEST_F(ObjectUtilTextTest, CanvasSettingsCopyTheSixCanvasValuesThenTheScaler)
{
    RecordingCanvases natives;
    StandIns standIns;
    mr::Ref<OndrelEngine::Canvas> target = standIns.Make<OndrelEngine::Canvas>();
    mr::Ref<OndrelEngine::Canvas> source = standIns.Make<OndrelEngine::Canvas>();
    // The expected calls in the order the copy must make them, with the values the source's
    // getters answer.
    const std::vector<std::string> six{"renderMode 1.000000", "pixelPerfect 1.000000", "worldCamera 0.000000", "planeDistance 42.500000",
        "sortingLayerID 7.000000", "sortingOrder -3.000000"};

    // Without scale controllers: the six, then one error.
    ObjectUtil::CopyCanvasSettings(target, source);
    EXPECT_EQ(RecordingCanvases::calls, six);
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);

    mr::Ref<CanvasScaleController> from = standIns.Make<CanvasScaleController>();
    mr::Ref<CanvasScaleController> to = standIns.Make<CanvasScaleController>();
    // The source's settings are chosen so that the copy can be seen on the target, whose scale
    // mode is still FixedPixelSize while its controller is unregistered.
    from->set_scaleMode(OndrelEngine::UI::CanvasScaleMode::FollowScreenSize);
    from->set_referenceResolution(Vector2(1024, 0));
    from->set_matchMode(OndrelEngine::UI::ScreenMatchMode::UseLargerRatio);
    from->set_widthHeightBlend(0.25f);
    from->set_referencePixelsPerUnit(64.0f);
    // Only the source has a controller now. The six canvas values are still written, then the
    // second error is logged and the other controller stays untouched.
    RecordingCanvases::scalers[source.ObjectStart()] = from.ObjectStart();
    RecordingCanvases::calls.clear();
    ObjectUtil::CopyCanvasSettings(target, source); // one controller only
    EXPECT_EQ(RecordingCanvases::calls, six);
    EXPECT_EQ(CountLogOfType(LogType_Error), 2);
    EXPECT_EQ(to->get_scaleMode(), OndrelEngine::UI::CanvasScaleMode::FixedPixelSize);

    // With both controllers present the settings are carried over and the error count stays at 2.
    RecordingCanvases::scalers[target.ObjectStart()] = to.ObjectStart();
    ObjectUtil::CopyCanvasSettings(target, source);
    EXPECT_EQ(CountLogOfType(LogType_Error), 2);
    EXPECT_EQ(to->get_scaleMode(), OndrelEngine::UI::CanvasScaleMode::FollowScreenSize);
    EXPECT_EQ(to->get_referenceResolution().x, 1024.0f);
    EXPECT_EQ(to->get_referenceResolution().y, 0.00001f); // never zero
    EXPECT_EQ(to->get_matchMode(), OndrelEngine::UI::ScreenMatchMode::UseLargerRatio);
    EXPECT_EQ(to->get_widthHeightBlend(), 0.25f);
    EXPECT_EQ(to->get_referencePixelsPerUnit(), 64.0f);
}

// The scripted generator measures: width = characters × size × 0.5, height = size × 1.2.
using MeasuringText = FakeTextGenerator::Natives;

// One row of the fit table: the starting size, the rectangle, the factor applied to the fitted
// size, and the final size and log counts to expect. Active state and language have defaults, so
// only the rows about them need to spell them out.
struct FitCase
{
    const char* name;
    const char* text;
    int32_t start;
    float width, height;
    float scale;
    int32_t expected;
    int errors, infos;
    bool active = true;
    const char* language = "en";
};

TEST_F(ObjectUtilTextTest, FontFitTable)
{
    MeasuringText natives;
    const float nan = std::nanf("");
    // Eight characters are 4 × size wide: at 20 that is 80, at 13 it is 52 and at 12 it is 48, the
    // first to fit into 50. Scaled by 1.5, 12 gives 18. Four characters are 2 × size wide, so 25
    // admits 12 (24) but not 13 (26). At one point the text is still 1.2 high, so a height of 0.5
    // never fits and the starting size comes back.
    const FitCase cases[] = {
        {"fits exactly: grows, then steps back to the start", "abcd", 10, 20.0f, 12.0f, 1.0f, 10, 0, 0},
        {"room to grow: the largest fitting size", "abcd", 10, 25.0f, 20.0f, 1.0f, 12, 0, 0},
        {"overflows: shrinks to the first fitting size", "abcdefgh", 20, 50.0f, 100.0f, 1.0f, 12, 0, 0},
        {"too high: shrinks by height", "ab", 30, 100.0f, 12.0f, 1.0f, 10, 0, 0},
        {"the result is scaled and rounded", "abcdefgh", 20, 50.0f, 100.0f, 1.5f, 18, 0, 0},
        {"never fits: stops at one point, start restored", "abcdefgh", 20, 100.0f, 0.5f, 1.0f, 20, 1, 2},
        {"never fits in 150 steps", "abcdefgh", 400, 100.0f, 0.5f, 1.0f, 400, 1, 2},
        {"Chinese: unchanged", "abcdefgh", 20, 50.0f, 100.0f, 1.0f, 20, 0, 0, true, "zh-Hans"},
        {"inactive object: unchanged", "abcdefgh", 20, 50.0f, 100.0f, 1.0f, 20, 0, 0, false},
        {"a rectangle 0.01 wide: unchanged", "abcdefgh", 20, 0.01f, 100.0f, 1.0f, 20, 0, 0},
        {"a rectangle that is not a number: unchanged, logged", "abcdefgh", 20, nan, 100.0f, 1.0f, 20, 1, 0},
        {"a scale that is not a number: unchanged, logged", "abcdefgh", 20, 50.0f, 100.0f, nan, 20, 1, 0},
        {"a start size of 0: unchanged, logged", "abcdefgh", 0, 50.0f, 100.0f, 1.0f, 0, 1, 0},
    };
    for (const FitCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        // The log is cleared for each row, so the error and info counts belong to that row alone.
        harness.Log().Clear();
        Brelloq::LocalizationManager::set_CurrentLanguage(mr::String::FromUtf8(row.language));
        // Made inactive with the graphic disabled, so that the graphic never meets a canvas.
        ::GameObject& native = harness.NewGameObject("label", false);
        mr::Ref<OndrelEngine::GameObject> label =
            mr::Ref<OndrelEngine::GameObject>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(&native)));
        mr::Ref<OndrelEngine::RectTransform> rect =
            mr::As<OndrelEngine::RectTransform>(mr::Ref<mr::Object>(label->AddComponent(mr::TypeOf<OndrelEngine::RectTransform>())));
        // The size delta serves as the size of the rectangle that the text has to fit.
        rect->set_sizeDelta(Vector2(row.width, row.height));
        mr::Ref<TextGraphic> text = mr::Ref<TextGraphic>::FromObject(static_cast<mr::Object*>(harness.AddScript<TextGraphic>(native, false)->GetInstance()));
        text->fontSettings->font = natives.LiveFont(harness); // the field: the disabled graphic stays untracked
        label->SetActive(row.active);
        text->set_Text(mr::String::FromUtf8(row.text));
        text->set_FontSize(row.start);
        // The fit both returns the size and stores it in the text, so the two must agree, also in
        // the rows where the size is left or put back.
        EXPECT_EQ(ObjectUtil::FitTextToRect(text, row.scale), row.expected);
        EXPECT_EQ(text->get_FontSize(), row.expected);
        EXPECT_EQ(CountLogOfType(LogType_Error), row.errors);
        EXPECT_EQ(CountLogOfType(LogType_Log), row.infos);
    }
    // The rows above set the language, so the stored choice and the manager's static state are
    // both cleared for the tests that follow.
    OndrelEngine::PlayerPrefs::DeleteKey(u"language.chosen"_ms);
    Brelloq::LocalizationManager::ResetStatics();
}

TEST_F(ObjectUtilTextTest, RefreshReachesTheFittedLabelElseTheRelay)
{
    MeasuringText natives;
    // A label that overflows its rectangle at 20 points and fits at 12, on an inactive-made object
    // whose graphic stays disabled; its fitted label halves the fitted size.
    ::GameObject& labelObject = harness.NewGameObject("label", false);
    auto rect = mr::As<OndrelEngine::RectTransform>(
        mr::Ref<mr::Object>(GameTestSupport::Wrap<OndrelEngine::GameObject>(labelObject)->AddComponent(mr::TypeOf<OndrelEngine::RectTransform>())));
    rect->set_sizeDelta(Vector2(50.0f, 100.0f));
    auto text = mr::Ref<TextGraphic>::FromObject(static_cast<mr::Object*>(harness.AddScript<TextGraphic>(labelObject, false)->GetInstance()));
    text->fontSettings->font = natives.LiveFont(harness);
    auto fitted = mr::Ref<Brelloq::FittedLabel>::FromObject(static_cast<mr::Object*>(harness.AddScript<Brelloq::FittedLabel>(labelObject)->GetInstance()));
    // The factor is applied after the fit: 20 points shrink to 12, and half of that is the 6
    // expected below.
    fitted->scale = 0.5f;
    labelObject.Activate();
    text->set_Text(u"abcdefgh"_ms);
    text->set_FontSize(20);
    ::GameObject& relayObject = harness.NewGameObject("relay");
    harness.AddScript<GameFixture::RecordingRelay>(relayObject);
    // Events raised while the objects were set up are dropped, so the later list holds only what
    // the refresh calls cause.
    harness.TakeEvents();

    ObjectUtil::RefreshTextComponent(GameTestSupport::Wrap<OndrelEngine::GameObject>(labelObject));
    EXPECT_EQ(text->get_FontSize(), 6);
    ObjectUtil::RefreshTextComponent(GameTestSupport::Wrap<OndrelEngine::GameObject>(relayObject));
    // An object with neither a fitted label nor a relay is passed over silently, so the relay's
    // event remains the only one.
    ObjectUtil::RefreshTextComponent(MakeObject("plain")->get_gameObject());
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Relay.Refresh"}));
}

TEST_F(ObjectUtilTextTest, AToggleBindingCallsWithTheStateFirstThenOnEveryChange)
{
    mr::Ref<OndrelEngine::UI::CheckToggle> toggle = mr::New<OndrelEngine::UI::CheckToggle>();
    // The toggle is already on before the binding, so the first recorded value can only come from
    // the binding's own immediate call.
    toggle->SetChecked(true, false);
    std::vector<bool> seen;
    ObjectUtil::BindToggle(toggle, mr::New<System::Action<bool>>(mr::FromLambda([&seen](bool on) { seen.push_back(on); })));
    toggle->set_isChecked(false);
    // Setting the value it already has is not a change and must not call the action, so four
    // states in a row leave three entries.
    toggle->set_isChecked(false);
    toggle->set_isChecked(true);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
    // A null action must be accepted; the test passes here if the call returns without throwing.
    ObjectUtil::BindToggle(toggle, nullptr);
}

TEST_F(ObjectUtilTextTest, PlaceholdersAndMarkup)
{
    EXPECT_EQ(Utf8(ObjectUtil::Placeholder(2)), "[2]");
    // The brackets are part of the match, so [12] is left alone although it contains a 2, and
    // every [2] is replaced, not just the first.
    EXPECT_EQ(Utf8(ObjectUtil::ReplacePlaceholder(u"[1] [2] [12] [2]"_ms, 2, u"two"_ms)), "[1] two [12] two");
    auto builder = mr::New<System::Text::StringBuilder>(u"[2][22]"_ms);
    EXPECT_EQ(Utf8(ObjectUtil::ReplacePlaceholder(builder, 2, u"x"_ms)->ToString()), "x[22]");

    // An alpha of 0.5 is 127.5 out of 255, which rounds up to 128, or 80 in hexadecimal.
    const Color red(1.0f, 0.0f, 0.0f, 0.5f);
    EXPECT_EQ(Utf8(ObjectUtil::ColorToHex(red)), "FF000080");
    // The colour tag is innermost, then bold, then italic. The last two arguments are bold and
    // italic in that order, as the next line shows with only the second one set.
    EXPECT_EQ(Utf8(ObjectUtil::Decorate(u"t"_ms, red, true, true)), "<i><b><color=#FF000080>t</color></b></i>");
    EXPECT_EQ(Utf8(ObjectUtil::Decorate(u"t"_ms, false, true)), "<i>t</i>");
    EXPECT_EQ(Utf8(ObjectUtil::WrapInTag(u"t"_ms, u"size"_ms, u"12"_ms)), "<size=12>t</size>");

    // The number picks a bracketed word, counted from 1, and every bracketed word with the same
    // text is coloured and loses its brackets. The others keep theirs.
    EXPECT_EQ(Utf8(ObjectUtil::ColorBracketed(u"a [x] b [y] c [x]"_ms, 1, red)), "a <color=#FF000080>x</color> b [y] c <color=#FF000080>x</color>");
    EXPECT_EQ(Utf8(ObjectUtil::ColorBracketed(u"a [x] b [y]"_ms, 2, red)), "a [x] b <color=#FF000080>y</color>");
    // A closing bracket before the opening one, or an opening one never closed, makes no pair, so
    // the text comes back unchanged.
    EXPECT_EQ(Utf8(ObjectUtil::ColorBracketed(u"a ]x[ b"_ms, 1, red)), "a ]x[ b");
    EXPECT_EQ(Utf8(ObjectUtil::ColorBracketed(u"a [x b"_ms, 1, red)), "a [x b");

    // Occurrences are counted from 1, and a count of 0, an empty delimiter or too few matches
    // gives -1. Matches do not overlap: in "aaaa" the second "aa" is at 2, not 1, because the
    // search goes on behind the previous match.
    const struct
    {
        const char* text;
        const char* delimiter;
        int32_t n, expected;
    } nth[] = {{"a,b,c", ",", 1, 1}, {"a,b,c", ",", 2, 3}, {"a,b,c", ",", 3, -1}, {"a::b::c", "::", 2, 4}, {"aaaa", "aa", 2, 2},
        {"a,b", ",", 0, -1}, {"a,b", "", 1, -1}};
    for (const auto& row : nth)
        EXPECT_EQ(ObjectUtil::IndexOfNth(mr::String::FromUtf8(row.text), mr::String::FromUtf8(row.delimiter), row.n), row.expected)
            << row.text << " " << row.n;
}

TEST_F(ObjectUtilTextTest, NumberTexts)
{
    // Decimals appear only where they are needed, so -2.0 is written as "-2".
    EXPECT_EQ(Utf8(ObjectUtil::FormatPair(1.5f, -2.0f)), "(1.5, -2)");
    EXPECT_EQ(Utf8(ObjectUtil::FormatVector3(1.0f, 0.25f, 3.0f)), "(1, 0.25, 3)");
    EXPECT_EQ(ObjectUtil::DecimalToInt(System::Decimal::Parse(u"2.5"_ms)), 2);
    // The smallest 32-bit integer still converts, while 2147483648 is one more than the largest
    // and must throw instead of wrapping round.
    EXPECT_EQ(ObjectUtil::DecimalToInt(System::Decimal::Parse(u"-2147483648"_ms)), INT32_MIN);
    EXPECT_EQ(Thrown([] { ObjectUtil::DecimalToInt(System::Decimal::Parse(u"2147483648"_ms)); }), "OverflowException");
}
} // namespace
