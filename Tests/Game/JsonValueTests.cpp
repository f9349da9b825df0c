// The game's JSON value tree: the lenient reader's rules on a table of texts, the two print modes,
// the depth cap shared by the writer and the reader, numbers beyond the float range, and building.
#include <cmath>
#include <string>

#include "Game/Json/JsonValue.h"
#include "Tests/Game/GameTestSupport.h"

namespace
{
using Brelloq::JsonValue;
using Brelloq::JsonValueKind;

using GameTestSupport::Utf8;

std::string Keys(mr::Ref<JsonValue> value)
{
    std::string keys;
    if (!value->keys)
        return keys;
    for (int32_t i = 0; i < value->keys->get_Count(); ++i)
        keys += (i == 0 ? "" : ",") + Utf8(value->keys->get_Item(i));
    return keys;
}

// Containers along the first elements, the outermost counted.
int Depth(mr::Ref<JsonValue> value)
{
    int depth = 0;
    while (value && value->get_IsContainer())
    {
        ++depth;
        value = value->GetAt(0);
    }
    return depth;
}

class JsonValueTest : public GameTestSupport::GameTest
{
};

struct ReadCase
{
    const char* text;
    bool strict;
    JsonValueKind kind;
    const char* printed; // compact
    const char* keys;
};

TEST_F(JsonValueTest, ReaderTable)
{
    const ReadCase cases[] = {
        {R"({"k":"v,w","n":[1,{"x":2}]})", false, JsonValueKind::Object, R"({"k":"v,w","n":[1,{"x":2}]})", "k,n"},
        {R"("a\"b")", false, JsonValueKind::String, R"("a\"b")", ""},
        {"[1,2", false, JsonValueKind::Array, "[1]", ""},
        {" \tTRUE \n", false, JsonValueKind::Bool, "true", ""},
        {"False", false, JsonValueKind::Bool, "false", ""},
        {"Null", false, JsonValueKind::Null, "null", ""},
        {"Infinity", false, JsonValueKind::Number, "Infinity", ""},
        {"infinity", false, JsonValueKind::Null, "null", ""},
        {"-Infinity", false, JsonValueKind::Number, "-Infinity", ""},
        {"16777217", false, JsonValueKind::Number, "1.677722E+07", ""},
        {"1,000.5", false, JsonValueKind::Number, "1000.5", ""},
        {"abc", false, JsonValueKind::Null, "null", ""},
        {"\"", false, JsonValueKind::String, "\"\"", ""},
        {"", false, JsonValueKind::Null, "null", ""},
        {"[,]", false, JsonValueKind::Array, "[]", ""},
        {"[1,,2]", false, JsonValueKind::Array, "[1,2]", ""},
        {"[1,2]]", false, JsonValueKind::Array, "[1,2]", ""},
        {R"({"a" : 1 , "b":"x"} trailing)", false, JsonValueKind::Object, R"({"a":1,"b":"x"})", "a,b"},
        // An entry without a colon gives its whole piece as the value under its quoted name.
        {R"({"a":1,"b"})", false, JsonValueKind::Object, R"({"a":1,"b":"b"})", "a,b"},
        {"5", true, JsonValueKind::Null, "null", ""},
        {"true", true, JsonValueKind::Null, "null", ""},
        {"[5]", true, JsonValueKind::Array, "[5]", ""},
        {"{}", true, JsonValueKind::Object, "{}", ""},
    };
    for (const ReadCase& row : cases)
    {
        SCOPED_TRACE(std::string("text: ") + row.text + (row.strict ? " (strict)" : ""));
        mr::Ref<JsonValue> value = JsonValue::Create(mr::String::FromUtf8(row.text), JsonValue::kNoDepthLimit, false, row.strict);
        EXPECT_EQ(value->kind, row.kind);
        EXPECT_EQ(Utf8(value->Print(false)), row.printed);
        EXPECT_EQ(Keys(value), row.keys);
    }
    // Raw text is kept as written, backslash included; 16777217 is held as 16777216.
    EXPECT_EQ(Utf8(JsonValue::Create(uR"("a\"b")"_ms)->text), R"(a\"b)");
    EXPECT_EQ(JsonValue::Create(u"16777217"_ms)->number, 16777216.0f);
    EXPECT_TRUE(std::isnan(JsonValue::Create(u"NaN"_ms)->number));
    EXPECT_EQ(CountLogOfType(LogType_Warning), 0);
}

TEST_F(JsonValueTest, NumbersBeyondTheFloatRangeReadAsNullWithOneWarning)
{
    mr::Ref<JsonValue> single = JsonValue::Create(u"1e39"_ms);
    EXPECT_EQ(single->kind, JsonValueKind::Null);
    EXPECT_EQ(CountLog("beyond the single-precision range"), 1);

    // One warning per read, however many numbers overflow; the rest of the tree stays.
    harness.Log().Clear();
    mr::Ref<JsonValue> list = JsonValue::Create(u"[1, -3.5e38, 2, 9e99]"_ms);
    EXPECT_EQ(Utf8(list->Print(false)), "[1,null,2,null]");
    EXPECT_EQ(CountLog("beyond the single-precision range"), 1);
}

TEST_F(JsonValueTest, PrintModes)
{
    for (const char* text : {"{}", "[]"})
    {
        mr::Ref<JsonValue> value = JsonValue::Create(mr::String::FromUtf8(text));
        EXPECT_EQ(Utf8(value->Print(false)), text);
        EXPECT_EQ(Utf8(value->Print(true)), text);
    }
    mr::Ref<JsonValue> value = JsonValue::Create(uR"({"a":1,"b":[1,2],"c":"x"})"_ms);
    EXPECT_EQ(Utf8(value->Print(true)), "{\n  \"a\":1,\n  \"b\":[\n    1,\n    2\n  ],\n  \"c\":\"x\"\n}");
    EXPECT_EQ(Utf8(value->ToString()), R"({"a":1,"b":[1,2],"c":"x"})");

    const std::pair<float, const char*> numbers[] = {{0.5f, "0.5"}, {100.0f, "100"}, {12345678.0f, "1.234568E+07"}, {0.00001f, "1E-05"},
        {-2.25f, "-2.25"}};
    for (const auto& [number, text] : numbers)
        EXPECT_EQ(Utf8(JsonValue::Create(number)->Print(false)), text);
}

TEST_F(JsonValueTest, DepthIsCappedAtOneHundredAndOneLevels)
{
    // Printing 102 levels leaves out the innermost value; the text reads back as 101 levels.
    mr::Ref<JsonValue> root = JsonValue::Create(JsonValueKind::Array);
    mr::Ref<JsonValue> inner = root;
    for (int level = 1; level < 102; ++level)
    {
        mr::Ref<JsonValue> child = JsonValue::Create(JsonValueKind::Array);
        inner->Add(child);
        inner = child;
    }
    ASSERT_EQ(Depth(root), 102);
    const std::string printed = Utf8(root->Print(false));
    EXPECT_EQ(printed, std::string(101, '[') + std::string(101, ']'));
    EXPECT_EQ(Depth(JsonValue::Create(mr::String::FromUtf8(printed.c_str()))), 101);
    EXPECT_EQ(CountLogOfType(LogType_Warning), 0);

    // Deeper input: the containers past the cap read as Null, with one warning per read; very deep
    // input neither recurses without bound nor hangs.
    for (int depth : {102, 200000})
    {
        harness.Log().Clear();
        const std::string text = std::string(depth, '[') + "7" + std::string(depth, ']');
        mr::Ref<JsonValue> read = JsonValue::Create(mr::String::FromUtf8(text.c_str()));
        EXPECT_EQ(Depth(read), 101) << depth;
        mr::Ref<JsonValue> innermost = read;
        for (int level = 0; level < 100; ++level)
            innermost = innermost->GetAt(0);
        ASSERT_TRUE(innermost);
        EXPECT_EQ(innermost->values->get_Count(), 1);
        EXPECT_EQ(innermost->GetAt(0)->kind, JsonValueKind::Null);
        EXPECT_EQ(CountLog("nested deeper than 101 levels"), 1) << depth;
    }
}

TEST_F(JsonValueTest, Building)
{
    // AddField on an Array keys the elements by their indices; an absent value adds nothing.
    mr::Ref<JsonValue> value = JsonValue::Create(u"[1,2]"_ms);
    value->AddField(u"x"_ms, JsonValue::Create(true));
    value->AddField(u"y"_ms, mr::Ref<JsonValue>());
    value->Add(mr::Ref<JsonValue>());
    EXPECT_EQ(value->kind, JsonValueKind::Object);
    EXPECT_EQ(Keys(value), "0,1,x");
    EXPECT_EQ(Utf8(value->Print(false)), R"({"0":1,"1":2,"x":true})");

    // SetField moves an existing name to the end; an absent value removes it.
    value->SetField(u"0"_ms, JsonValue::CreateString(u"z"_ms));
    EXPECT_EQ(Utf8(value->Print(false)), R"({"1":2,"x":true,"0":"z"})");
    value->SetField(u"x"_ms, mr::Ref<JsonValue>());
    EXPECT_EQ(Utf8(value->Print(false)), R"({"1":2,"0":"z"})");
    EXPECT_FALSE(value->HasField(u"x"_ms));

    // ToTextDictionary keeps the scalars and warns once for each other entry, naming it.
    mr::Ref<JsonValue> record = JsonValue::Create(uR"({"s":"t","n":2.5,"b":true,"o":{},"z":null})"_ms);
    mr::Ref<JsonValue::TextDictionary> texts = record->ToTextDictionary();
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->get_Count(), 3);
    EXPECT_EQ(Utf8(texts->get_Item(u"n"_ms)), "2.5");
    EXPECT_EQ(Utf8(texts->get_Item(u"b"_ms)), "True");
    EXPECT_EQ(CountLog("the entry \"o\""), 1);
    EXPECT_EQ(CountLog("the entry \"z\""), 1);
    EXPECT_EQ(CountLogOfType(LogType_Warning), 2);
    EXPECT_FALSE(JsonValue::Create(u"[1]"_ms)->ToTextDictionary());
}
} // namespace
