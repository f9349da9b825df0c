// The URL codec and web forms: the escaping and unescaping table with its quirks, a thousand
// random byte strings against python's urllib.parse, form bodies and headers, and the shared
// random sequence that making forms moves.
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/WebRequestModule/FormTextCodec.h"
#include "Managed/OndrelEngine/WebRequestModule/WebForm.h"
#include "Managed/OndrelEngine/WebRequestModule/WebRequestUtils.h"
#include "Tests/Managed/OndrelEngine/WebRequestModule/WebTestText.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

// Named, so that the names below stay out of the files batched with this one.
namespace FormTextCodecTests
{
using OndrelEngine::Networking::FormTextCodec;
using OndrelEngine::Networking::WebForm;
using namespace WebTestText;

// The caller must hold the result for as long as it uses managed arrays, text or the codec.
std::unique_ptr<ScriptHarness::Harness> WebHarness()
{
    return std::make_unique<ScriptHarness::Harness>(std::vector<std::string>{"OndrelEngine.OndrelWebRequestModule.dll"});
}

// Takes and returns raw bytes, so zero bytes and invalid UTF-8 pass through. Needs a live harness,
// as Decoded does.
std::string Encoded(const std::string& bytes)
{
    return FromBytes(FormTextCodec::UrlEncodeBytes(Bytes(bytes)));
}

std::string Decoded(const std::string& bytes)
{
    return FromBytes(FormTextCodec::UrlDecodeBytes(Bytes(bytes)));
}

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Read as unsigned char because a negative char would index before the digits: 0xe9 must give
    // 14 and 9, "e9".
    for (unsigned char c : bytes)
    {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// An empty line in the middle is kept, but the newline that ends the text adds no further line, so
// the count equals the number of lines printed.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The printable bytes URL encoding leaves alone: what python must keep as safe.
std::string SafeSet()
{
    auto harness = WebHarness();
    std::string safe;
    // Starts after the space, which also encodes to a single byte, '+', and would pass for a safe
    // one. The range ends before 0x7f, which is escaped.
    for (int b = 33; b < 127; ++b)
        if (Encoded(std::string(1, static_cast<char>(b))).size() == 1)
            safe += static_cast<char>(b);
    return safe;
}

TEST(FormTextCodec, EscapesAndUnescapesAsTheTableSays)
{
    auto harness = WebHarness();
    struct Case
    {
        std::string in;
        std::string encoded;
    };
    // The text with a zero byte gives its length, since a string built from the bare literal would
    // end at that byte.
    const Case encodings[] = {
        {"x y", "x+y"},
        {std::string("\n"), "%0A"},
        {std::string("\x7f"), "%7F"},
        {"~-._", "~-._"}, // never in the forbidden set
        {"a+b&c=d%", "a%2Bb%26c%3Dd%25"},
        {std::string("\xc3\xa9\x00", 3), "%C3%A9%00"},
        {"", ""},
    };
    for (const Case& c : encodings)
        EXPECT_EQ(Encoded(c.in), c.encoded) << Hex(c.in);
    // The same struct read the other way: `in` is the escaped text and `encoded` the expected
    // decoded bytes.
    const Case decodings[] = {
        {"a+b%2", "a b%2"}, // the trailing escape lacks a digit and is copied
        {"%41%42", "AB"},
        {"%G1", "?"},   // 'A'-'K' count as digits 10-20: above 15 gives '?'
        {"%4g", "?"},   // any other byte keeps its own value: '?' too
        {"%zz", "?"},
        {"%4a%4A", "JJ"},
        {"%", "%"},
        {"%%41", "?1"}, // the first escape's digits are "%4": '%' (37) is above 15
        {"50%", "50%"},
        {"", ""},
    };
    for (const Case& c : decodings)
        EXPECT_EQ(Decoded(c.in), c.encoded) << c.in;
    // The high digit comes first, and the digit table passed in decides the letter case.
    EXPECT_EQ(FromBytes(FormTextCodec::ByteToHexPair(0xa7, FormTextCodec::S().hexDigitsLower)), "a7");
    // An empty pattern matches, while one that would run past the end does not: at index 2 of
    // "abc" only one byte is left for "cd".
    EXPECT_TRUE(FormTextCodec::MatchesAt(Bytes("abc"), 1, Bytes("")));
    EXPECT_FALSE(FormTextCodec::MatchesAt(Bytes("abc"), 2, Bytes("cd")));
    EXPECT_TRUE(FormTextCodec::ContainsByte(Bytes("abc"), 'c'));
    // A default-constructed array is a null reference, not an empty array.
    EXPECT_EQ(Raised([] { FormTextCodec::UrlEncodeBytes(mr::Array<uint8_t>()); }), "System.NullReferenceException: (null)");
    // Space replacements of every length, and a run long enough to end on its last few bytes.
    const std::pair<std::string, std::string> spaces[] = {
        {"", "a%01b%2Bc"}, {"_", "a_%01_b%2Bc_"}, {"%20", "a%20%01%20b%2Bc%20"}, {"SPACE", "aSPACE%01SPACEb%2BcSPACE"}};
    for (const auto& [replacementText, expected] : spaces)
    {
        // Before C++20 a lambda cannot capture a structured binding, so it captures this reference
        // instead.
        const std::string& replacement = replacementText;
        const auto encode = [&](const std::string& text) {
            return FromBytes(FormTextCodec::Encode(Bytes(text), '%', Bytes(replacement), FormTextCodec::S().urlForbidden,
                FormTextCodec::S().hexDigitsUpper));
        };
        std::string longIn, longExpected;
        // Each copy is 8 bytes with three spaces and two escaped bytes, so its output is 9 bytes
        // plus three replacements: 9 for the empty one, 24 for "SPACE". Bytes are encoded
        // independently, so the expected text simply repeats.
        for (int k = 0; k < 40; ++k)
        {
            longIn += "a \x01 b+c ";
            longExpected += expected;
        }
        EXPECT_EQ(encode("a \x01 b+c "), expected) << replacement;
        EXPECT_EQ(encode(longIn), longExpected) << replacement;
    }
    // An empty space replacement would never advance: each byte is copied instead.
    EXPECT_EQ(FromBytes(FormTextCodec::Decode(Bytes("a+%41"), '%', Bytes(""))), "a+A");
    // The escapes become the bytes C3 A9 first, and these are then read together as one UTF-8
    // character.
    EXPECT_EQ(Utf8(OndrelEngineInternal::WebRequestUtils::UrlDecodeText(Text("caf%C3%A9+au+lait"))), "caf\xc3\xa9 au lait");
}

TEST(FormTextCodec, MatchesPythonsUrllibOverRandomBytes)
{
    // Taken before the harness below is made, because SafeSet creates and destroys one of its own.
    const std::string safe = SafeSet();
    auto harness = WebHarness();
    // The fixed seed repeats the same byte strings on each run, so a failure can be reproduced.
    std::mt19937 random(20261220);
    std::vector<std::string> inputs;
    for (int i = 0; i < 1000; ++i)
    {
        // Lengths run from 0 to 39, so empty input is covered too.
        std::string bytes(random() % 40, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() % 256);
        inputs.push_back(bytes);
    }
    // Well-formed escaped texts: unreserved letters, pluses and escapes with either digit case.
    std::vector<std::string> escaped;
    const std::string plain = "abcXYZ019-._~";
    const std::string digits = "0123456789abcdefABCDEF";
    // Every '%' here is followed by two hex digits. On malformed escapes the two decoders differ
    // by design of the table above: the codec gives '?' for "%zz", where python copies the text.
    for (int i = 0; i < 1000; ++i)
    {
        std::string text;
        for (int n = static_cast<int>(random() % 30); n > 0; --n)
        {
            // One piece in four is a plus, one an escape, and the other two are plain characters.
            const unsigned pick = random() % 4;
            if (pick == 0)
                text += '+';
            else if (pick == 1)
                text += std::string("%") + digits[random() % digits.size()] + digits[random() % digits.size()];
            else
                text += plain[random() % plain.size()];
        }
        escaped.push_back(text);
    }
    TemporaryFolder folder;
    {
        // The streams close at the end of this block, which flushes the files before python reads
        // them.
        std::ofstream in(folder / "in.txt");
        // In hex because the random bytes may include newlines, which would break the
        // one-input-per-line format.
        for (const std::string& bytes : inputs)
            in << Hex(bytes) << "\n";
        std::ofstream texts(folder / "escaped.txt");
        for (const std::string& text : escaped)
            texts << text << "\n";
        std::ofstream script(folder / "quote.py");
        // The safe set is passed in hex so that a quote or backslash in it cannot end the python
        // literal. unquote_to_bytes leaves '+' alone, so the script turns it into a space first;
        // doing that after unescaping would also change the pluses that came from "%2B". The 'E '
        // and 'D ' prefixes tell encoded lines from decoded ones.
        script << "import sys, urllib.parse\n"
                  "safe = bytes.fromhex('"
               << Hex(safe)
               << "').decode('ascii')\n"
                  "for line in open(sys.argv[0].replace('quote.py', 'in.txt')):\n"
                  "    print('E ' + urllib.parse.quote_plus(bytes.fromhex(line.strip()), safe=safe))\n"
                  "for line in open(sys.argv[0].replace('quote.py', 'escaped.txt')):\n"
                  "    print('D ' + urllib.parse.unquote_to_bytes(line.rstrip('\\n').replace('+', ' ')).hex())\n";
    }
    const std::vector<std::string> lines = Lines(RunPython(folder / "quote.py"));
    // Stops the test here on a mismatch, since the loops below index `lines` without a check of
    // their own.
    ASSERT_EQ(lines.size(), inputs.size() + escaped.size()) << (lines.empty() ? "python printed nothing" : lines.front());
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ("E " + Encoded(inputs[i]), lines[i]) << Hex(inputs[i]);
    // The decoded lines follow all the encoded ones, hence the offset.
    for (size_t i = 0; i < escaped.size(); ++i)
        EXPECT_EQ("D " + Hex(Decoded(escaped[i])), lines[inputs.size() + i]) << escaped[i];
}

TEST(WebForm, BodiesEscapeNamesAndValuesAndHeadersAreNewEachRead)
{
    auto harness = WebHarness();
    mr::Ref<WebForm> form = mr::New<WebForm>();
    // A form without fields has an empty body.
    EXPECT_EQ(FromBytes(form->get_bodyBytes()), "");
    form->AppendField(Text("a"), Text("1"));
    form->AppendField(Text("b"), Text("x y"));
    EXPECT_EQ(FromBytes(form->get_bodyBytes()), "a=1&b=x+y");
    // Names repeat as separate fields; names are UTF-8, values in the field's encoding.
    form->AppendField(Text("na me\xc3\xa9"), Text("\xc3\xa9&"), System::Text::Encoding::get_Latin1());
    form->AppendField(Text("a"), Text("2"));
    // The same letter is C3 A9 in the name but E9 in the Latin-1 value. The '&' inside the value
    // is escaped, so it cannot be taken for a field separator.
    EXPECT_EQ(FromBytes(form->get_bodyBytes()), "a=1&b=x+y&na+me%C3%A9=%E9%26&a=2");
    mr::Ref<WebForm::HeaderMap> first = form->get_bodyHeaders();
    mr::Ref<WebForm::HeaderMap> second = form->get_bodyHeaders();
    // Each read builds a new map, so the two references point at different objects.
    EXPECT_NE(first.ObjectStart(), second.ObjectStart());
    EXPECT_EQ(first->get_Count(), 1);
    EXPECT_EQ(Utf8(first->get_Item(Text("Content-Type"))), "application/x-www-form-urlencoded");
    EXPECT_FALSE(first->ContainsKey(Text("content-type"))); // default key comparison
}

TEST(WebForm, ThreeFormsAdvanceTheSharedRandomSequenceBy120Draws)
{
    auto harness = WebHarness();
    // Static because the counting lambda is converted to a plain function pointer and cannot
    // capture locals. They are reset below, as statics keep their values if the test runs again in
    // the same process.
    static int draws;
    static bool rangeHeld;
    draws = 0;
    rangeHeld = true;
    ScriptingTestHarness::FakeInternalCall counting{"OndrelEngine.Random::RandomRangeInt(System.Int32,System.Int32)", +[](int32_t min, int32_t max) {
                                                        ++draws;
                                                        // Once false it stays false, so a single draw with
                                                        // another range fails the test.
                                                        rangeHeld = rangeHeld && min == 48 && max == 110;
                                                        return min;
                                                    }};
    for (int i = 0; i < 3; ++i)
        mr::New<WebForm>();
    // 120 draws over three forms is 40 for each. A change in that number would shift the values
    // that later users of the shared sequence receive.
    EXPECT_EQ(draws, 120);
    EXPECT_TRUE(rangeHeld);
}
} // namespace FormTextCodecTests
