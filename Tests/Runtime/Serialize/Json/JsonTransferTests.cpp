// The JSON transfers without managed code: parse errors, printing, the conversions of the typed
// reads, member lookup (exact names, former names, versions, skipped members, element counters),
// the JSON forms of curves, gradients and rect offsets, and hostile text (deep nesting on a small
// stack, must-reject texts).
#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/Json/JsonTextReader.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldValueForms.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace JsonTransferTests
{
// A reader over its own writable copy of the text.
class Reader
{
public:
    // The parser gets a plain mutable pointer and no length, so the closing zero has to be in the
    // buffer before the parse starts. An embedded zero in the text is copied too and ends the
    // parse early.
    explicit Reader(const std::string& text, uint32_t flags = 0) : m_Text(text.begin(), text.end())
    {
        m_Text.push_back('\0');
        // A failed parse gives a null transfer and puts the reason in m_Error. Tests therefore
        // check get() before they use the reader.
        m_Transfer = ParseJsonForReading(m_Text.data(), m_Error, flags);
    }
    // The body runs before the members are destroyed, so the text buffer outlives the transfer
    // that was parsed from it. After a failed parse the pointer passed here is null.
    ~Reader() { DeleteJsonReadTransfer(m_Transfer); }
    // There is no null check here or in the arrow operator; the caller must know that the parse
    // succeeded.
    JsonReadTransfer& operator*() { return *m_Transfer; }
    JsonReadTransfer* operator->() { return m_Transfer; }
    JsonReadTransfer* get() { return m_Transfer; }
    // Returns a copy, which lets ParseError hand the message on after its local reader is gone.
    std::string Error() const { return m_Error.c_str(); }

private:
    std::vector<char> m_Text;
    core::string m_Error;
    JsonReadTransfer* m_Transfer = nullptr;
};

// Compact output is the default because most expectations here compare one-line text; pass true
// for the indented layout.
std::string Print(const JsonWriteTransfer& transfer, bool pretty = false)
{
    core::string out;
    transfer.WriteToString(out, pretty);
    return out.c_str();
}

// Parses text that is expected to fail and returns the message. If the text parses after all, the
// expectation records a failure that shows the text, and the test goes on.
std::string ParseError(const std::string& text)
{
    Reader reader(text);
    EXPECT_EQ(reader.get(), nullptr) << text;
    return reader.Error();
}

TEST(JsonDocument, ParseErrorsAndNonObjectRoots)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // Two kinds of failure share the table. Messages with the "JSON parse error: " prefix come
    // from malformed text, while the last three texts are valid JSON refused because their root is
    // an array, a string or a number.
    const Case cases[] = {
        {"", "JSON parse error: The document is empty."},
        {" \t\r\n ", "JSON parse error: The document is empty."},
        {"{} {}", "JSON parse error: The document root must not follow by other values."},
        {"{\"a\": tru}", "JSON parse error: Invalid value."},
        {"{1: 2}", "JSON parse error: Missing a name for object member."},
        {"{\"a\" 1}", "JSON parse error: Missing a colon after a name of object member."},
        {"{\"a\": 1 \"b\": 2}", "JSON parse error: Missing a comma or '}' after an object member."},
        {"{\"a\": [1 2]}", "JSON parse error: Missing a comma or ']' after an array element."},
        {"{\"a\": \"\\u12G4\"}", "JSON parse error: Incorrect hex digit after \\u escape in string."},
        {"{\"a\": \"\\uD800x\"}", "JSON parse error: The surrogate pair in string is invalid."},
        {"{\"a\": \"\\x\"}", "JSON parse error: Invalid escape character in string."},
        {"{\"a\": \"abc", "JSON parse error: Missing a closing quotation mark in string."},
        {"{\"a\": 1.}", "JSON parse error: Miss fraction part in number."},
        {"{\"a\": 1e}", "JSON parse error: Miss exponent in number."},
        {"[1, 2]", "JSON must represent an object type."},
        {"\"text\"", "JSON must represent an object type."},
        {"12", "JSON must represent an object type."},
    };
    // Each text goes through its own reader, so an error left by one case can't show up in the
    // next.
    for (const Case& c : cases)
        EXPECT_EQ(ParseError(c.text), c.error) << c.text;
    // Codes the parse flags never produce still have their texts; others are unknown.
    EXPECT_STREQ(GetJsonParseErrorText(12), "Invalid encoding in string.");
    EXPECT_STREQ(GetJsonParseErrorText(16), "Terminate parsing due to Handler error.");
    EXPECT_STREQ(GetJsonParseErrorText(17), "Unspecific syntax error.");
    // The two ends of the range: 18 is the first number past the last known code and -1 lies below
    // zero. Both give the same fallback text.
    EXPECT_STREQ(GetJsonParseErrorText(18), "Unknown error.");
    EXPECT_STREQ(GetJsonParseErrorText(-1), "Unknown error.");
}

TEST(JsonDocument, NumbersTheGrammarDoesNotAllowAreParseErrors)
{
    // Each once ended the process or ran into undefined behaviour in the library's own reader.
    struct Case
    {
        const char* text;
        const char* error;
    };
    // A token such as NaN or 0 is complete by itself, so the parser takes it as the value and then
    // meets a character where only a comma or a closing brace may stand. In {"a":01} the value is
    // 0 and the 1 is the surplus character.
    const char* const kComma = "JSON parse error: Missing a comma or '}' after an object member.";
    // The message shows how far the parser got. NaNe1 has a whole value followed by surplus text,
    // -Infin and Nan never become a value, and 1e+ is a number that breaks off inside its
    // exponent.
    const Case cases[] = {
        {"{\"f32\":NaNe1}", kComma},
        {"[NaNe1]", "JSON parse error: Missing a comma or ']' after an array element."},
        {"{\"f32\":Infe1}", kComma},
        {"{\"f32\":-Infinitye5}", kComma},
        {"{\"nosuchfield\":NaNE+0}", kComma},
        {"{\"a\":NaN.5}", kComma},
        {"{\"a\":Infinity5}", kComma},
        {"{\"a\":01}", kComma},
        {"{\"a\":-}", "JSON parse error: Invalid value."},
        {"{\"a\":-Infin}", "JSON parse error: Invalid value."},
        {"{\"a\":Nan}", "JSON parse error: Invalid value."},
        {"{\"a\":+1}", "JSON parse error: Invalid value."},
        {"{\"a\":.5}", "JSON parse error: Invalid value."},
        {"{\"a\":1e}", "JSON parse error: Miss exponent in number."},
        {"{\"a\":1e+}", "JSON parse error: Miss exponent in number."},
        {"{\"a\":-1.e5}", "JSON parse error: Miss fraction part in number."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseError(c.text), c.error) << c.text;

    // Through a field: the object keeps its value.
    Reader reader("{\"a\": NaN, \"b\": Infinity, \"c\": -Infinity, \"d\": -Inf}");
    // The four bare words are accepted as values even though standard JSON has no such literals;
    // -Inf is the short form of -Infinity.
    ASSERT_NE(reader.get(), nullptr);
    // Zero is none of the expected results, so a read that leaves its target alone fails the
    // checks below.
    double a = 0, b = 0, c = 0, d = 0;
    reader->Transfer(a, "a");
    reader->Transfer(b, "b");
    reader->Transfer(c, "c");
    reader->Transfer(d, "d");
    // NaN is unequal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(a));
    EXPECT_EQ(b, std::numeric_limits<double>::infinity());
    EXPECT_EQ(c, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(d, -std::numeric_limits<double>::infinity());
}

TEST(JsonDocument, NumbersReadAsTheNearestDoubleOrTheirIntegerKind)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The text is a std::string rather than a pointer because the last two cases are built at run
    // time with 400 zeros.
    struct Case
    {
        std::string text;
        double value; // compared bit for bit
    };
    // The cases sit on rounding and range borders. Half of the smallest denormal is about
    // 2.47e-324, so 2.4e-324 becomes 0 and 2.5e-324 becomes the denormal. 9007199254740993 is 2^53
    // + 1, halfway between two doubles, and goes to the even one, 2^53. A huge exponent must not
    // overflow while it is read: 0.0000001e315 is 1e308, and a 1 with 400 zeros and e-400 is
    // exactly 1.
    const Case cases[] = {
        {"0e41", 0.0},
        {"-0e41", -0.0},
        {"-0.0", -0.0},
        {"0.000e-99999999999999999999", 0.0},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e2147483648", inf},
        {"0.0000001e315", 1e308},
        {"-1e-400", -0.0},
        {"1e-2147483649", 0.0},
        {"1000000000000e-330", 1e-318},
        {"4.9e-324", std::numeric_limits<double>::denorm_min()},
        {"2.4e-324", 0.0},
        {"2.5e-324", std::numeric_limits<double>::denorm_min()},
        {"2.2250738585072011e-308", 2.2250738585072009e-308},
        {"2.2250738585072012e-308", std::numeric_limits<double>::min()},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"1.7976931348623159e308", inf},
        {"0.1", 0.1},
        {"9007199254740993", 9007199254740992.0},
        {"18446744073709551616", 18446744073709551616.0},
        {"-9223372036854775809", -9223372036854775808.0},
        {"1" + std::string(400, '0') + "e-400", 1.0},
        {"0." + std::string(400, '0') + "1e401", 1.0},
    };
    for (const Case& c : cases)
    {
        Reader reader("{\"a\": " + c.text + "}");
        ASSERT_NE(reader.get(), nullptr) << c.text;
        // A start value that no case expects, so a member that is not read can't pass as a result.
        double value = 12345.0;
        reader->Transfer(value, "a");
        // Comparing the bytes tells -0.0 from 0.0, which the equality operator treats as equal,
        // and it allows no error in the last digit.
        EXPECT_EQ(std::memcmp(&value, &c.value, sizeof(double)), 0) << c.text << " read as " << value;
    }

    // Integers keep the kinds the conversions of the typed reads depend on.
    Reader reader("{\"u32\": 4294967295, \"u64\": 18446744073709551615, \"i32\": -2147483648, \"i64\": -9223372036854775808,"
                  " \"big\": 18446744073709551616, \"zero\": -0}");
    ASSERT_NE(reader.get(), nullptr);
    // The checks go to the parsed values themselves, because a typed read would already have
    // converted them and hidden their kind.
    const JsonValue& root = reader->GetRoot();
    EXPECT_TRUE(root["u32"].IsUint() && root["u32"].GetUint() == 4294967295u);
    // The largest unsigned 64-bit number has no signed form, so the signed test must say no while
    // the unsigned one says yes.
    EXPECT_TRUE(root["u64"].IsUint64() && !root["u64"].IsInt64() && root["u64"].GetUint64() == UINT64_MAX);
    EXPECT_TRUE(root["i32"].IsInt() && root["i32"].GetInt() == INT32_MIN);
    EXPECT_TRUE(root["i64"].IsInt64() && !root["i64"].IsInt() && root["i64"].GetInt64() == INT64_MIN);
    // This is 2^64, one more than an unsigned 64-bit integer can hold, so the number falls back to
    // a double.
    EXPECT_TRUE(root["big"].IsDouble() && !root["big"].IsUint64());
    // Without a fraction or exponent, -0 is the integer 0 and loses its sign, whereas -0.0 in the
    // table above stays a negative double.
    EXPECT_TRUE(root["zero"].IsInt() && root["zero"].GetInt() == 0);
}

// What the engine's printer writes, its reader reads back bit for bit: random finite doubles,
// and every float of one binade written as its double.
TEST(JsonDocument, PrintedNumbersReadBackBitForBit)
{
    // Prints the values as one array, parses that text again and hands every written and read pair
    // to the check. One document for a whole batch keeps the cost per number low. A failed
    // assertion in here leaves only this lambda, not the test.
    auto roundTrip = [](const std::vector<double>& values, auto&& check) {
        JsonDocument written;
        written.SetArray();
        for (double value : values)
            written.PushBack(JsonValue().SetDouble(value), written.GetAllocator());
        // The text is parsed in place, so it has to outlive the document that is read from it;
        // being declared first, it is destroyed last.
        core::string text;
        PrintJsonValue(written, text, false);
        JsonDocument read;
        ASSERT_FALSE(ParseJsonInSitu(read, text.data()).IsError());
        ASSERT_TRUE(read.IsArray());
        // Without equal sizes the loop below would index past the end of the array that was read.
        ASSERT_EQ(read.Size(), values.size());
        for (size_t i = 0; i < values.size(); ++i)
            check(values[i], read[static_cast<rapidjson::SizeType>(i)].GetDouble());
    };
    // A fixed seed gives the same sequence in every run, so a failure can be repeated. It must not
    // be zero, because the shifts and exclusive ors would then yield zero forever.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    // Shared by all rounds and by both kinds of number, so the limit of five reports holds for the
    // whole test.
    size_t mismatches = 0;
    for (int round = 0; round < 10; ++round)
    {
        std::vector<double> values;
        while (values.size() < 100000)
        {
            // One xorshift step. Its 64 bits are taken as a double as they are, which spreads the
            // values over all exponents instead of over a numeric range.
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            double value;
            std::memcpy(&value, &state, sizeof(value));
            // Bit patterns with all exponent bits set are infinities or NaNs, about one in 2048;
            // they are dropped and the loop draws again until the batch is full.
            if (std::isfinite(value))
                values.push_back(value);
        }
        roundTrip(values, [&](double written, double read) {
            // The counter is raised only when the bits differ, because the right side of the
            // condition is not evaluated otherwise. Every mismatch is counted, but just the first
            // five are reported.
            if (std::memcmp(&written, &read, sizeof(double)) != 0 && mismatches++ < 5)
                ADD_FAILURE() << "double " << written << " read as " << read;
        });
    }
    // The bit patterns from 0x3F800000 up to 0x40000000 are the floats from 1.0 to just below 2.0.
    // These are 8388608 values, taken in eight blocks of 1048576 so that no single document has to
    // hold them all.
    for (uint32_t first = 0x3F800000u; first < 0x40000000u; first += 0x100000u)
    {
        std::vector<double> values;
        for (uint32_t bits = first; bits < first + 0x100000u; ++bits)
        {
            float value;
            std::memcpy(&value, &bits, sizeof(value));
            // Widening a float to a double is exact, so the float can be recovered by narrowing
            // again.
            values.push_back(static_cast<double>(value));
        }
        roundTrip(values, [&](double written, double read) {
            // The comparison is made after narrowing: what counts here is that the float survives
            // the trip.
            if (static_cast<float>(read) != static_cast<float>(written) && mismatches++ < 5)
                ADD_FAILURE() << "float " << written << " read as " << read;
        });
    }
    // Catches the mismatches beyond the first five, which add no failure of their own.
    EXPECT_EQ(mismatches, 0u);
}

TEST(JsonDocument, EmbeddedNulEndsTheTextAndTheReaderCarriesTheJsonFlag)
{
    // The length is given because construction from the bare literal would stop at the embedded
    // zero. The object takes 8 characters, the zero 1 and the word behind it 7, which makes 16.
    const std::string text("{\"a\": 1}\0garbage", 16);
    Reader reader(text);
    ASSERT_NE(reader.get(), nullptr);
    // The reader was created with flags 0, so the bit tested here was added by the parse function.
    EXPECT_EQ(reader->GetFlags() & kJsonTransferFlag, kJsonTransferFlag);
    int32_t a = 0;
    reader->ReadInt32(a, "a");
    EXPECT_EQ(a, 1);
}

TEST(JsonWriteTransfer, PrintsNumbersStringsAndBothLayouts)
{
    struct Case
    {
        double value;
        const char* printed;
    };
    // Whole doubles are printed with ".0", which keeps them floating-point in the text: a bare 2
    // would be read back as an integer. The last three rows use the bare words that the reader
    // accepts.
    const Case doubles[] = {
        {0.0, "0.0"},
        {2.0, "2.0"},
        {1e21, "1e21"},
        {1.5e-7, "1.5e-7"},
        {0.000001, "0.000001"},
        {-12.25, "-12.25"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const Case& c : doubles)
    {
        // A new transfer for each case, since members collect under the root and a second "v"
        // would join the first.
        JsonWriteTransfer transfer(0);
        transfer.WriteDouble(c.value, "v");
        EXPECT_EQ(Print(transfer), std::string("{\"v\":") + c.printed + "}");
    }

    JsonWriteTransfer transfer(0);
    // The float is widened before printing, so the text shows the digits of the double nearest to
    // 0.1f and not "0.1".
    transfer.WriteFloat(0.1f, "f");
    transfer.WriteUInt64(static_cast<uint64_t>(-1), "u64");
    // The hex form is a string of the value's bytes, lowest byte first: 0x0123456789abcdef ends in
    // ef, so the text begins with "ef" and ends with "01".
    transfer.WriteUInt64(0x0123456789abcdefull, "hex", kJsonHexMetaFlag);
    transfer.WriteUInt32(0xffffffffu, "u32");
    transfer.WriteInt32(-5, "i32");
    transfer.WriteUInt8(1, "byte");
    // The same byte value as in the line before; the meta flag alone turns the printed 1 into
    // true.
    transfer.WriteUInt8(1, "flag", kMetaIntegerIsBoolean);
    // Any non-zero byte counts as true, so the 2 does not reach the text as a number.
    transfer.WriteBool(2, "bool");
    const char text[] = "\"\\\b\t\n\f\r\x01\x1f/\xc3\xa9";
    // The size without the literal's closing zero; otherwise that zero would be written as one
    // more character.
    transfer.WriteString(text, sizeof(text) - 1, "s");
    EXPECT_EQ(Print(transfer), "{\"f\":0.10000000149011612,\"u64\":18446744073709551615,\"hex\":\"efcdab8967452301\",\"u32\":4294967295,"
                               "\"i32\":-5,\"byte\":1,\"flag\":true,\"bool\":true,"
                               "\"s\":\"\\\"\\\\\\b\\t\\n\\f\\r\\u0001\\u001F/\xc3\xa9\"}");

    JsonWriteTransfer nested(0);
    // While the callback runs, the new member is the current node, so writes made through the same
    // transfer land inside it. When it returns, the outer node is current again.
    nested.WriteMember("outer", 0, [&](JsonValue&) {
        nested.WriteInt32(1, "a");
        nested.WriteMember("list", 0, [&](JsonValue& array) {
            // The node must become an array before the first write into it. From then on values
            // are appended and their names dropped, which is why two writes named "data" give
            // [2,3].
            array.SetArray();
            nested.WriteInt32(2, "data");
            nested.WriteInt32(3, "data");
        });
    });
    EXPECT_EQ(Print(nested), "{\"outer\":{\"a\":1,\"list\":[2,3]}}");
    EXPECT_EQ(Print(nested, true), "{\n    \"outer\": {\n        \"a\": 1,\n        \"list\": [\n            2,\n            3\n        ]\n    }\n}");
    // An empty object stays on one line even in the indented layout.
    EXPECT_EQ(Print(JsonWriteTransfer(0), true), "{}");
}

TEST(JsonWriteTransfer, VersionFirstFramesBalancedAndSkippedMembers)
{
    ScriptingTestHarness::LogEntryCapture log;
    JsonWriteTransfer transfer(kJsonSkipMarkedMembersFlag);
    transfer.WriteMember("r", 0, [&](JsonValue&) {
        // The version is stored as the string "2", not as a number, and is expected ahead of the
        // member written after it.
        transfer.SetVersion(2);
        transfer.WriteFloat(1.5f, "x");
        // One level for the root and one for the open member "r". Back at the root the depth must
        // be 1 again, also after a skipped member, which writes nothing but still has to leave the
        // levels balanced.
        EXPECT_EQ(transfer.GetMetaFlagDepth(), 2u);
    });
    transfer.WriteInt32(7, "skipped", kJsonSkippedMemberMetaFlag);
    EXPECT_EQ(transfer.GetMetaFlagDepth(), 1u);
    EXPECT_EQ(Print(transfer), "{\"r\":{\"serializedVersion\":\"2\",\"x\":1.5}}");

    // A number can hold no members, so adding to it must log an error instead of changing the
    // value.
    JsonValue number(5);
    JsonValue value(1);
    transfer.AddToContainer(number, "name", value);
    EXPECT_EQ(log.Count("Unexpected node type."), 1u);

    // Without flag 0x2 nothing is skipped.
    JsonWriteTransfer all(0);
    all.WriteInt32(7, "kept", kJsonSkippedMemberMetaFlag);
    EXPECT_EQ(Print(all), "{\"kept\":7}");
}

TEST(JsonReadTransfer, ConversionsOfTheTypedReads)
{
    // Each row gives one stored value and what every typed read makes of it, so the differences
    // between the target types can be read across the row.
    struct Case
    {
        const char* json;
        int32_t i32;
        uint32_t u32;
        uint16_t u16;
        uint8_t u8;
        uint8_t u8Bool; // under 0x100
        bool flag;
        const char* text;
    };
    // Narrow targets keep the low bits: 300 is 256 + 44, so a byte gets 44, and 3000000000 is
    // 0xB2D05E00, so 16 bits get 0x5e00 and a byte 0x00. Numbers too large for 32 bits end at the
    // maximum, which as a signed value is -1. A negative fraction gives 0 even for the signed
    // read, while the integer -1 keeps its sign. Strings give their leading digits, but as a bool
    // only a spelling of "true" counts, in either case.
    const Case cases[] = {
        {"7", 7, 7, 7, 7, 7, true, "7"},
        {"-1", -1, 0, 0, 0, 0, true, "-1"},
        {"300", 300, 300, 300, 44, 44, true, "300"},
        {"2.9", 2, 2, 2, 2, 2, true, "2.900000"},
        {"-2.9", 0, 0, 0, 0, 0, true, "-2.900000"},
        {"3000000000", static_cast<int32_t>(3000000000u), 3000000000u, 0x5e00, 0x00, 0x00, true, "3000000000"},
        {"1e12", -1, 4294967295u, 0xffff, 0xff, 0xff, true, "1000000000000.000000"},
        {"-5000000000", 0, 0, 0, 0, 0, true, "-5000000000"},
        {"NaN", 0, 0, 0, 0, 0, true, "nan"},
        {"\"12abc\"", 12, 12, 12, 12, 12, false, "12abc"},
        {"\"TRUE\"", 0, 0, 0, 0, 0, true, "TRUE"},
        {"true", 0, 0, 0, 0, 1, true, "true"},
        {"false", 0, 0, 0, 0, 0, false, "false"},
        {"null", 0, 0, 0, 0, 0, false, ""},
        {"{}", 0, 0, 0, 0, 0, false, ""},
        {"[1]", 0, 0, 0, 0, 0, false, ""},
        {"0", 0, 0, 0, 0, 0, false, "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        Reader reader(std::string("{\"v\": ") + c.json + "}");
        ASSERT_NE(reader.get(), nullptr);
        // The start values differ from every expected result, so the rows with null, an object or
        // an array show that the target is overwritten with zero or an empty string and not left
        // alone.
        int32_t i32 = 99;
        uint32_t u32 = 99;
        uint16_t u16 = 99;
        uint8_t u8 = 99, u8Bool = 99;
        // Starting from the opposite of the expected result proves that the read assigned the
        // flag.
        bool flag = !c.flag;
        core::string text("old");
        reader->ReadInt32(i32, "v");
        reader->ReadUInt32(u32, "v");
        reader->ReadUInt16(u16, "v");
        reader->ReadUInt8(u8, "v");
        reader->ReadUInt8(u8Bool, "v", kMetaIntegerIsBoolean);
        reader->ReadBool(flag, "v");
        reader->ReadString(text, "v");
        // The member was found, and that is what this reports, even when its kind converts to
        // nothing better than zero.
        EXPECT_TRUE(reader->DidReadLastProperty());
        EXPECT_EQ(i32, c.i32);
        EXPECT_EQ(u32, c.u32);
        EXPECT_EQ(u16, c.u16);
        EXPECT_EQ(u8, c.u8);
        EXPECT_EQ(u8Bool, c.u8Bool);
        EXPECT_EQ(flag, c.flag);
        EXPECT_STREQ(text.c_str(), c.text);
        EXPECT_EQ(reader->GetMetaFlagDepth(), 1u);
    }
}

TEST(JsonReadTransfer, SixtyFourBitValuesAndTheHexForm)
{
    struct Case
    {
        const char* json;
        uint32_t metaFlags;
        uint64_t value;
    };
    // The 64-bit reads are stricter than the narrower ones: 1e30 gives 0 and not the maximum, and
    // the string "12" gives 0 and not 12. The hex form needs a string of exactly 16 hex digits in
    // either case; 14 digits, 18 digits, a wrong letter or a plain number all give 0.
    const Case cases[] = {
        {"18446744073709551615", 0, ~0ull},
        {"-2", 0, static_cast<uint64_t>(-2)},
        {"12.9", 0, 12},
        {"-12.9", 0, 0},
        {"1e30", 0, 0},
        {"\"12\"", 0, 0},
        {"\"efcdab8967452301\"", kJsonHexMetaFlag, 0x0123456789abcdefull},
        {"\"EFCDAB8967452301\"", kJsonHexMetaFlag, 0x0123456789abcdefull},
        {"\"efcdab89674523\"", kJsonHexMetaFlag, 0},
        {"\"efcdab896745230100\"", kJsonHexMetaFlag, 0},
        {"\"efcdab89674523zz\"", kJsonHexMetaFlag, 0},
        {"5", kJsonHexMetaFlag, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        Reader reader(std::string("{\"v\": ") + c.json + "}");
        ASSERT_NE(reader.get(), nullptr);
        uint64_t value = 99;
        reader->ReadUInt64(value, "v", c.metaFlags);
        EXPECT_EQ(value, c.value);
    }
    // Unsigned fields refuse negative doubles.
    Reader reader("{\"v\": -3.5}");
    // Both reads name the same member, and the target type alone decides: the unsigned one gets 0,
    // while the signed one drops the fraction towards zero and gets -3.
    JsonReadTransfer& transfer = *reader;
    uint64_t unsignedValue = 99;
    int64_t signedValue = 99;
    transfer.Transfer(unsignedValue, "v");
    transfer.Transfer(signedValue, "v");
    EXPECT_EQ(unsignedValue, 0u);
    EXPECT_EQ(signedValue, -3);
}

TEST(JsonReadTransfer, MemberLookupVersionsAndElementCounters)
{
    Reader reader("{\"Value\": 1, \"serializedversion\": 5, \"nested\": {\"oldName\": 4, \"serializedVersion\": \"3\"},"
                  " \"byNumber\": {\"serializedVersion\": 2.7}, \"byInt\": {\"serializedVersion\": 9}, \"list\": [10, 20]}");
    ASSERT_NE(reader.get(), nullptr);
    JsonReadTransfer& transfer = *reader;
    int32_t value = -1;
    // The text has "Value" with a capital letter, so the lookup finds nothing and the target keeps
    // its -1.
    transfer.ReadInt32(value, "value");
    EXPECT_FALSE(transfer.DidReadLastProperty());
    EXPECT_EQ(value, -1);
    EXPECT_EQ(transfer.GetSerializedVersion(), 1); // "serializedversion" differs in case

    // Former names: in a typed value only, from the reader's own table or the global registry.
    AllowNameConversions own;
    own.Add("Thing", "oldName", "newName");
    // The reader is given a pointer to the local table. It is set back to null below, before the
    // global registry is tested, so that only one source of names is active at a time.
    transfer.SetFieldAliases(&own);
    transfer.ReadInt32(value, "oldName");
    EXPECT_FALSE(transfer.DidReadLastProperty());
    int32_t renamed = -1, version = -1;
    // The type name given here, "Thing", selects the rename entries. Asking for "newName" then
    // finds the stored "oldName", and the version stored as the string "3" is read as a number.
    transfer.ReadMember("nested", "Thing", 0, [&](const JsonValue&) {
        transfer.ReadInt32(renamed, "newName");
        version = transfer.GetSerializedVersion();
    });
    EXPECT_EQ(renamed, 4);
    EXPECT_EQ(version, 3);
    transfer.SetFieldAliases(nullptr);
    renamed = -1;
    RegisterAllowNameConversion("Thing", "oldName", "globalName");
    transfer.ReadMember("nested", "Thing", 0, [&](const JsonValue&) { transfer.ReadInt32(renamed, "globalName"); });
    // The registry is shared by the whole process, so it is emptied before the test goes on;
    // otherwise the entry would affect other tests.
    GetGlobalAllowNameConversions().Clear();
    EXPECT_EQ(renamed, 4);

    // Both versions are read in turn, but only the last one is left for the check: the integer 9.
    // The fractional 2.7 is read by itself afterwards and is cut to 2.
    for (const char* name : {"byNumber", "byInt"})
        transfer.ReadMember(name, "T", 0, [&](const JsonValue&) { version = transfer.GetSerializedVersion(); });
    EXPECT_EQ(version, 9);
    transfer.ReadMember("byNumber", "T", 0, [&](const JsonValue&) { version = transfer.GetSerializedVersion(); });
    EXPECT_EQ(version, 2);

    // Elements by the counter; past the end there is none.
    transfer.ReadMember("list", "vector", 0, [&](const JsonValue& list) {
        std::vector<int32_t> seen;
        transfer.ReadElements(list, "int", [&](uint32_t, const JsonValue& element) { seen.push_back(JsonConversions::ToInt32(element)); });
        EXPECT_EQ(seen, (std::vector<int32_t>{10, 20}));
        // With no name, each call takes the next element by a running counter. It begins at the
        // first element again although ReadElements has just gone through the list, and the third
        // call on two elements finds none.
        EXPECT_EQ(transfer.FindMember(&list, nullptr), &list[0]);
        EXPECT_EQ(transfer.FindMember(&list, nullptr), &list[1]);
        EXPECT_EQ(transfer.FindMember(&list, nullptr), nullptr);
    });
    EXPECT_EQ(transfer.GetMetaFlagDepth(), 1u);
}

TEST(JsonReadTransfer, SkippedMembersAndMembersOfNonObjects)
{
    Reader reader("{\"v\": 3, \"n\": 5}", kJsonSkipMarkedMembersFlag);
    ASSERT_NE(reader.get(), nullptr);
    int32_t v = 0;
    // Skipping needs both marks, the flag on the reader and the meta flag on the member. The plain
    // read of the same name that follows finds the value.
    reader->ReadInt32(v, "v", kJsonSkippedMemberMetaFlag);
    EXPECT_EQ(v, 0);
    reader->ReadInt32(v, "v");
    EXPECT_EQ(v, 3);
    // A member is never taken from a number.
    reader->ReadMember("n", "int", 0, [&](const JsonValue&) { reader->ReadInt32(v, "v"); });
    EXPECT_EQ(v, 3);
}

TEST(JsonTransfers, AnimationCurveForm)
{
    AnimationCurve curve;
    curve.m_Curve.push_back(Keyframe(0.5f, 2.0f));
    curve.m_Curve.back().inSlope = -1.0f;
    // An infinite key value has to survive the text form, where it appears as the bare word
    // Infinity.
    curve.m_Curve.push_back(Keyframe(1.0f, std::numeric_limits<float>::infinity()));
    curve.m_PreInfinity = 1;
    curve.m_PostInfinity = 0;
    curve.m_RotationOrder = 3;
    JsonWriteTransfer writer(0);
    writer.Transfer(curve, "c");
    const std::string text = Print(writer);
    EXPECT_EQ(text, "{\"c\":{\"serializedVersion\":\"2\",\"m_Curve\":[{\"serializedVersion\":\"2\",\"time\":0.5,\"value\":2.0,\"inSlope\":-1.0,"
                    "\"outSlope\":0.0},{\"serializedVersion\":\"2\",\"time\":1.0,\"value\":Infinity,\"inSlope\":0.0,\"outSlope\":0.0}],"
                    "\"m_PreInfinity\":1,\"m_PostInfinity\":0,\"m_RotationOrder\":3}}");

    Reader reader(text);
    ASSERT_NE(reader.get(), nullptr);
    AnimationCurve read;
    // Evaluating before the read gives the curve's cache a chance to change. The last two checks
    // then require the cache to equal a fresh one, since entries from the old keys would not fit
    // the new ones.
    read.Evaluate(0.0f);
    reader->Transfer(read, "c");
    ASSERT_EQ(read.m_Curve.size(), 2u);
    EXPECT_EQ(read.m_Curve[0].inSlope, -1.0f);
    EXPECT_EQ(read.m_Curve[1].value, std::numeric_limits<float>::infinity());
    EXPECT_EQ(read.m_PreInfinity, 1);
    EXPECT_EQ(read.m_PostInfinity, 0);
    EXPECT_EQ(read.m_RotationOrder, 3);
    EXPECT_EQ(read.GetEvaluationCache().index, AnimationCurve::Cache().index);
    EXPECT_EQ(read.GetEvaluationCache().time, AnimationCurve::Cache().time);

    // Null empties the keys; a number logs and keeps them; absent members keep their values.
    ScriptingTestHarness::LogEntryCapture log;
    Reader other("{\"null\": {\"m_Curve\": null}, \"number\": {\"m_Curve\": 4}}");
    // A copy with two keys, so the effect of each faulty form can be seen on a curve that has
    // something to lose.
    AnimationCurve kept = read;
    other->Transfer(kept, "number");
    EXPECT_EQ(kept.m_Curve.size(), 2u);
    EXPECT_EQ(log.Count("Unexpected node type."), 1u);
    other->Transfer(kept, "null");
    EXPECT_EQ(kept.m_Curve.size(), 0u);
    // The stored object holds only m_Curve, so the value 1 from the earlier read must still be
    // there.
    EXPECT_EQ(kept.m_PreInfinity, 1);
}

TEST(JsonTransfers, GradientFormsAndRepairs)
{
    Gradient gradient;
    gradient.m_Keys[0] = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    gradient.m_ColorTime[1] = 40000;
    gradient.m_Mode = 1;
    JsonWriteTransfer writer(0);
    writer.Transfer(gradient, "g");
    const std::string text = Print(writer);
    // A search that may only match at position 0 tests for a prefix, which leaves the remaining
    // keys out of the comparison.
    EXPECT_EQ(text.rfind("{\"g\":{\"serializedVersion\":\"2\",\"key0\":{\"r\":0.25,\"g\":0.5,\"b\":0.75,\"a\":1.0},\"key1\":", 0), 0u) << text;
    EXPECT_NE(text.find("\"ctime1\":40000,"), std::string::npos);
    EXPECT_NE(text.find("\"atime7\":0,\"m_Mode\":1,\"m_NumColorKeys\":2,\"m_NumAlphaKeys\":2}}"), std::string::npos) << text;

    Reader reader(text);
    Gradient read;
    // Set to differ from the stored 1, so the check below shows that the mode was read.
    read.m_Mode = 0;
    reader->Transfer(read, "g");
    EXPECT_EQ(read.m_Keys[0], gradient.m_Keys[0]);
    EXPECT_EQ(read.m_ColorTime[1], 40000);
    EXPECT_EQ(read.m_Mode, 1);

    // Without a version: byte colours divided by 255; a channel a key lacks keeps the key's
    // colour; fewer than two keys are repaired.
    Reader legacy("{\"g\": {\"key0\": {\"r\": 255, \"g\": 51, \"b\": 0, \"a\": 255}, \"key1\": {\"r\": 0},"
                  " \"m_NumColorKeys\": 1, \"m_NumAlphaKeys\": 0}}");
    Gradient old;
    old.m_Keys[1] = ColorRGBAf(1.0f, 1.0f, 0.2f, 1.0f);
    legacy->Transfer(old, "g");
    EXPECT_EQ(old.m_Keys[0], ColorRGBAf(1.0f, 0.2f, 0.0f, 1.0f));
    EXPECT_EQ(old.m_NumColorKeys, 2);
    EXPECT_EQ(old.m_NumAlphaKeys, 2);
    // The repair gives the second key the first one's colour.
    EXPECT_EQ(old.m_Keys[1].r, 1.0f);
    // The added second key sits at the end of the 16-bit time range, 65535.
    EXPECT_EQ(old.m_ColorTime[1], 65535);

    // With three colour keys the second one is not replaced by the repair, so its merged colour
    // can be seen. Green and blue are missing from the text and keep their values, but they pass
    // through the byte form: 0.2 becomes 51 and comes back as 51 / 255.
    Reader partial("{\"g\": {\"key1\": {\"r\": 0}, \"m_NumColorKeys\": 3}}");
    Gradient kept;
    kept.m_Keys[1] = ColorRGBAf(1.0f, 1.0f, 0.2f, 1.0f);
    partial->Transfer(kept, "g");
    EXPECT_EQ(kept.m_Keys[1], ColorRGBAf(0.0f, 1.0f, 51 / 255.0f, 1.0f));
}

TEST(JsonTransfers, RectOffsetForm)
{
    RectOffset offset{};
    offset.left = 1;
    offset.right = -2;
    offset.top = 3;
    offset.bottom = 4;
    // The form holds a pointer to the offset and no values of its own, so reading into the form
    // below changes the offset itself.
    ScriptFieldValueForms::RectOffsetForm form{&offset};
    JsonWriteTransfer writer(0);
    writer.Transfer(form, "o");
    const std::string text = Print(writer);
    EXPECT_EQ(text, "{\"o\":{\"m_Left\":1,\"m_Right\":-2,\"m_Top\":3,\"m_Bottom\":4}}");
    // The absent left side keeps its 1, and the string "7" is converted to a number just as in the
    // typed reads.
    Reader reader("{\"o\": {\"m_Right\": 9, \"m_Bottom\": \"7\"}}");
    reader->Transfer(form, "o");
    EXPECT_EQ(offset.left, 1);
    EXPECT_EQ(offset.right, 9);
    EXPECT_EQ(offset.bottom, 7);
}

// Runs the body on a thread with a stack of the given size.
void RunOnSmallStack(size_t stackSize, void (*body)(void*), void* argument)
{
    // Carries the two arguments through the single pointer a thread function gets. It lives on
    // this function's stack and stays valid because the thread is joined before the function
    // returns.
    struct Call
    {
        void (*body)(void*);
        void* argument;
    } call{body, argument};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackSize);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* p) -> void* {
                      Call* c = static_cast<Call*>(p);
                      c->body(c->argument);
                      return nullptr;
                  },
                  &call),
        0);
    // Waiting here also makes everything the thread wrote visible to the caller, so the results
    // need no lock.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Carries the texts into the thread and the errors out of it. There is one error per text, in the
// same order, and an accepted text has an empty one.
struct HostileResult
{
    std::vector<std::string> texts;
    std::vector<std::string> errors;
};

// Records results and makes no checks itself; the test compares them after the thread has ended.
void ParseAllOnThread(void* p)
{
    HostileResult& result = *static_cast<HostileResult*>(p);
    for (const std::string& text : result.texts)
    {
        // The parser needs a writable, zero-terminated buffer. The copy also leaves the original
        // text intact for the failure messages.
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        core::string error;
        JsonReadTransfer* transfer = ParseJsonForReading(buffer.data(), error, 0);
        result.errors.push_back(transfer == nullptr ? error.c_str() : "");
        // Freeing happens on the small stack as well, since destroying a deeply nested document by
        // recursion would exhaust it just as parsing could. It must also come before the buffer
        // goes out of scope.
        DeleteJsonReadTransfer(transfer);
    }
}

TEST(JsonReadTransfer, HostileTextOnASmallStack)
{
    HostileResult result;
    // Deep nesting, parsed and freed without recursion: the balanced text is an object.
    result.texts.push_back("{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}");
    // The same depth without closing brackets, so the parser has to give up and clean up while
    // 100000 arrays are open.
    result.texts.push_back("{\"a\":" + std::string(100000, '['));
    std::string objects = "{";
    // The same for objects: 50000 nested members, none of them closed.
    for (int i = 0; i < 50000; ++i)
        objects += "\"k\":{";
    result.texts.push_back(objects);
    // Texts a strict reader must reject.
    const char* const rejected[] = {"[1 true]", "[\"a\",,]", "[1,]", "{\"a\":1,}", "{\"a\"}", "{'a':1}", "{\"a\":01}", "{\"a\":-}",
        "{\"a\":.5}", "{\"a\":1.e5}", "{\"a\":0x1F}", "{\"a\":+1}", "{\"a\":\"\t\"}", "{\"a\":\"\\u00\"}", "{\"a\":tRue}", "{\"a\":nul}",
        "{\"a\":[}", "{\"a\":]}", "{]", "[", "{\"a\":1}}", "{\"a\":1} x", "\xef\xbb\xbf{}", "{\"a\":Infinit}",
        "{\"a\":1e+}", "{\"a\":\"\\\"}", "{\"\\u0000\":1", "/* c */{}", "{\"a\":[1,2,3]]"};
    for (const char* text : rejected)
        result.texts.push_back(text);
    // 128 KB shared by 100000 levels is little more than one byte per level, so even the smallest
    // recursive call per level would overflow the stack.
    RunOnSmallStack(128 * 1024, &ParseAllOnThread, &result);
    // Must hold before the loop uses one index for both lists; it also fails if the thread did not
    // run.
    ASSERT_EQ(result.errors.size(), result.texts.size());
    EXPECT_EQ(result.errors[0], "");
    // Begins at 1 because the balanced text at index 0 is the one that must be accepted. The two
    // unclosed nestings are checked here together with the short texts.
    for (size_t i = 1; i < result.texts.size(); ++i)
        EXPECT_FALSE(result.errors[i].empty()) << result.texts[i].substr(0, 40);
}
} // namespace JsonTransferTests
