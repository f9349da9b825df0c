// The analytics JSON codec: the tokens, decoding (failure positions and snippets, duplicates,
// numbers, escapes, nesting to the limit and far beyond it, lenient missing values) and encoding
// (escapes for every character outside printable ASCII, unwritable values).
#include <string>

#include "Game/Analytics/JsonCodec.h"
#include "Tests/Game/GameTestSupport.h"

namespace
{
using namespace Brelloq;

// Feeds JSON text to the static decoder and managed values to the encoder, and compares the
// results with tables. A decode is judged by its return value and by the class-wide error index,
// snippet and success flag. Those belong to the latest decode, so they have to be read before the
// next one. A null value inside a list is not a failure, which is why the flag is checked as well
// as the result.
class JsonCodecTest : public GameTestSupport::GameTest
{
protected:
    static mr::Ref<mr::Object> Decode(const std::u16string& text) { return JsonCodec::Decode(mr::String::FromUtf16(text.data(), text.size())); }
    static float FloatOf(mr::Ref<mr::Object> value) { return mr::Unbox<float>(value); }
    static std::string Snippet() { return JsonCodec::GetLastErrorSnippet().ToUtf8(); }
};

// Leading spaces are skipped before the token is chosen, and a word counts only when it is
// complete: "null" gives 11 but "nul" gives 0. The same 0 stands for the end of the text and for a
// character that starts no token.
TEST_F(JsonCodecTest, TokensAtTheLookAhead)
{
    const struct
    {
        const char16_t* text;
        int32_t token;
    } rows[] = {{u"", 0}, {u"  ", 0}, {u" {", 1}, {u"}", 2}, {u"[", 3}, {u"]", 4}, {u":", 5}, {u",", 6}, {u"\"a\"", 7}, {u"-1", 8},
        {u"7", 8}, {u"true", 9}, {u"false", 10}, {u"null", 11}, {u"nul", 0}, {u"fals", 0}, {u"x", 0}, {u"+1", 0}};
    for (const auto& row : rows)
        EXPECT_EQ(JsonCodec::PeekToken(row.text, 0), row.token) << mr::String::FromUtf16(row.text, std::char_traits<char16_t>::length(row.text)).ToUtf8();
}

TEST_F(JsonCodecTest, FailuresKeepWhereTheyStoppedAndTheTextAroundIt)
{
    // The snippet runs from five characters before the index to fifteen after it, cut at the ends
    // of the text. In the third row the x is at 19 of 21 characters, so the snippet covers 14 to
    // 20; in the fourth, index 1 gives 0 to 16.
    const struct
    {
        const char16_t* text;
        int32_t index;
        const char* snippet;
    } rows[] = {
        {u"", 0, ""},
        {u"x", 0, "x"},
        {u"[1,2,3,4,5,6,7,8,9,x]", 19, ",8,9,x]"},
        {u"[x23456789012345678901234567890", 1, "[x234567890123456"},
        {u"[1,2", 4, "[1,2"},
        // A failed top-level object, array or string fails at the index it reached.
        {u"{\"a\":1,\"b\" 2}", 11, ",\"b\" 2}"},
        {u"\"open", 5, "\"open"},
        {u"{\"a\" : tru}", 6, "\"a\" : tru}"},
    };
    for (const auto& row : rows)
    {
        const std::u16string text = row.text;
        SCOPED_TRACE(mr::String::FromUtf16(text.data(), text.size()).ToUtf8());
        EXPECT_FALSE(Decode(text));
        EXPECT_FALSE(JsonCodec::LastDecodeSuccessful());
        EXPECT_EQ(JsonCodec::GetLastErrorIndex(), row.index);
        EXPECT_EQ(Snippet(), row.snippet);
    }
    EXPECT_FALSE(JsonCodec::Decode(mr::String()));
    // A good decode must clear what the failed ones left: the index goes back to -1 and the
    // snippet to empty.
    ASSERT_TRUE(Decode(u"{}"));
    EXPECT_EQ(JsonCodec::GetLastErrorIndex(), -1);
    EXPECT_EQ(Snippet(), "");
}

TEST_F(JsonCodecTest, ValuesNumbersEscapesAndDuplicates)
{
    // The space before the object and the word after it are both ignored, as decoding ends with
    // the first complete value.
    mr::Ref<JsonCodec::Object> object = mr::As<JsonCodec::Object>(
        Decode(u" {\"a\":1,\"a\":2, \"t\":true,\"f\":false,\"n\":null,\"s\":\"q\\\"\\\\\\/\\b\\f\\n\\r\\t\\x.\",\"u\":\"\\u00e9!\"} trailing"));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->get_Count(), 6) << "a duplicate name keeps one entry";
    EXPECT_EQ(FloatOf(object->get_Item(u"a"_ms)), 2.0f) << "the last value of a duplicate name";
    EXPECT_TRUE(mr::Unbox<bool>(object->get_Item(u"t"_ms)));
    EXPECT_FALSE(mr::Unbox<bool>(object->get_Item(u"f"_ms)));
    // Asked separately because the value read for this name is null, which alone does not show
    // that the name was stored.
    EXPECT_TRUE(object->ContainsKey(u"n"_ms));
    EXPECT_FALSE(object->get_Item(u"n"_ms));
    EXPECT_EQ(object->get_Item(u"s"_ms)->ToString().ToUtf8(), "q\"\\/\b\f\n\r\t.") << "an unknown escape is dropped";
    EXPECT_EQ(object->get_Item(u"u"_ms)->ToString().ToUtf8(), "[U+00e9]!") << "a \\u escape keeps its four characters";

    // The values can be compared exactly: 12345678 is below 2^24, so a float holds it without
    // rounding, and 1e-60 is too small for a float and becomes 0. "3 4" ends at the space and the
    // rest is ignored.
    const struct
    {
        const char16_t* text;
        float value;
    } numbers[] = {{u"1e3", 1000.0f}, {u"12345678", 12345678.0f}, {u"-0.5", -0.5f}, {u"2.5E-1", 0.25f}, {u"1e-60", 0.0f}, {u"3 4", 3.0f}};
    for (const auto& row : numbers)
    {
        mr::Ref<mr::Object> value = Decode(row.text);
        ASSERT_TRUE(value) << mr::String::FromUtf16(row.text, std::char_traits<char16_t>::length(row.text)).ToUtf8();
        EXPECT_EQ(FloatOf(value), row.value);
    }
    // A comma ends a number; a span that does not parse, or overflows a float, is a missing value.
    mr::Ref<JsonCodec::Array> list = mr::As<JsonCodec::Array>(Decode(u"[1,2]"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->get_Count(), 2);
    EXPECT_EQ(FloatOf(list->get_Item(0)), 1.0f);
    EXPECT_EQ(FloatOf(list->get_Item(1)), 2.0f);
    // A minus sign does not end a number, so "1-2" is one span and fails as a whole, and 1e39 is
    // above the largest float, about 3.4e38. Each bad item keeps its place as null, so 3 is still
    // at index 3.
    list = mr::As<JsonCodec::Array>(Decode(u"[1-2, 1e39, -, 3]"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->get_Count(), 4);
    EXPECT_FALSE(list->get_Item(0));
    EXPECT_FALSE(list->get_Item(1));
    EXPECT_FALSE(list->get_Item(2));
    EXPECT_EQ(FloatOf(list->get_Item(3)), 3.0f);
    EXPECT_TRUE(JsonCodec::LastDecodeSuccessful());
}

TEST_F(JsonCodecTest, NestingStopsAtTheLimitWithoutRecursingFurther)
{
    const auto nested = [](int depth) { return std::u16string(static_cast<size_t>(depth), u'[') + std::u16string(static_cast<size_t>(depth), u']'); };
    EXPECT_TRUE(Decode(nested(JsonCodec::kMaxDepth)));
    EXPECT_FALSE(Decode(nested(JsonCodec::kMaxDepth + 1)));
    // The bracket that goes too deep is at index kMaxDepth, counting from 0, and the reported
    // index is the one after it.
    EXPECT_EQ(JsonCodec::GetLastErrorIndex(), JsonCodec::kMaxDepth + 1);
    std::u16string deep;
    // The 10,000 objects are never closed, but the decoder gives up at the limit and so never gets
    // to the missing braces.
    for (int i = 0; i < 10000; ++i)
        deep += u"{\"a\":";
    EXPECT_FALSE(Decode(deep));
    EXPECT_FALSE(JsonCodec::LastDecodeSuccessful());
    // Each level is five characters long, so the brace of level kMaxDepth + 1 sits at 5 *
    // kMaxDepth.
    EXPECT_EQ(JsonCodec::GetLastErrorIndex(), 5 * JsonCodec::kMaxDepth + 1) << "just past the brace that went too deep";
}

TEST_F(JsonCodecTest, EncodingEscapesWhatIsNotPrintableAndRefusesOtherTypes)
{
    mr::Ref<JsonCodec::Object> object = mr::New<JsonCodec::Object>();
    const char16_t text[] = {u'q', u'"', u'\\', u'\n', u'\t', 1, 0xE9, 0xD83D, 0xDE00, 0xD800, u'~', 0};
    // A length of 11 leaves out the closing 0 of the array. The pair 0xD83D 0xDE00 and the lone
    // 0xD800 are escaped unit by unit, so an unpaired surrogate needs no special case.
    object->set_Item(u"t"_ms, mr::String::FromUtf16(text, 11));
    object->set_Item(u"f"_ms, mr::Box(1.5f));
    object->set_Item(u"b"_ms, mr::Box(true));
    object->set_Item(u"n"_ms, nullptr);
    mr::Ref<JsonCodec::Array> list = mr::New<JsonCodec::Array>();
    list->Add(mr::Box(u'c'));
    // An empty int array can be written as [] because there is no element to refuse; the same type
    // with one element is refused at the end of this test.
    list->Add(mr::Array<int32_t>::New(0));
    object->set_Item(u"l"_ms, list);
    mr::String encoded = JsonCodec::Encode(object);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded.ToUtf8(), "{\"t\":\"q\\\"\\\\\\n\\t\\u0001\\u00e9\\ud83d\\ude00\\ud800~\",\"f\":1.5,\"b\":true,\"n\":null,\"l\":[\"c\",[]]}");

    mr::Array<mr::String> strings = mr::Array<mr::String>::New(2);
    strings[0] = u"a"_ms;
    EXPECT_EQ(JsonCodec::Encode(strings).ToUtf8(), "[\"a\",null]");
    object->set_Item(u"i"_ms, mr::Box(int32_t(4)));
    // One value that cannot be written makes the whole result null, although the other entries are
    // the ones encoded successfully above.
    EXPECT_FALSE(JsonCodec::Encode(object)) << "an int cannot be written";
    EXPECT_FALSE(JsonCodec::Encode(mr::Array<int32_t>::New(1)));
}
} // namespace
