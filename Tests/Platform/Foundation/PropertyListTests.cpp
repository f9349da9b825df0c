/*
 * Drives the property list reader and writer through values, XML text and hand-built binary bytes,
 * and compares what comes back. Text goes in through small helpers that build a document around a
 * body or a set of encoded objects, so each table row holds just the part under test. Round trips
 * write a value as XML and read it again; rejection tests look at the start of the error, which
 * gives a line for XML and an offset for binary input. Dates cross both forms, since a binary date
 * has to survive being rewritten as XML.
 */
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Foundation/PropertyList.h"
#include "Tests/Platform/Foundation/NSLogCapture.h"

// Readable failures for value comparisons.
inline void PrintTo(const PropertyListValue& value, std::ostream* out)
{
    *out << DescribePropertyList(value);
}

namespace
{
using Value = PropertyListValue;

bool Parse(const std::string& text, Value& out, std::string& error)
{
    return ParsePropertyList(text.data(), text.size(), out, error);
}

std::string Wrap(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

TEST(PropertyList, EveryKindSurvivesTheXmlForm)
{
    Value::Dictionary entries;
    entries["bool"] = Value::Bool(true);
    entries["no"] = Value::Bool(false);
    entries["min"] = Value::Integer(std::numeric_limits<int64_t>::min());
    entries["max"] = Value::Integer(std::numeric_limits<int64_t>::max());
    // 0.1 has no exact binary form, so the writer must give enough digits for the reader to land
    // on the same double.
    entries["double"] = Value::Double(0.1);
    entries["whole"] = Value::Double(3.0);
    // The comparison after the round trip can only pass if value equality treats two NaNs as
    // equal, which a plain double comparison does not.
    entries["nan"] = Value::Double(std::nan(""));
    entries["-inf"] = Value::Double(-INFINITY);
    // XML line-end handling turns a bare carriage return into a line feed, so this string comes
    // back whole only if the carriage returns survive. The last two characters take three and four
    // bytes in UTF-8, and the key carries markup characters of its own.
    entries["text <&> \"'"] = Value::String("a<b>&c\r\n\tline\rend \xE2\x82\xAC \xF0\x9F\x98\x80");
    entries[""] = Value::String("");
    // The length is given because the bytes start with a NUL, at which a plain literal would end.
    entries["data"] = Value::Data(std::string("\0\x01\xFFxyz", 6));
    entries["date"] = Value::Date(1700000000.0);
    // A date 365 days before 1970, so the seconds are negative.
    entries["before 1970"] = Value::Date(-86400.0 * 365);
    entries["array"] = Value::MakeArray({Value::Integer(1), Value::MakeArray(), Value::MakeDictionary()});
    const Value original = Value::MakeDictionary(entries);

    std::string text, error;
    ASSERT_TRUE(WritePropertyListXML(original, text, error)) << error;
    Value read;
    ASSERT_TRUE(Parse(text, read, error)) << error << "\n" << text;
    // Reals come back as doubles; everything else as it went in.
    EXPECT_EQ(read, original) << text;

    // A float is written by its shortest form, so it reads back to the same float.
    Value floats = Value::MakeArray({Value::Float(0.1f), Value::Float(1e-38f), Value::Float(3.4028235e38f)});
    ASSERT_TRUE(WritePropertyListXML(floats, text, error));
    ASSERT_TRUE(Parse(text, read, error)) << error;
    // Guards the indexing below: a short array ends the test here.
    ASSERT_EQ(read.GetArray().size(), 3u);
    // The shortest text of 0.1f reads back as the double nearest 0.1, which is not the double that
    // 0.1f widens to. The values are therefore compared after narrowing to float.
    EXPECT_EQ(static_cast<float>(read.GetArray()[0].GetDouble()), 0.1f);
    // 1e-38 lies below the smallest normal float, and the next value is the largest finite one, so
    // both ends of the range are covered.
    EXPECT_EQ(static_cast<float>(read.GetArray()[1].GetDouble()), 1e-38f);
    EXPECT_EQ(static_cast<float>(read.GetArray()[2].GetDouble()), 3.4028235e38f);
}

TEST(PropertyList, ReadsTheFormsOtherWritersUse)
{
    Value read;
    std::string error;
    // Starts with a byte order mark. The DOCTYPE has an internal subset with a '>' of its own, so
    // a reader that skipped to the first '>' would resume inside the declaration.
    const std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE plist PUBLIC \"x\" \"y\" [ <!ENTITY a \"b\"> ]>\n"
                             "<!-- comment --><plist version=\"1.0\"><dict>\n"
                             "<key>empty</key><string/>\n"
                             "<key>hex</key><integer> 0x1F </integer>\n"
                             "<key>neg</key><integer>-42</integer>\n"
                             "<key>real</key><real>+1e3</real>\n"
                             "<key>cdata</key><string><![CDATA[<raw>&]]> &#x41;&#66;&apos;</string>\n"
                             "<key>t</key><true></true>\n"
                             "<key>data</key><data>\n  AAEC\n  /w==\n</data>\n"
                             "<key>dup</key><integer>1</integer><key>dup</key><integer>2</integer>\n"
                             "</dict></plist>";
    ASSERT_TRUE(Parse(text, read, error)) << error;
    EXPECT_EQ(read.Find("empty")->GetString(), "");
    EXPECT_EQ(read.Find("hex")->GetInteger(), 31);
    EXPECT_EQ(read.Find("neg")->GetInteger(), -42);
    EXPECT_EQ(read.Find("real")->GetDouble(), 1000.0);
    // The CDATA part stays literal, giving <raw>&, then a space; &#x41; is A, &#66; is B and
    // &apos; is the quote.
    EXPECT_EQ(read.Find("cdata")->GetString(), "<raw>& AB'");
    EXPECT_TRUE(read.Find("t")->GetBool());
    // The base64 text is broken by line ends and indentation: AAEC gives 00 01 02 and /w== gives
    // FF, four bytes in all.
    EXPECT_EQ(read.Find("data")->GetString(), std::string("\0\x01\x02\xFF", 4));
    // For a repeated key the later value wins.
    EXPECT_EQ(read.Find("dup")->GetInteger(), 2);

    // A bare value without the plist element is accepted too.
    ASSERT_TRUE(Parse("<array><integer>7</integer></array>", read, error)) << error;
    EXPECT_EQ(read.GetArray().at(0).GetInteger(), 7);
}

TEST(PropertyList, MalformedXmlNamesTheLine)
{
    const struct
    {
        const char* body;
        int line; // of the fault, counting the two header lines of Wrap
    } rows[] = {
        {"<dict>\n<key>a</key>\n<integer>x</integer>\n</dict>", 5},
        {"<dict>\n<key>a</key>\n<integer>99999999999999999999</integer>\n</dict>", 5},
        {"<dict>\n<integer>1</integer>\n</dict>", 4},
        {"<dict>\n<key>a</key>\n</dict>", 5},
        {"<array>\n<string>a</strong>\n</array>", 4},
        {"<array>\n<string>&bogus;</string>\n</array>", 4},
        {"<array>\n<string>&#0;</string>\n</array>", 4},
        {"<array>\n<string>\x01</string>\n</array>", 4},
        {"<array>\n<string>\xC3\x28</string>\n</array>", 4},
        {"<array>\n<date>2020-13-01T00:00:00Z</date>\n</array>", 4},
        {"<array>\n<data>@@@@</data>\n</array>", 4},
        {"<array>\n<widget/>\n</array>", 4},
        {"<array>\n<string>open", 5},
        {"<dict>\n<key>a</key><string>b</string>\n</dict>\n</plist>\n<extra/>", 7},
    };
    for (const auto& row : rows)
    {
        // Starts as a non-null value, so the null check below proves that a failed parse clears
        // the output.
        Value read = Value::Integer(5);
        std::string error;
        EXPECT_FALSE(Parse(Wrap(row.body), read, error)) << row.body;
        EXPECT_TRUE(read.IsNull()) << row.body;
        EXPECT_EQ(error.rfind("line " + std::to_string(row.line) + ":", 0), 0u) << row.body << " -> " << error;
    }
    Value read;
    std::string error;
    EXPECT_FALSE(Parse("", read, error));
    EXPECT_FALSE(Parse("<plist/>", read, error));
}

TEST(PropertyList, NestingIsBounded)
{
    // The tags are balanced, so depth is the only thing that can be wrong with the text.
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<array>";
        for (int i = 0; i < depth; ++i)
            text += "</array>";
        return text;
    };
    Value read;
    std::string error;
    // The limit itself is still accepted; one level more is refused.
    EXPECT_TRUE(Parse(nested(kMaxPropertyListNesting), read, error)) << error;
    EXPECT_FALSE(Parse(nested(kMaxPropertyListNesting + 1), read, error));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
    EXPECT_FALSE(Parse(nested(100000), read, error)) << "no stack exhaustion";
}

// A binary property list from its objects (each given as its encoded bytes) and a top object.
std::string BinaryPlist(const std::vector<std::string>& objects, uint64_t top = 0, uint64_t claimedCount = 0)
{
    // Lays the parts out in file order: header, objects, offset table, 32-byte trailer. Offsets
    // count from the start of the file, so the first object is at 8.
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const std::string& object : objects)
    {
        offsets.push_back(out.size());
        out += object;
    }
    const uint64_t table = out.size();
    // Each offset is written as one byte, so every object has to start below 256.
    for (uint64_t offset : offsets)
        out += static_cast<char>(offset);
    std::string trailer(32, '\0');
    trailer[6] = 1; // offset size
    trailer[7] = 1; // reference size
    // Zero means the real number of objects; another value lets a test claim more than the table
    // holds.
    const uint64_t count = claimedCount ? claimedCount : objects.size();
    // The three numbers are big-endian: a count of 7 leaves bytes 8 to 14 zero and puts 7 in byte
    // 15.
    for (int i = 0; i < 8; ++i)
    {
        trailer[8 + i] = static_cast<char>(count >> (56 - 8 * i));
        trailer[16 + i] = static_cast<char>(top >> (56 - 8 * i));
        trailer[24 + i] = static_cast<char>(table >> (56 - 8 * i));
    }
    return out + trailer;
}

// The top object D2 01 03 02 04 is a dictionary of two pairs, with both key references (1, 3)
// before both value references (2, 4). Literals such as "\x51" "a" are split because the hex
// escape would otherwise take the letter as another digit.
TEST(PropertyList, ReadsTheBinaryFormWithItsBoundsChecked)
{
    // {"a": 1, "b": [true, "xy"]}
    const std::vector<std::string> objects = {
        std::string("\xD2\x01\x03\x02\x04", 5), "\x51" "a", std::string("\x10\x01", 2), "\x51" "b", std::string("\xA2\x05\x06", 3), "\x09",
        "\x52" "xy"};
    Value read;
    std::string error;
    const std::string good = BinaryPlist(objects);
    ASSERT_TRUE(ParsePropertyList(good.data(), good.size(), read, error)) << error;
    EXPECT_EQ(read.Find("a")->GetInteger(), 1);
    ASSERT_EQ(read.Find("b")->GetArray().size(), 2u);
    EXPECT_EQ(read.Find("b")->GetArray()[1].GetString(), "xy");

    // Each row breaks one bound. The first claims 127 characters where 36 bytes remain, counting
    // the table and trailer; the self-reference is an array whose one element is the array itself.
    const struct
    {
        const char* what;
        std::string bytes;
    } bad[] = {
        {"string count beyond the bytes left", BinaryPlist({"\x5F\x10\x7F" "abc"})},
        {"array count beyond the bytes left", BinaryPlist({"\xAF\x10\x40\x00"})},
        {"reference out of range", BinaryPlist({std::string("\xA1\x09", 2)})},
        {"object count beyond the table", BinaryPlist({"\x09"}, 0, 1000)},
        {"top object out of range", BinaryPlist({"\x09"}, 3)},
        {"self-reference", BinaryPlist({std::string("\xA1\x00", 2)})},
        {"truncated", std::string("bplist00\x09", 9)},
    };
    for (const auto& row : bad)
    {
        EXPECT_FALSE(ParsePropertyList(row.bytes.data(), row.bytes.size(), read, error)) << row.what;
        EXPECT_EQ(error.rfind("offset ", 0), 0u) << row.what << ": " << error;
    }

    // Shared references that would expand a few bytes into 2^40 values are refused quickly.
    std::vector<std::string> doubling;
    // Object i is an array that refers twice to object i + 1, up to object 40, a plain true. The
    // file is 202 bytes long and has no cycle, so a check for self-reference alone would let it
    // through.
    for (int i = 0; i < 40; ++i)
        doubling.push_back(std::string("\xA2", 1) + static_cast<char>(i + 1) + static_cast<char>(i + 1));
    doubling.push_back("\x09");
    const std::string bomb = BinaryPlist(doubling);
    EXPECT_FALSE(ParsePropertyList(bomb.data(), bomb.size(), read, error));
}

// A binary property list holding one date, given as seconds since 2001 (the binary form's own).
std::string BinaryDate(double since2001)
{
    // Copies the bits of the double, which then follow the 0x33 marker high byte first: 1.0
    // becomes 33 3F F0 and six zero bytes.
    uint64_t raw;
    std::memcpy(&raw, &since2001, sizeof(raw));
    std::string object = "\x33";
    for (int i = 0; i < 8; ++i)
        object += static_cast<char>(raw >> (56 - 8 * i));
    return BinaryPlist({object});
}

double ReadDate(const std::string& bytes)
{
    Value read;
    std::string error;
    // Expectations rather than assertions, because gtest's fatal assertions need a function that
    // returns void.
    EXPECT_TRUE(ParsePropertyList(bytes.data(), bytes.size(), read, error)) << error;
    EXPECT_EQ(read.GetKind(), Value::Kind::kDate);
    return read.GetDate();
}

TEST(PropertyList, DatesKeepTheirMicrosecondsThroughTheXmlForm)
{
    // Binary → XML → read: the XML reader's value is the binary reader's, bit for bit.
    const struct
    {
        // 131136.539736 is one day (86400) plus 44736.539736 seconds, or 12:25:36.539736 on 2
        // January.
        double since2001;
        // A whole second is written without a fraction, any other with six digits. Before 1970 the
        // seconds must round down: a quarter second before it is 23:59:59.75 of the previous day.
        const char* text;
    } rows[] = {
        {131136.539736, "2001-01-02T12:25:36.539736Z"},
        {0.0, "2001-01-01T00:00:00Z"},
        {-0.5, "2000-12-31T23:59:59.500000Z"},
        {-978307200.25, "1969-12-31T23:59:59.750000Z"},
        {0.000001, "2001-01-01T00:00:00.000001Z"},
        {252423993599.5, "9999-12-31T23:59:59.500000Z"},
        {-63145526400.0, "0000-01-01T00:00:00Z"},
    };
    for (const auto& row : rows)
    {
        const double date = ReadDate(BinaryDate(row.since2001));
        std::string text, error;
        ASSERT_TRUE(WritePropertyListXML(Value::Date(date), text, error)) << error;
        EXPECT_NE(text.find(std::string("<date>") + row.text + "</date>"), std::string::npos) << text;
        const double again = ReadDate(text);
        // Compares the bits, which is stricter than ==: it would tell 0.0 from -0.0.
        EXPECT_EQ(std::memcmp(&again, &date, sizeof(double)), 0) << row.text << ": " << again << " against " << date;
    }
    // Random dates at the microsecond across the years 0 to 9999 do the same.
    uint64_t state = 88172645463325252ull;
    int mismatches = 0;
    for (int i = 0; i < 20000; ++i)
    {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        // The lowest result is the start of year 0, and the highest stays below the end of year
        // 9999.
        const int64_t micros = static_cast<int64_t>(state % 315537897600000000ull) - 63145526400000000ll;
        // Parsing the decimal rounds once. Many of these counts exceed 2^53, so converting to
        // double and then dividing by a million could round twice.
        const std::string decimal = std::to_string(micros) + "e-6";
        double since2001 = 0.0;
        std::from_chars(decimal.data(), decimal.data() + decimal.size(), since2001);
        const double date = ReadDate(BinaryDate(since2001));
        std::string text, error;
        ASSERT_TRUE(WritePropertyListXML(Value::Date(date), text, error)) << error;
        const double again = ReadDate(text);
        // Reports the first five mismatches only, so a general failure does not flood the output.
        if (std::memcmp(&again, &date, sizeof(double)) != 0 && mismatches++ < 5)
            ADD_FAILURE() << decimal << " since 2001: " << text;
    }
    // Both forms read; a fraction needs its digits and the Z.
    Value read;
    std::string error;
    EXPECT_TRUE(Parse(Wrap("<date>2001-01-02T12:25:36.5Z</date>"), read, error)) << error;
    // 978307200 seconds from 1970 to 2001, plus 86400 and 44736.5. The half is exact in binary, so
    // plain equality holds.
    EXPECT_EQ(read.GetDate(), 978438336.5);
    EXPECT_FALSE(Parse(Wrap("<date>2001-01-02T12:25:36.Z</date>"), read, error));
    EXPECT_FALSE(Parse(Wrap("<date>2001-01-02T12:25:36.5</date>"), read, error));
}

TEST(PropertyList, DatesTheXmlFormCannotHoldAreClampedWithAWarning)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        // NaN becomes the start of 1970, and values out of range go to the nearer end.
        // 253402300800 is the first second of the year 10000, just past the limit.
        double date;
        const char* text;
    } rows[] = {
        {std::nan(""), "1970-01-01T00:00:00Z"}, {inf, "9999-12-31T23:59:59Z"}, {-inf, "0000-01-01T00:00:00Z"},
        {-1e300, "0000-01-01T00:00:00Z"}, {1e300, "9999-12-31T23:59:59Z"}, {253402300800.0, "9999-12-31T23:59:59Z"},
    };
    for (const auto& row : rows)
    {
        // A new capture for each row, so the count below covers this row's warning alone.
        NSLogCapture log;
        std::string text, error;
        ASSERT_TRUE(WritePropertyListXML(Value::MakeDictionary({{"when", Value::Date(row.date)}}), text, error)) << error;
        EXPECT_NE(text.find(std::string("<date>") + row.text + "</date>"), std::string::npos) << row.date << "\n" << text;
        ASSERT_EQ(NSLogCapture::Lines().size(), 1u) << row.date;
        EXPECT_NE(NSLogCapture::Lines()[0].find("the date under the key \"when\""), std::string::npos) << NSLogCapture::Lines()[0];
    }
}

TEST(PropertyList, TextRulesOfTheStoredForm)
{
    const struct
    {
        // A std::string, because one row holds a NUL that a C string would lose.
        std::string text;
        // The refused rows include an overlong slash (C0 AF), a surrogate (ED A0 80), U+FFFE, a
        // code point past U+10FFFF, a cut sequence and a stray continuation byte. U+10FFFF itself
        // and DEL are accepted.
        bool storable;
    } rows[] = {
        {"plain", true}, {"tab\tlf\ncr\r", true}, {"\xE2\x82\xAC", true}, {"\xF4\x8F\xBF\xBF", true},
        {std::string("nul\0", 4), false}, {"bell\x07", false}, {"\x7F", true}, {"\xC0\xAF", false}, {"\xED\xA0\x80", false},
        {"\xEF\xBF\xBE", false}, {"\xF4\x90\x80\x80", false}, {"\xE2\x82", false}, {"\x80", false},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(IsPropertyListText(row.text), row.storable) << row.text;
        std::string text, error;
        EXPECT_EQ(WritePropertyListXML(Value::String(row.text), text, error), row.storable) << row.text;
        // Keys follow the same rule as string values.
        EXPECT_EQ(WritePropertyListXML(Value::MakeDictionary({{row.text, Value::Integer(1)}}), text, error), row.storable) << row.text;
    }
    std::string text, error;
    EXPECT_FALSE(WritePropertyListXML(Value(), text, error));
    // The array shows that a value with no stored form is found below the top level too; the error
    // names its class.
    EXPECT_FALSE(WritePropertyListXML(Value::MakeArray({Value::Object(MakeNSRef<NSObject>())}), text, error));
    EXPECT_NE(error.find("NSObject"), std::string::npos) << error;
}
} // namespace
