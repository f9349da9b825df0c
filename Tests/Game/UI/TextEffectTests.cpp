// The letter spacing effect on a built vertex list (six vertices per character at x = 0) beside a
// 20-point text, and the clipboard bridge's round trip through the two native functions.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Game/Localization/LocalizationManager.h"
#include "Game/Platform/ClipboardBridge.h"
#include "Game/UI/LetterSpacingEffect.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Platform/UIKit/UIPasteboard.h"
#include "PlatformDependent/iPhonePlayer/Clipboard.h"
#include "Tests/Game/GameTestSupport.h"

namespace
{
using Brelloq::LetterSpacingEffect;
using OndrelEngine::TextAnchor;

// The text graphic and the effect sit on the same object, and the tests only ever change the text
// through the graphic, so the expected offsets also prove that the effect reads its neighbour.
class LetterSpacingTest : public GameTestSupport::GameTest
{
protected:
    mr::Ref<OndrelEngine::UI::TextGraphic> text;
    mr::Ref<LetterSpacingEffect> effect;

    void SetUp() override
    {
        GameTest::SetUp();
        ::GameObject& native = harness.NewGameObject("Label");
        text = mr::Ref<OndrelEngine::UI::TextGraphic>::FromObject(static_cast<mr::Object*>(harness.AddScript<OndrelEngine::UI::TextGraphic>(native)->GetInstance()));
        effect = mr::Ref<LetterSpacingEffect>::FromObject(static_cast<mr::Object*>(harness.AddScript<LetterSpacingEffect>(native)->GetInstance()));
        // The offsets expected below hold for this size: with a spacing of 10, one step between
        // characters is 2 units.
        text->set_FontSize(20);
    }

    // Every vertex starts at x = 0, so whatever x a vertex has after the effect ran is the offset
    // it was given.
    static mr::Ref<LetterSpacingEffect::VertexList> Vertices(int characters)
    {
        mr::Ref<LetterSpacingEffect::VertexList> list = mr::New<LetterSpacingEffect::VertexList>();
        for (int i = 0; i < 6 * characters; ++i)
            list->Add(OndrelEngine::UIVertex{});
        return list;
    }
    // Each character's offset (its first vertex), after checking its six vertices agree.
    static std::vector<float> Offsets(mr::Ref<LetterSpacingEffect::VertexList> list)
    {
        std::vector<float> offsets;
        // The division drops an incomplete last group, and an empty list gives an empty result.
        for (int32_t c = 0; c < list->get_Count() / 6; ++c)
        {
            const float x = list->get_Item(6 * c).position.x;
            for (int k = 1; k < 6; ++k)
                EXPECT_EQ(list->get_Item(6 * c + k).position.x, x) << c;
            offsets.push_back(x);
        }
        return offsets;
    }
    // Calls the effect directly on a fresh list, so no canvas rebuild is involved. The character
    // count is separate from the content, which lets a row pass fewer vertices than its text
    // needs.
    std::vector<float> Run(const char* content, TextAnchor alignment, float spacing, int characters)
    {
        text->set_Text(mr::String::FromUtf8(content));
        text->set_Alignment(alignment);
        effect->set_Spacing(spacing);
        mr::Ref<LetterSpacingEffect::VertexList> list = Vertices(characters);
        effect->ModifyVertices(list);
        return Offsets(list);
    }
};

TEST_F(LetterSpacingTest, OffsetsByAlignmentLinesAndShortLists)
{
    struct Row
    {
        const char* name;
        const char* text;
        TextAnchor alignment;
        int characters;
        std::vector<float> offsets;
    };
    // Three characters span two steps, 4 units. Left alignment starts at 0, centre moves
    // everything back by half of that (-2, 0, 2) and right by all of it (-4, -2, 0). In the
    // two-line row the line feed has six vertices of its own at index 3, which stay at 0, and d at
    // index 4 begins again from 0.
    const Row rows[] = {
        {"left", "abc", TextAnchor::UpperLeft, 3, {0, 2, 4}},
        {"centre", "abc", TextAnchor::MiddleCenter, 3, {-2, 0, 2}},
        {"right", "abc", TextAnchor::LowerRight, 3, {-4, -2, 0}},
        {"the second line starts after the line feed's glyph", "abc\nde", TextAnchor::UpperLeft, 6, {0, 2, 4, 0, 0, 2}},
        {"too few vertices stop early, earlier moves kept", "abc", TextAnchor::UpperLeft, 2, {0, 2}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Run(row.text, row.alignment, 10.0f, row.characters), row.offsets) << row.name;
    // Running out of vertices is not reported either: the short row must log nothing.
    EXPECT_EQ(CountLogOfType(LogType_Error) + CountLogOfType(LogType_Warning), 0);
}

TEST_F(LetterSpacingTest, RightToLeftAndNonFiniteSpacingLeaveTheVerticesAsBuilt)
{
    Brelloq::LocalizationManager::set_IsRightToLeft(true);
    EXPECT_EQ(Run("abc", TextAnchor::UpperLeft, 10.0f, 3), (std::vector<float>{0, 0, 0}));
    // Run set the spacing to 10 just before, yet it reads as 0 while right-to-left is on.
    EXPECT_EQ(effect->get_Spacing(), 0.0f);
    // Must be switched back before the loop, since right-to-left alone already gives zeros and
    // would hide what the non-finite values do.
    Brelloq::LocalizationManager::set_IsRightToLeft(false);

    // Both values go to the same component, so the second one must add no further warning.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(Run("abc", TextAnchor::UpperLeft, bad, 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(CountLogOfType(LogType_Warning), 1) << "one warning per component";
}

// The general pasteboard is shared by the whole process, so it is cleared on both sides of each
// test to keep one test's text out of the next.
class ClipboardTest : public GameTestSupport::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        UIPasteboard::GeneralPasteboard()->Clear();
    }
    void TearDown() override
    {
        UIPasteboard::GeneralPasteboard()->Clear();
        GameTest::TearDown();
    }
};

TEST_F(ClipboardTest, TextsSurviveTheRoundTripAndEmptyWritesAreRefused)
{
    EXPECT_FALSE(Brelloq::ClipboardBridge::GetText()) << "an empty pasteboard gives null";
    // The accented letter takes two bytes in UTF-8 and the emoji four, while in UTF-16 the emoji
    // is a surrogate pair. The eight units here become eleven bytes, so both conversions are
    // exercised.
    const std::u16string hello = u"héllo 😀";
    mr::String text = mr::String::FromUtf16(hello.data(), hello.size());
    Brelloq::ClipboardBridge::SetText(text);
    EXPECT_EQ(UIPasteboard::GeneralPasteboard()->String().value_or(""), "h\xC3\xA9llo \xF0\x9F\x98\x80");
    EXPECT_EQ(Brelloq::ClipboardBridge::GetText().View(), text.View());

    // A null string and an empty one are each refused with one error, hence the count of 2.
    for (mr::String empty : {mr::String(), mr::String::Empty()})
        Brelloq::ClipboardBridge::SetText(empty);
    EXPECT_EQ(CountLogOfType(LogType_Error), 2);
    EXPECT_EQ(Brelloq::ClipboardBridge::GetText().View(), text.View()) << "the old text stays";

    // The lambda captures nothing, so its results go into statics, and the counter is reset by
    // hand because statics outlive a repeated run.
    static int calls;
    static std::string seen;
    calls = 0;
    Brelloq::ClipboardBridge::GetText(mr::New<Brelloq::ClipboardBridge::TextCallback>(mr::FromLambda([](mr::String got) {
        ++calls;
        seen = got.ToUtf8();
    })));
    EXPECT_EQ(calls, 1) << "called once, before GetText returns";
    EXPECT_EQ(seen, "h\xC3\xA9llo \xF0\x9F\x98\x80");
}

TEST_F(ClipboardTest, TheNativesCopyAndBadBytesBecomeReplacementCharacters)
{
    char* none = OndrelGetClipboardText();
    EXPECT_EQ(none, nullptr);
    std::string source = "abc";
    OndrelSetClipboardText(source.c_str());
    source[0] = 'x';
    // The caller owns the returned buffer and releases it with free.
    char* copy = OndrelGetClipboardText();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "abc") << "the write copied its argument";
    std::free(copy);

    // The explicit length keeps the NUL inside the string. C3 opens a two-byte sequence, but the
    // bracket is no continuation byte, so only C3 is replaced and the bracket survives.
    UIPasteboard::GeneralPasteboard()->SetString(std::string("ok\xC3(\0after", 9));
    EXPECT_EQ(Brelloq::ClipboardBridge::GetText().View(), std::u16string_view(u"ok\uFFFD(")) << "replaced, and cut at the NUL";
}
} // namespace
