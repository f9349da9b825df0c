/*
 * Implements the property list value type and converts it to and from stored bytes: XML and binary
 * are read, XML is written. ParsePropertyList picks BinaryReader or XmlReader by the first eight
 * bytes; both build a PropertyListValue tree by recursion, limit its nesting and keep the first
 * error they meet. WritePropertyListXML walks such a tree with WriteValue, which follows the same
 * text rule and date format as the XML reader, so that what it writes can be read again.
 * DescribePropertyList borrows the writer to show simple values in messages.
 */
#include "Platform/Foundation/PropertyList.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>

#include "Platform/Foundation/NSLog.h"

// ---------------------------------------------------------------------------------------------
// Values

PropertyListValue PropertyListValue::Bool(bool value)
{
    PropertyListValue v;
    v.m_Kind = Kind::kBool;
    v.m_Bool = value;
    return v;
}

PropertyListValue PropertyListValue::Integer(int64_t value)
{
    PropertyListValue v;
    v.m_Kind = Kind::kInteger;
    v.m_Integer = value;
    return v;
}

PropertyListValue PropertyListValue::Float(float value)
{
    PropertyListValue v;
    v.m_Kind = Kind::kFloat;
    // Widening to double loses nothing; the kind remembers that the value should be printed with a
    // float's digits.
    v.m_Real = value;
    return v;
}

PropertyListValue PropertyListValue::Double(double value)
{
    PropertyListValue v;
    v.m_Kind = Kind::kDouble;
    v.m_Real = value;
    return v;
}

PropertyListValue PropertyListValue::String(std::string_view text)
{
    // The text is taken unchecked. IsPropertyListText is applied where it matters: by the readers,
    // by the defaults store and again by the writer.
    PropertyListValue v;
    v.m_Kind = Kind::kString;
    v.m_Text.assign(text.data(), text.size());
    return v;
}

PropertyListValue PropertyListValue::Data(std::string_view bytes)
{
    // Bytes share m_Text with strings and differ by kind alone, which is why the writer fetches
    // them with GetString().
    PropertyListValue v;
    v.m_Kind = Kind::kData;
    v.m_Text.assign(bytes.data(), bytes.size());
    return v;
}

PropertyListValue PropertyListValue::Date(double secondsSince1970)
{
    // A date shares m_Real with the floating kinds; the kind keeps it from being taken for a
    // number in GetDouble() and GetInteger().
    PropertyListValue v;
    v.m_Kind = Kind::kDate;
    v.m_Real = secondsSince1970;
    return v;
}

PropertyListValue PropertyListValue::MakeArray(Array items)
{
    PropertyListValue v;
    v.m_Kind = Kind::kArray;
    v.m_Array = std::move(items);
    return v;
}

PropertyListValue PropertyListValue::MakeDictionary(Dictionary entries)
{
    PropertyListValue v;
    v.m_Kind = Kind::kDictionary;
    v.m_Dictionary = std::move(entries);
    return v;
}

PropertyListValue PropertyListValue::Object(NSRef<NSObject> object)
{
    PropertyListValue v;
    // A null reference gives a null value, so a value of kind kObject has an object behind it.
    // WriteValue and DescribePropertyList rely on that when they ask for its class name without a
    // test.
    if (!object)
        return v;
    v.m_Kind = Kind::kObject;
    v.m_Object = std::move(object);
    return v;
}

// Gives the Objective-C type-encoding character of a number; 0 stands for kinds that are not
// numbers, such as strings and dates.
char PropertyListValue::ObjCType() const
{
    switch (m_Kind)
    {
        case Kind::kBool: return 'c'; // the platform's boolean is a signed char
        case Kind::kInteger: return 'q';
        case Kind::kFloat: return 'f';
        case Kind::kDouble: return 'd';
        default: return 0;
    }
}

// Numbers are true when not zero, which includes NaN. Strings are not interpreted: the text "1"
// gives false.
bool PropertyListValue::GetBool() const
{
    switch (m_Kind)
    {
        case Kind::kBool: return m_Bool;
        case Kind::kInteger: return m_Integer != 0;
        case Kind::kFloat:
        case Kind::kDouble: return m_Real != 0.0;
        default: return false;
    }
}

// Converts with saturation, because casting a double outside the int64_t range is undefined
// behaviour: 1e30 gives the largest value, -1e30 the smallest and NaN gives 0.
int64_t PropertyListValue::GetInteger() const
{
    switch (m_Kind)
    {
        case Kind::kBool: return m_Bool ? 1 : 0;
        case Kind::kInteger: return m_Integer;
        case Kind::kFloat:
        case Kind::kDouble:
            if (std::isnan(m_Real))
                return 0;
            // This literal rounds to 2^63 as a double, one past the largest int64_t, so the test
            // has to include equality.
            if (m_Real >= 9223372036854775807.0)
                return std::numeric_limits<int64_t>::max();
            if (m_Real <= -9223372036854775808.0)
                return std::numeric_limits<int64_t>::min();
            // The cast cuts towards zero: 2.7 gives 2 and -2.7 gives -2.
            return static_cast<int64_t>(m_Real);
        default: return 0;
    }
}

double PropertyListValue::GetDouble() const
{
    switch (m_Kind)
    {
        case Kind::kBool: return m_Bool ? 1.0 : 0.0;
        // Beyond 2^53 a double no longer holds every integer: 9007199254740993 becomes
        // 9007199254740992.
        case Kind::kInteger: return static_cast<double>(m_Integer);
        case Kind::kFloat:
        case Kind::kDouble: return m_Real;
        default: return 0.0;
    }
}

// The pointer leads into this value's own dictionary, so it goes stale when the entry is removed
// or the value is replaced. Asking a value that is not a dictionary is allowed and finds nothing.
const PropertyListValue* PropertyListValue::Find(std::string_view key) const
{
    if (m_Kind != Kind::kDictionary)
        return nullptr;
    auto it = m_Dictionary.find(key);
    return it == m_Dictionary.end() ? nullptr : &it->second;
}

// The kinds must match first, so Integer(1) differs from Double(1.0). A Float also differs from
// what the XML reader makes of it, since a <real> is read as a Double. Containers compare item by
// item through this same operator.
bool PropertyListValue::operator==(const PropertyListValue& other) const
{
    if (m_Kind != other.m_Kind)
        return false;
    switch (m_Kind)
    {
        case Kind::kNull: return true;
        case Kind::kBool: return m_Bool == other.m_Bool;
        case Kind::kInteger: return m_Integer == other.m_Integer;
        case Kind::kFloat:
        case Kind::kDouble:
        // Two NaNs count as equal here, unlike with plain ==, so that a value equals its own copy.
        case Kind::kDate: return m_Real == other.m_Real || (std::isnan(m_Real) && std::isnan(other.m_Real));
        case Kind::kString:
        case Kind::kData: return m_Text == other.m_Text;
        case Kind::kArray: return m_Array == other.m_Array;
        case Kind::kDictionary: return m_Dictionary == other.m_Dictionary;
        case Kind::kObject: return m_Object == other.m_Object;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Text rules shared by both directions

bool IsPropertyListText(std::string_view text)
{
    // Decodes UTF-8 by hand, as unsigned bytes so that the comparisons with 0x80 hold where char
    // is signed. Text passes when each sequence is well formed and names a character XML 1.0
    // admits; empty text passes.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end)
    {
        const unsigned c = *p;
        if (c < 0x80)
        {
            // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0
            // admits, even as a character reference.
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++p;
            continue;
        }
        int length;
        uint32_t code;
        // The lead byte gives the length and the top bits of the code. A stray continuation byte
        // (0x80 to 0xBF) or a lead from 0xF8 up matches none of the patterns. For C3 A9 the length
        // is 2, the code starts as 3 and the second byte makes it (3 << 6) | 0x29 = 0xE9.
        if ((c & 0xE0) == 0xC0) { length = 2; code = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { length = 3; code = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { length = 4; code = c & 0x07; }
        else return false;
        // Checked before the continuation bytes are touched, as a sequence cut off at the end
        // would otherwise be read past the buffer.
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i)
        {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Smallest code that needs each length, indexed by the length. It refuses overlong forms:
        // C0 80 decodes to 0, which is below 0x80. Surrogates, 0xFFFE and 0xFFFF are refused as
        // well, since they are not XML characters.
        static const uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
            return false;
        p += length;
    }
    return true;
}

namespace PropertyListDetail
{
// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of its year.
    y -= m <= 2;
    // The Gregorian calendar repeats after 400 years, or 146097 days. Subtracting 399 first makes
    // the division round down for negative years: -1 lands in era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 gives the days before that month: for April,
    // month 1, it is 155 / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 1970-01-01 the era is 4, the
    // year in it 369 and the day of that era 135080; 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years and 400-year eras; FormatDate uses
// it for the date part.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days counted so far, so that dividing by 365 gives the year in the era.
    // The last term matters on the final day, 146096: without it the result would be 146000 / 365
    // = 400, one year too many.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    // Goes back from the March-based year: January and February belong to the next calendar year.
    y += m <= 2;
}

// The binary form counts from 2001-01-01T00:00:00Z.
constexpr int64_t kSecondsFrom1970To2001 = 978307200;
// The first and the last second the XML form's four-digit years hold.
constexpr double kFirstXmlDate = -62167219200.0; // 0000-01-01T00:00:00Z
constexpr double kLastXmlDate = 253402300799.0;  // 9999-12-31T23:59:59Z

// "YYYY-MM-DDTHH:MM:SSZ", or with a fraction of a second before the Z ("…:SS.ffffffZ", any
// number of digits), read as the nearest double.
bool ParseDate(std::string_view text, double& seconds)
{
    // Six fields of fixed width, each of the first five followed by its own separator. A digit too
    // few or a wrong separator fails at once, and `seconds` is not written then.
    int values[6];
    const char* p = text.data();
    const char* end = p + text.size();
    static const char kSeparators[5] = {'-', '-', 'T', ':', ':'};
    static const int kDigits[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i)
    {
        int value = 0;
        for (int k = 0; k < kDigits[i]; ++k, ++p)
        {
            if (p >= end || *p < '0' || *p > '9')
                return false;
            value = value * 10 + (*p - '0');
        }
        if (i < 5)
        {
            if (p >= end || *p != kSeparators[i])
                return false;
            ++p;
        }
        values[i] = value;
    }
    std::string_view fraction;
    if (p < end && *p == '.')
    {
        const char* first = ++p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        fraction = std::string_view(first, static_cast<size_t>(p - first));
        // A point must be followed by at least one digit, so "12:00:00.Z" is refused.
        if (fraction.empty())
            return false;
    }
    // The Z has to be the last character; blanks or other text after it are refused.
    if (p >= end || *p != 'Z' || p + 1 != end)
        return false;
    // A second of 60 is let through for leap seconds; the sum below then counts it as the first
    // second of the next minute.
    if (values[1] < 1 || values[1] > 12 || values[2] < 1 || values[2] > 31 || values[3] > 23 || values[4] > 59 || values[5] > 60)
        return false;
    const int64_t days = DaysFromCivil(values[0], static_cast<unsigned>(values[1]), static_cast<unsigned>(values[2]));
    // Counted from 2001 and then moved to 1970 as the binary reader does, so that a date read
    // from the binary form and written here reads back as the same double.
    const int64_t whole = days * 86400 + values[3] * 3600 + values[4] * 60 + values[5] - kSecondsFrom1970To2001;
    // Without a fraction, or with one made of zeros, whole seconds are exact in a double and no
    // decimal text is needed. This also guarantees that the code below has a digit other than 0 to
    // work on.
    if (fraction.find_first_not_of('0') == std::string_view::npos)
    {
        seconds = static_cast<double>(whole) + static_cast<double>(kSecondsFrom1970To2001);
        return true;
    }
    // The exact decimal whole + 0.fraction, rounded once: before 2001 that is
    // -((-whole - 1) + (1 - 0.fraction)), whose fraction digits are the ten's complement.
    std::string decimal;
    if (whole >= 0)
        decimal = std::to_string(whole) + "." + std::string(fraction);
    else
    {
        // Example: whole = -2 with fraction "25" means -1.75. The nines' complement of "25" is
        // "74", adding one gives "75", and the integer part is -(-2) - 1 = 1, so the text becomes
        // "-1.75".
        std::string complement(fraction);
        for (char& digit : complement)
            digit = static_cast<char>('9' - (digit - '0'));
        // Adds one to the last digit and carries to the left: "10" turns into "89" and then "90".
        // The carry cannot run off the front, as that would take a fraction of zeros alone, which
        // has returned already.
        for (size_t i = complement.size(); i-- > 0;)
        {
            if (complement[i] != '9')
            {
                ++complement[i];
                break;
            }
            complement[i] = '0';
        }
        decimal = "-" + std::to_string(-whole - 1) + "." + complement;
    }
    double since2001 = 0.0;
    // from_chars rounds the decimal text correctly and ignores the locale. Adding the two parts as
    // doubles instead could round twice and miss the value the binary reader arrives at.
    const std::from_chars_result read = std::from_chars(decimal.data(), decimal.data() + decimal.size(), since2001);
    seconds = since2001 + static_cast<double>(kSecondsFrom1970To2001);
    return read.ec == std::errc() && read.ptr == decimal.data() + decimal.size();
}

// The date to the microsecond, with the fraction only when there is one; false for a date the
// four-digit years cannot hold.
bool FormatDate(double seconds, std::string& out)
{
    // The upper bound lies one second past the last one, so a fraction within 23:59:59 is still
    // accepted. Nothing has been appended to `out` when this returns false, which WriteValue
    // relies on.
    if (!std::isfinite(seconds) || seconds < kFirstXmlDate || seconds >= kLastXmlDate + 1.0)
        return false;
    // Both exact: the fraction of a double has no more bits than the double.
    double whole = std::floor(seconds);
    int64_t micros = std::llround((seconds - whole) * 1e6);
    // Rounding can fill up the second: 5.9999997 gives 1000000 microseconds, which would not fit
    // six digits, so it is carried and written as 6.
    if (micros == 1000000)
    {
        whole += 1.0;
        micros = 0;
    }
    if (whole > kLastXmlDate)
    {
        // Rounded past the last second: written as the clamp writes it.
        whole = kLastXmlDate;
        micros = 0;
    }
    const int64_t wholeSeconds = static_cast<int64_t>(whole);
    int64_t days = wholeSeconds / 86400;
    int64_t rest = wholeSeconds % 86400;
    // Division cuts towards zero, so times before 1970 leave a negative remainder. Second -1 gives
    // day 0 and rest -1, corrected to day -1 and rest 86399: 1969-12-31T23:59:59.
    if (rest < 0)
    {
        rest += 86400;
        --days;
    }
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    char buffer[48];
    // The range test at the top keeps the year between 0 and 9999, so %04d gives exactly the four
    // digits that ParseDate expects.
    int length = std::snprintf(buffer, sizeof(buffer), "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(y), m, d,
        static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    // Zero padding keeps the place value: 250 microseconds become ".000250".
    if (micros != 0)
        length += std::snprintf(buffer + length, sizeof(buffer) - static_cast<size_t>(length), ".%06lld", static_cast<long long>(micros));
    out.append(buffer, static_cast<size_t>(length));
    out += 'Z';
    return true;
}

// A date the XML form cannot hold, as the nearest one it can (NaN as the 1970 epoch).
double ClampDateForXml(double seconds)
{
    if (std::isnan(seconds))
        return 0.0;
    // Meant for dates that FormatDate has refused. The second branch takes whatever is not below
    // the first date, so one within the range would come back as the last date. Infinities go to
    // the end on their own side.
    return seconds < kFirstXmlDate ? kFirstXmlDate : kLastXmlDate;
}

// Gives the value 0 to 63 of a digit of the standard alphabet, and -1 for other characters. '=' is
// among those, so the decoder has to handle padding before it asks.
int Base64Digit(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Collects six bits per digit and emits a byte whenever eight are ready. "TWE=" gives 'M' after
// two digits and 'a' after the third, and the two bits left over are dropped. Missing padding is
// accepted. On failure `out` may hold the bytes decoded so far.
bool DecodeBase64(std::string_view text, std::string& out)
{
    uint32_t accumulator = 0;
    int bits = 0;
    bool padding = false;
    for (unsigned char c : text)
    {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        if (c == '=')
        {
            padding = true;
            continue;
        }
        const int digit = Base64Digit(c);
        // Once a '=' has been seen, only blanks and further '=' may follow; another digit is an
        // error.
        if (digit < 0 || padding)
            return false;
        // Old bits are shifted out at the top of the 32-bit value, which does no harm because at
        // most 12 of them are still needed.
        accumulator = (accumulator << 6) | static_cast<uint32_t>(digit);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            out.push_back(static_cast<char>((accumulator >> bits) & 0xFF));
        }
    }
    return true;
}

// Three bytes become four digits, and a rest of one or two bytes is filled up with '='. The output
// is one line without breaks, and empty input adds nothing.
void EncodeBase64(std::string_view bytes, std::string& out)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3)
    {
        // The uint8_t casts keep bytes from 0x80 up from being sign-extended, which would spoil
        // the neighbouring digits.
        const uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    // The loop leaves zero, one or two bytes. One byte gives two digits and "==", two bytes give
    // three digits and "=": "Ma" becomes "TWE=".
    if (i + 1 == bytes.size())
    {
        const uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += "==";
    }
    else if (i + 2 == bytes.size())
    {
        const uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8);
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += '=';
    }
}

// Appends the UTF-8 form of a code point (the caller checked its range).
void AppendUtf8(uint32_t code, std::string& out)
{
    // The lead byte carries the length and the top bits, and the following bytes carry six bits
    // each. 0x20AC takes the three-byte branch and gives E2 82 AC.
    if (code < 0x80)
        out += static_cast<char>(code);
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The text without the XML white space around it.
std::string_view TrimXmlSpace(std::string_view text)
{
    // Tests the four XML blanks itself, as isspace depends on the locale and accepts more. The
    // result is a view into the same characters, so it lives no longer than they do.
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

// Reads decimal or 0x-prefixed text with an optional sign. Sign and prefix are removed by hand,
// because from_chars takes neither for an unsigned number; that also makes a second sign, as in
// "--5", an error. `value` is written only on success.
bool ParseInteger(std::string_view text, int64_t& value)
{
    std::string_view t = TrimXmlSpace(text);
    bool negative = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+'))
    {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    // The length must exceed 2, so a bare "0x" stays decimal and then fails at the 'x'. "0x1F"
    // gives 31.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'))
    {
        base = 16;
        t.remove_prefix(2);
    }
    // Catches empty text as well as a sign with nothing after it.
    if (t.empty())
        return false;
    uint64_t magnitude = 0;
    auto result = std::from_chars(t.data(), t.data() + t.size(), magnitude, base);
    // Trailing characters are refused by the pointer test: "12a" stops at the 'a'.
    if (result.ec != std::errc() || result.ptr != t.data() + t.size())
        return false;
    if (negative)
    {
        if (magnitude > 9223372036854775808ull)
            return false;
        // The magnitude of the smallest int64_t, 2^63, does not fit the signed type, so it cannot
        // be cast and negated like the others.
        value = magnitude == 9223372036854775808ull ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    }
    else
    {
        if (magnitude > 9223372036854775807ull)
            return false;
        value = static_cast<int64_t>(magnitude);
    }
    return true;
}

bool ParseReal(std::string_view text, double& value)
{
    std::string_view t = TrimXmlSpace(text);
    // from_chars accepts a minus sign but no plus, so the plus is dropped here. It also
    // understands "inf" and "nan", which AppendReal produces for such values.
    if (!t.empty() && t[0] == '+')
        t.remove_prefix(1);
    if (t.empty())
        return false;
    auto result = std::from_chars(t.data(), t.data() + t.size(), value);
    // from_chars leaves `value` alone when the number is out of range, so strtod supplies it:
    // "1e999" becomes infinity and "1e-999" becomes 0. The copy into a string adds the terminating
    // zero that strtod needs and a view lacks.
    if (result.ec == std::errc::result_out_of_range)
    {
        // Under- and overflow read as the nearest representable value, as a C reader does.
        value = std::strtod(std::string(t).c_str(), nullptr);
        return true;
    }
    return result.ec == std::errc() && result.ptr == t.data() + t.size();
}

// ---------------------------------------------------------------------------------------------
// XML reader

class XmlReader
{
public:
    // Keeps pointers into the caller's bytes without copying them, and tag names are views into
    // them too, so the data has to outlive the call to Read. A reader serves one document, as
    // position, line and error are not reset.
    XmlReader(const char* data, size_t size) : m_P(data), m_End(data + size) {}

    bool Read(PropertyListValue& out, std::string& error)
    {
        // Skips a UTF-8 byte order mark, which would otherwise count as text before the first
        // element.
        if (m_End - m_P >= 3 && std::memcmp(m_P, "\xEF\xBB\xBF", 3) == 0)
            m_P += 3;
        bool ok = ReadDocument(out);
        // A failed read hands out a null value, not the part of the tree built so far. The line
        // number is where reading stopped, since nothing moves on after a failure.
        if (!ok)
        {
            error = "line " + std::to_string(m_Line) + ": " + m_Error;
            out = PropertyListValue();
        }
        return ok;
    }

private:
    // One tag as ReadTag found it: `closing` for </x>, `empty` for <x/>, and not both. `name`
    // points into the input.
    struct Tag
    {
        std::string_view name;
        bool closing = false;
        bool empty = false;
    };

    // Keeps the first message, which comes from the innermost failure. Returning false lets
    // callers write `return Fail(...)`.
    bool Fail(const char* message)
    {
        if (m_Error.empty())
            m_Error = message;
        return false;
    }

    // Moves forward while counting line feeds. Other methods must move through it, or the line in
    // error messages drifts; Read skips the byte order mark directly because it holds no line
    // feed. It stops at the end of the data.
    void Advance(size_t n)
    {
        for (size_t i = 0; i < n && m_P < m_End; ++i, ++m_P)
            if (*m_P == '\n')
                ++m_Line;
    }

    bool StartsWith(const char* text) const
    {
        const size_t n = std::strlen(text);
        // The length test comes first, so memcmp does not read past the end.
        return static_cast<size_t>(m_End - m_P) >= n && std::memcmp(m_P, text, n) == 0;
    }

    // Skips to just past `terminator`; false when it never comes.
    bool SkipPast(const char* terminator)
    {
        const size_t n = std::strlen(terminator);
        while (m_P < m_End)
        {
            if (StartsWith(terminator))
            {
                Advance(n);
                return true;
            }
            Advance(1);
        }
        return false;
    }

    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    void SkipSpace()
    {
        while (m_P < m_End && IsSpace(*m_P))
            Advance(1);
    }

    // Whitespace, comments, processing instructions and the document type.
    bool SkipMisc()
    {
        // Loops because these parts may follow each other in any order. It stops in front of
        // whatever comes next, be it an element, stray text or the end, and leaves judging that to
        // the caller.
        for (;;)
        {
            SkipSpace();
            if (StartsWith("<!--"))
            {
                if (!SkipPast("-->"))
                    return Fail("unterminated comment");
            }
            else if (StartsWith("<?"))
            {
                if (!SkipPast("?>"))
                    return Fail("unterminated processing instruction");
            }
            else if (StartsWith("<!DOCTYPE"))
            {
                // A document type may hold declarations in square brackets, each with its own '>'.
                // Only a '>' outside the brackets ends it.
                int brackets = 0;
                for (;;)
                {
                    if (m_P >= m_End)
                        return Fail("unterminated document type");
                    const char c = *m_P;
                    Advance(1);
                    if (c == '[')
                        ++brackets;
                    else if (c == ']')
                        --brackets;
                    else if (c == '>' && brackets <= 0)
                        break;
                }
            }
            else
                return true;
        }
    }

    // Expects the position to be on '<' and leaves it just past the matching '>'.
    bool ReadTag(Tag& tag)
    {
        if (m_P >= m_End || *m_P != '<')
            return Fail("expected an element");
        Advance(1);
        // Reset first because ReadDocument passes the same Tag in twice, for the <plist> element
        // and then for the value.
        tag = Tag();
        if (m_P < m_End && *m_P == '/')
        {
            tag.closing = true;
            Advance(1);
        }
        const char* nameStart = m_P;
        while (m_P < m_End && !IsSpace(*m_P) && *m_P != '>' && *m_P != '/')
            Advance(1);
        tag.name = std::string_view(nameStart, static_cast<size_t>(m_P - nameStart));
        if (tag.name.empty())
            return Fail("element without a name");
        // Attributes are skipped; quoted values may hold '>'.
        while (m_P < m_End && *m_P != '>')
        {
            if (*m_P == '"' || *m_P == '\'')
            {
                const char quote = *m_P;
                Advance(1);
                while (m_P < m_End && *m_P != quote)
                    Advance(1);
                if (m_P >= m_End)
                    return Fail("unterminated attribute value");
                Advance(1);
                continue;
            }
            // A slash marks an empty element only directly before '>'; elsewhere it is passed over
            // like other attribute characters. The step moves onto the '>', which the common step
            // after the loop then consumes.
            if (*m_P == '/' && m_P + 1 < m_End && m_P[1] == '>')
            {
                tag.empty = true;
                Advance(1);
                break;
            }
            // A new '<' here means that the tag before it was not finished, as in "<dict <key>".
            if (*m_P == '<')
                return Fail("unterminated element tag");
            Advance(1);
        }
        if (m_P >= m_End)
            return Fail("unterminated element tag");
        Advance(1);
        if (tag.closing && tag.empty)
            return Fail("malformed closing tag");
        return true;
    }

    bool AppendCodePoint(uint32_t code, std::string& out)
    {
        // Ensures the range that AppendUtf8 relies on. A control character such as &#1; still gets
        // through here; for strings and keys the IsPropertyListText check on the decoded text
        // refuses it.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return Fail("character reference out of range");
        AppendUtf8(code, out);
        return true;
    }

    bool ReadEntity(std::string& out)
    {
        // Looks for the semicolon within 16 bytes of the '&', so a stray '&' does not search the
        // rest of the file. The longest usual reference, "&#x10FFFF;", takes 10.
        const char* semicolon = static_cast<const char*>(std::memchr(m_P, ';', static_cast<size_t>(std::min<ptrdiff_t>(m_End - m_P, 16))));
        if (semicolon == nullptr)
            return Fail("unterminated entity reference");
        std::string_view name(m_P + 1, static_cast<size_t>(semicolon - m_P - 1));
        // Moving on does not invalidate `name`, which points into the input and not at the
        // position.
        Advance(static_cast<size_t>(semicolon - m_P + 1));
        if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "amp") out += '&';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else if (name.size() >= 2 && name[0] == '#')
        {
            uint32_t code = 0;
            const bool hex = name[1] == 'x' || name[1] == 'X';
            // "&#x41;" leaves the digits "41", read in base 16 as 0x41, the letter A; "&#65;"
            // gives the same letter in base 10. A sign is refused, as the target is unsigned.
            std::string_view digits = name.substr(hex ? 2 : 1);
            auto result = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size())
                return Fail("malformed character reference");
            return AppendCodePoint(code, out);
        }
        else
            return Fail("unknown entity reference");
        return true;
    }

    // Character data up to the closing tag of `name`, entities and CDATA decoded, line ends
    // normalised as XML does.
    bool ReadText(std::string_view name, std::string& out)
    {
        for (;;)
        {
            if (m_P >= m_End)
                return Fail("unterminated element");
            const char c = *m_P;
            if (c == '<')
            {
                if (StartsWith("<![CDATA["))
                {
                    // 9 is the length of "<![CDATA[". The content is copied as it stands, without
                    // looking for entities or tags, and the 3 below takes the "]]>" off again
                    // after SkipPast has moved beyond it.
                    Advance(9);
                    const char* start = m_P;
                    if (!SkipPast("]]>"))
                        return Fail("unterminated CDATA section");
                    out.append(start, static_cast<size_t>(m_P - 3 - start));
                    continue;
                }
                // A comment is left out and the text around it joined: "a<!--x-->b" reads as "ab".
                if (StartsWith("<!--"))
                {
                    if (!SkipPast("-->"))
                        return Fail("unterminated comment");
                    continue;
                }
                // Whatever other tag turns up must be the closing tag of this element. It is
                // consumed here, so callers must not expect it again.
                Tag tag;
                if (!ReadTag(tag))
                    return false;
                if (!tag.closing || tag.name != name)
                    return Fail("unexpected element inside text");
                return true;
            }
            if (c == '&')
            {
                if (!ReadEntity(out))
                    return false;
                continue;
            }
            if (c == '\r')
            {
                // "\r\n" and a lone "\r" both become one line feed. A carriage return that is
                // meant to stay has to be written as &#13;, which ReadEntity decodes without
                // coming through here.
                out += '\n';
                Advance(1);
                if (m_P < m_End && *m_P == '\n')
                    Advance(1);
                continue;
            }
            out += c;
            Advance(1);
        }
    }

    bool ReadCheckedText(std::string_view name, std::string& out)
    {
        if (!ReadText(name, out))
            return false;
        // Checked after decoding, so characters brought in by references are covered as well.
        if (!IsPropertyListText(out))
            return Fail("text a property list cannot hold (invalid UTF-8 or a control character)");
        return true;
    }

    // Blanks and comments may stand before the closing tag, but text may not: "<true>x</true>"
    // fails because ReadTag expects '<'.
    bool ExpectClosing(std::string_view name)
    {
        if (!SkipMisc())
            return false;
        Tag tag;
        if (!ReadTag(tag))
            return false;
        if (!tag.closing || tag.name != name)
            return Fail("mismatched closing tag");
        return true;
    }

    // Reads the value whose opening tag the caller has already consumed and leaves the position
    // after its closing tag. `depth` is the number of containers around the value, starting at 0.
    bool ReadValue(const Tag& tag, int depth, PropertyListValue& out)
    {
        const std::string_view n = tag.name;
        if (tag.closing)
            return Fail("unexpected closing tag");
        if (n == "dict" || n == "array")
        {
            // Each container level is a recursion, so the limit keeps a deeply nested file from
            // exhausting the stack.
            if (depth >= kMaxPropertyListNesting)
                return Fail("containers nested too deeply");
            const bool isDictionary = n == "dict";
            out = isDictionary ? PropertyListValue::MakeDictionary() : PropertyListValue::MakeArray();
            if (tag.empty)
                return true;
            for (;;)
            {
                if (!SkipMisc())
                    return false;
                Tag child;
                if (!ReadTag(child))
                    return false;
                // The closing tag of the container arrives as a child tag and ends the loop; an
                // end of data fails in ReadTag instead.
                if (child.closing)
                {
                    if (child.name != n)
                        return Fail("mismatched closing tag");
                    return true;
                }
                if (isDictionary)
                {
                    if (child.name != "key")
                        return Fail("dictionary entry without a key");
                    std::string key;
                    // "<key/>" is accepted as the empty key.
                    if (!child.empty && !ReadCheckedText("key", key))
                        return false;
                    if (!SkipMisc())
                        return false;
                    Tag valueTag;
                    if (!ReadTag(valueTag))
                        return false;
                    PropertyListValue value;
                    // If the value after a key is missing, the tag read is the closing </dict>,
                    // which this call refuses as unexpected.
                    if (!ReadValue(valueTag, depth + 1, value))
                        return false;
                    // When a key appears twice, the later value replaces the earlier one.
                    out.GetDictionary()[key] = std::move(value);
                }
                else
                {
                    PropertyListValue value;
                    if (!ReadValue(child, depth + 1, value))
                        return false;
                    out.GetArray().push_back(std::move(value));
                }
            }
        }
        if (n == "true" || n == "false")
        {
            out = PropertyListValue::Bool(n == "true");
            // Accepts "<true/>" as well as "<true></true>".
            return tag.empty || ExpectClosing(n);
        }
        // The remaining kinds consist of text alone, so it is read before the name is looked at.
        // An empty tag leaves it empty, which suits a string or data, while number and date
        // parsing refuse it.
        std::string text;
        if (!tag.empty && !ReadText(n, text))
            return false;
        if (n == "string")
        {
            if (!IsPropertyListText(text))
                return Fail("text a property list cannot hold (invalid UTF-8 or a control character)");
            out = PropertyListValue::String(text);
            return true;
        }
        if (n == "integer")
        {
            int64_t value;
            if (!ParseInteger(text, value))
                return Fail("malformed or out-of-range integer");
            out = PropertyListValue::Integer(value);
            return true;
        }
        if (n == "real")
        {
            double value;
            if (!ParseReal(text, value))
                return Fail("malformed real");
            // XML does not tell float from double, so reals are read as Double.
            out = PropertyListValue::Double(value);
            return true;
        }
        if (n == "data")
        {
            std::string bytes;
            if (!DecodeBase64(text, bytes))
                return Fail("malformed base64 data");
            out = PropertyListValue::Data(bytes);
            return true;
        }
        if (n == "date")
        {
            double seconds;
            if (!ParseDate(text, seconds))
                return Fail("malformed date");
            out = PropertyListValue::Date(seconds);
            return true;
        }
        return Fail("unknown element");
    }

    // Accepts a single value with or without a <plist> element around it; the attributes of
    // <plist>, its version included, are not looked at.
    bool ReadDocument(PropertyListValue& out)
    {
        if (!SkipMisc())
            return false;
        Tag tag;
        if (!ReadTag(tag))
            return false;
        const bool wrapped = tag.name == "plist" && !tag.closing;
        if (wrapped)
        {
            if (tag.empty)
                return Fail("empty property list");
            if (!SkipMisc())
                return false;
            if (!ReadTag(tag))
                return false;
        }
        if (!ReadValue(tag, 0, out))
            return false;
        // A second value inside <plist> fails here, because a closing tag is the only tag accepted
        // at this point.
        if (wrapped && !ExpectClosing("plist"))
            return false;
        if (!SkipMisc())
            return false;
        // Blanks and comments after the document have been skipped, so anything left over is an
        // error.
        if (m_P != m_End)
            return Fail("unexpected text after the property list");
        return true;
    }

    const char* m_P;
    const char* m_End;
    int m_Line = 1;
    std::string m_Error;
};

// ---------------------------------------------------------------------------------------------
// Binary reader

class BinaryReader
{
public:
    // Works on the layout of a binary property list: an 8-byte header, the objects, a table with
    // the offset of each object and a 32-byte trailer. The bytes are not copied and must outlive
    // the call to Read.
    BinaryReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    bool Read(PropertyListValue& out, std::string& error)
    {
        const bool ok = ReadDocument(out);
        if (!ok)
        {
            error = "offset " + std::to_string(m_ErrorOffset) + ": " + m_Error;
            out = PropertyListValue();
        }
        return ok;
    }

private:
    bool Fail(uint64_t offset, const char* message)
    {
        // Offset and message are stored together, so the reported position belongs to the first
        // failure.
        if (m_Error.empty())
        {
            m_Error = message;
            m_ErrorOffset = offset;
        }
        return false;
    }

    // Does not check bounds, so callers must have shown that the bytes exist, and takes at most 8
    // bytes. The bytes 01 02 give 258.
    uint64_t ReadBigEndian(uint64_t offset, unsigned bytes) const
    {
        uint64_t value = 0;
        for (unsigned i = 0; i < bytes; ++i)
            value = (value << 8) | m_Data[offset + i];
        return value;
    }

    bool ReadDocument(PropertyListValue& out)
    {
        // Header and trailer need 40 bytes; below that the subtraction on the next step could wrap
        // around.
        if (m_Size < 8 + 32)
            return Fail(0, "truncated binary property list");
        const uint64_t trailer = m_Size - 32;
        m_OffsetSize = m_Data[trailer + 6];
        m_RefSize = m_Data[trailer + 7];
        m_ObjectCount = ReadBigEndian(trailer + 8, 8);
        const uint64_t top = ReadBigEndian(trailer + 16, 8);
        m_OffsetTable = ReadBigEndian(trailer + 24, 8);
        // A size of 0 would divide by zero in the next test, and more than 8 bytes would not fit
        // the 64-bit value.
        if (m_OffsetSize < 1 || m_OffsetSize > 8 || m_RefSize < 1 || m_RefSize > 8)
            return Fail(trailer, "bad integer sizes in the trailer");
        // The table has to lie between header and trailer. Dividing the room by the entry size,
        // where multiplying the count could overflow, limits the count: 100 bytes of 2-byte
        // offsets allow 50 objects.
        if (m_OffsetTable < 8 || m_OffsetTable > trailer || m_ObjectCount > (trailer - m_OffsetTable) / m_OffsetSize)
            return Fail(trailer, "object count beyond the data");
        // This also refuses a file with no objects, as even index 0 is then out of range.
        if (top >= m_ObjectCount)
            return Fail(trailer, "top object out of range");
        // Objects may be shared, which could make a small file expand enormously: every value
        // read costs one unit of a budget as large as the file.
        m_Budget = m_Size;
        return ReadObject(top, 0, out);
    }

    // Turns an object number into a position between header and offset table. ReadObject relies on
    // that to read the marker byte without a further test.
    bool ObjectOffset(uint64_t index, uint64_t& offset)
    {
        if (index >= m_ObjectCount)
            return Fail(m_OffsetTable, "object reference out of range");
        offset = ReadBigEndian(m_OffsetTable + index * m_OffsetSize, m_OffsetSize);
        if (offset < 8 || offset >= m_OffsetTable)
            return Fail(m_OffsetTable + index * m_OffsetSize, "object offset beyond the data");
        return true;
    }

    // The count in the marker's low nibble, or the integer that follows it.
    bool ReadCount(uint64_t& at, uint8_t marker, uint64_t& count)
    {
        // Low nibbles 0 to 14 are the count itself; 15 says that an integer object follows. For 5F
        // 10 14 the marker 0x10 announces one byte and the count is 20. `at` ends up behind the
        // count, where the contents begin.
        count = marker & 0x0F;
        if (count != 0x0F)
            return true;
        if (at >= m_OffsetTable)
            return Fail(at, "truncated count");
        const uint8_t intMarker = m_Data[at++];
        if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3)
            return Fail(at - 1, "malformed count");
        // The nibble is an exponent: 0 to 3 stand for 1, 2, 4 and 8 bytes.
        const unsigned bytes = 1u << (intMarker & 0x0F);
        if (m_OffsetTable - at < bytes)
            return Fail(at, "truncated count");
        count = ReadBigEndian(at, bytes);
        at += bytes;
        return true;
    }

    // The marker's high nibble gives the kind and the low one the size or count. A container that
    // refers to itself does not loop for ever, since the nesting limit or the budget ends it.
    bool ReadObject(uint64_t index, int depth, PropertyListValue& out)
    {
        if (m_Budget == 0)
            return Fail(0, "too many values for the size of the data");
        --m_Budget;
        uint64_t at;
        if (!ObjectOffset(index, at))
            return false;
        const uint64_t start = at;
        const uint8_t marker = m_Data[at++];
        // The bytes behind the marker, up to the offset table, which bounds the object area.
        const uint64_t left = m_OffsetTable - at;
        switch (marker >> 4)
        {
            case 0x0:
                if (marker == 0x08 || marker == 0x09)
                {
                    out = PropertyListValue::Bool(marker == 0x09);
                    return true;
                }
                return Fail(start, "unsupported object kind");
            case 0x1:
            {
                const unsigned bytes = 1u << (marker & 0x0F);
                if ((marker & 0x0F) > 4 || left < bytes)
                    return Fail(start, "integer beyond the data");
                // Of a 16-byte integer the second read keeps the low 8 bytes.
                uint64_t raw = ReadBigEndian(at, bytes > 8 ? 8 : bytes);
                if (bytes == 16)
                    raw = ReadBigEndian(at + 8, 8);
                // Shorter integers arrive zero-extended: 10 FF is 255, not -1. Negative numbers
                // take the full 8 bytes.
                out = PropertyListValue::Integer(static_cast<int64_t>(raw));
                return true;
            }
            case 0x2:
            {
                const unsigned bytes = 1u << (marker & 0x0F);
                if ((bytes != 4 && bytes != 8) || left < bytes)
                    return Fail(start, "real beyond the data");
                const uint64_t raw = ReadBigEndian(at, bytes);
                if (bytes == 4)
                {
                    // Narrowed first, so that copying the bits works whatever the byte order of
                    // the machine.
                    const uint32_t bits = static_cast<uint32_t>(raw);
                    float value;
                    std::memcpy(&value, &bits, 4);
                    // Widened to a Double, as in the XML reader, so neither reader produces the
                    // float kind.
                    out = PropertyListValue::Double(value);
                }
                else
                {
                    double value;
                    std::memcpy(&value, &raw, 8);
                    out = PropertyListValue::Double(value);
                }
                return true;
            }
            case 0x3:
            {
                if (marker != 0x33 || left < 8)
                    return Fail(start, "date beyond the data");
                const uint64_t raw = ReadBigEndian(at, 8);
                double since2001;
                std::memcpy(&since2001, &raw, 8);
                // Moves the date from the 2001 origin to 1970, the same way ParseDate does: 0.0
                // becomes 978307200.
                out = PropertyListValue::Date(since2001 + static_cast<double>(kSecondsFrom1970To2001));
                return true;
            }
            case 0x4:
            case 0x5:
            case 0x6:
            {
                uint64_t count;
                if (!ReadCount(at, marker, count))
                    return false;
                // UTF-16 text counts two-byte units; data and single-byte text count bytes.
                const uint64_t unit = (marker >> 4) == 0x6 ? 2 : 1;
                // Divides the room, because count * 2 could overflow for a huge count.
                if (count > (m_OffsetTable - at) / unit)
                    return Fail(start, "count beyond the bytes left");
                std::string bytes(reinterpret_cast<const char*>(m_Data + at), static_cast<size_t>(count * unit));
                if ((marker >> 4) == 0x4)
                {
                    out = PropertyListValue::Data(bytes);
                    return true;
                }
                std::string text;
                if ((marker >> 4) == 0x5)
                    text = bytes;
                else if (!Utf16ToUtf8(bytes, text))
                    return Fail(start, "malformed UTF-16 text");
                // Applies to both text forms, so bytes from 0x80 up in single-byte text pass only
                // where they form valid UTF-8.
                if (!IsPropertyListText(text))
                    return Fail(start, "text a property list cannot hold");
                out = PropertyListValue::String(text);
                return true;
            }
            case 0xA:
            case 0xD:
            {
                if (depth >= kMaxPropertyListNesting)
                    return Fail(start, "containers nested too deeply");
                uint64_t count;
                if (!ReadCount(at, marker, count))
                    return false;
                const bool isDictionary = (marker >> 4) == 0xD;
                const uint64_t refs = isDictionary ? 2 : 1;
                // Makes sure that all references lie before the offset table, two per dictionary
                // entry and one per array item, so the unchecked reads in the loops stay within
                // the data.
                if (count > (m_OffsetTable - at) / (refs * m_RefSize))
                    return Fail(start, "count beyond the bytes left");
                if (isDictionary)
                {
                    out = PropertyListValue::MakeDictionary();
                    for (uint64_t i = 0; i < count; ++i)
                    {
                        PropertyListValue key, value;
                        // Keys are objects like others, so they cost budget and go through the
                        // same checks.
                        if (!ReadObject(ReadBigEndian(at + i * m_RefSize, m_RefSize), depth + 1, key))
                            return false;
                        if (key.GetKind() != PropertyListValue::Kind::kString)
                            return Fail(start, "dictionary key that is not a string");
                        // The key references come first and the value references after them. With
                        // 3 entries and 1-byte references, the keys are at 0 to 2 and the values
                        // at 3 to 5, so entry 1 pairs 1 with 4.
                        if (!ReadObject(ReadBigEndian(at + (count + i) * m_RefSize, m_RefSize), depth + 1, value))
                            return false;
                        out.GetDictionary()[key.GetString()] = std::move(value);
                    }
                }
                else
                {
                    out = PropertyListValue::MakeArray();
                    for (uint64_t i = 0; i < count; ++i)
                    {
                        PropertyListValue value;
                        if (!ReadObject(ReadBigEndian(at + i * m_RefSize, m_RefSize), depth + 1, value))
                            return false;
                        out.GetArray().push_back(std::move(value));
                    }
                }
                return true;
            }
            default:
                return Fail(start, "unsupported object kind");
        }
    }

    // Converts big-endian UTF-16. The length is even, as the caller cuts out count * 2 bytes.
    static bool Utf16ToUtf8(const std::string& bytes, std::string& out)
    {
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        {
            uint32_t unit = (uint32_t(uint8_t(bytes[i])) << 8) | uint8_t(bytes[i + 1]);
            if (unit >= 0xD800 && unit <= 0xDBFF)
            {
                // A high surrogate needs a low one behind it; this test keeps a pair cut off at
                // the end from being read past the string.
                if (i + 3 >= bytes.size())
                    return false;
                const uint32_t low = (uint32_t(uint8_t(bytes[i + 2])) << 8) | uint8_t(bytes[i + 3]);
                if (low < 0xDC00 || low > 0xDFFF)
                    return false;
                // Each half gives 10 bits: D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra step of 2 then passes over the low half.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
            else if (unit >= 0xDC00 && unit <= 0xDFFF)
                return false;
            AppendUtf8(unit, out);
        }
        return true;
    }

    const uint8_t* m_Data;
    uint64_t m_Size;
    unsigned m_OffsetSize = 0;
    unsigned m_RefSize = 0;
    uint64_t m_ObjectCount = 0;
    uint64_t m_OffsetTable = 0;
    uint64_t m_Budget = 0;
    std::string m_Error;
    uint64_t m_ErrorOffset = 0;
};

// ---------------------------------------------------------------------------------------------
// XML writer

void AppendEscaped(std::string_view text, std::string& out)
{
    // Quotes stay as they are, because the text lands between tags and not in an attribute.
    for (char c : text)
    {
        switch (c)
        {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '\r': out += "&#13;"; break; // a raw one would read back as a line feed
            default: out += c; break;
        }
    }
}

void AppendReal(double value, std::string& out, bool single)
{
    char buffer[64];
    // to_chars gives the shortest text that reads back as the same number, independent of the
    // locale. Going through float for `single` turns 0.1f into "0.1" where its double form would
    // give "0.10000000149011612".
    std::to_chars_result result = single ? std::to_chars(buffer, buffer + sizeof(buffer), static_cast<float>(value))
                                         : std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    out += text;
    // Keep integral values recognisably real ("1.0", not "1").
    if (std::isfinite(value) && text.find_first_of(".eE") == std::string_view::npos)
        out += ".0";
}

// `key` is the nearest enclosing dictionary key, for the warning about a date that is clamped.
bool WriteValue(const PropertyListValue& value, int depth, std::string& out, std::string& error, std::string_view key, bool warn)
{
    // Appends one value with its indentation, a tab for each level. On failure `out` keeps what
    // was written up to then, so the caller has to discard it.
    const std::string indent(static_cast<size_t>(depth), '\t');
    using Kind = PropertyListValue::Kind;
    switch (value.GetKind())
    {
        case Kind::kNull:
            error = "a null value cannot be stored";
            return false;
        case Kind::kObject:
            error = std::string("an object (") + value.GetObject()->ClassName() + ") cannot be stored";
            return false;
        case Kind::kBool:
            out += indent + (value.GetBool() ? "<true/>\n" : "<false/>\n");
            return true;
        case Kind::kInteger:
            out += indent + "<integer>" + std::to_string(value.GetInteger()) + "</integer>\n";
            return true;
        case Kind::kFloat:
        case Kind::kDouble:
            out += indent + "<real>";
            AppendReal(value.GetDouble(), out, value.GetKind() == Kind::kFloat);
            out += "</real>\n";
            return true;
        case Kind::kString:
            // Checked again here, since a PropertyListValue can be built from text that nobody has
            // tested. Writing it would give a file that the reader refuses as a whole.
            if (!IsPropertyListText(value.GetString()))
            {
                error = "a string with text a property list cannot hold";
                return false;
            }
            out += indent + "<string>";
            AppendEscaped(value.GetString(), out);
            out += "</string>\n";
            return true;
        case Kind::kData:
            out += indent + "<data>";
            EncodeBase64(value.GetString(), out);
            out += "</data>\n";
            return true;
        case Kind::kDate:
            out += indent + "<date>";
            if (!FormatDate(value.GetDate(), out))
            {
                // Written as the nearest date the form holds, so that what else is stored is
                // still saved.
                const double clamped = ClampDateForXml(value.GetDate());
                // Cannot fail, because both limits and the 0 used for NaN lie within the range
                // FormatDate accepts. The refused attempt appended nothing, so the clamped date
                // follows directly on the opening tag.
                FormatDate(clamped, out);
                if (warn)
                    NSLog("Property list: the date under the key \"%.*s\" (%g s since 1970) is outside the years 0 to 9999 and is stored as %.0f",
                        static_cast<int>(key.size()), key.data(), value.GetDate(), clamped);
            }
            out += "</date>\n";
            return true;
        case Kind::kArray:
            if (value.GetArray().empty())
            {
                out += indent + "<array/>\n";
                return true;
            }
            out += indent + "<array>\n";
            // Items are passed the key of the dictionary around the array, so a warning can still
            // name a place in the file.
            for (const PropertyListValue& item : value.GetArray())
                if (!WriteValue(item, depth + 1, out, error, key, warn))
                    return false;
            out += indent + "</array>\n";
            return true;
        case Kind::kDictionary:
            if (value.GetDictionary().empty())
            {
                out += indent + "<dict/>\n";
                return true;
            }
            out += indent + "<dict>\n";
            // This `key` hides the parameter, so nested values see the closest one.
            for (const auto& [key, item] : value.GetDictionary())
            {
                if (!IsPropertyListText(key))
                {
                    error = "a key with text a property list cannot hold";
                    return false;
                }
                out += indent + "\t<key>";
                AppendEscaped(key, out);
                out += "</key>\n";
                if (!WriteValue(item, depth + 1, out, error, key, warn))
                    return false;
            }
            out += indent + "</dict>\n";
            return true;
    }
    return false;
}
} // namespace PropertyListDetail

bool ParsePropertyList(const void* data, size_t size, PropertyListValue& out, std::string& error)
{
    const char* bytes = static_cast<const char*>(data);
    // The length is tested before the comparison. Data without this exact signature goes to the
    // XML reader, which then reports what is wrong with it.
    if (size >= 8 && std::memcmp(bytes, "bplist00", 8) == 0)
        return PropertyListDetail::BinaryReader(reinterpret_cast<const uint8_t*>(bytes), size).Read(out, error);
    return PropertyListDetail::XmlReader(bytes, size).Read(out, error);
}

namespace PropertyListDetail
{
bool WriteXmlDocument(const PropertyListValue& value, std::string& out, std::string& error, bool warn)
{
    // Built in a local string, so `out` stays untouched when a value cannot be written.
    // DescribePropertyList searches for the <plist> line and cuts by its length, so the two have
    // to change together.
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    if (!WriteValue(value, 0, text, error, std::string_view(), warn))
        return false;
    text += "</plist>\n";
    out = std::move(text);
    return true;
}
} // namespace PropertyListDetail

bool WritePropertyListXML(const PropertyListValue& value, std::string& out, std::string& error)
{
    return PropertyListDetail::WriteXmlDocument(value, out, error, true);
}

// Gives a short text for messages, not one to be parsed again. Containers are put together here by
// recursion, data shows its size alone, and other kinds go through the XML writer.
std::string DescribePropertyList(const PropertyListValue& value)
{
    using Kind = PropertyListValue::Kind;
    switch (value.GetKind())
    {
        case Kind::kNull: return "nil";
        case Kind::kObject: return std::string("<") + value.GetObject()->ClassName() + ">";
        case Kind::kData: return "<data " + std::to_string(value.GetString().size()) + " bytes>";
        case Kind::kArray:
        {
            std::string text = "(";
            // The text is longer than its opening bracket once an item has been added, which is
            // when a separator is due.
            for (const PropertyListValue& item : value.GetArray())
                text += (text.size() > 1 ? ", " : "") + DescribePropertyList(item);
            return text + ")";
        }
        case Kind::kDictionary:
        {
            std::string text = "{";
            for (const auto& [key, item] : value.GetDictionary())
                text += (text.size() > 1 ? "; " : "") + key + " = " + DescribePropertyList(item);
            return text + "}";
        }
        default: break;
    }
    std::string text, error;
    // A value that the writer refuses, such as a string with invalid text, is shown as the reason
    // in angle brackets. Warnings are off, as describing a date stores nothing.
    if (!PropertyListDetail::WriteXmlDocument(value, text, error, false))
        return "<" + error + ">";
    // 22 is the length of the <plist> line with its line feed. The 10 cut from the end are the
    // value's own line feed and the 9 characters of "</plist>" with its line feed, so the integer
    // 5 comes out as "<integer>5</integer>".
    const size_t start = text.find("<plist version=\"1.0\">\n") + 22;
    return text.substr(start, text.size() - start - 10);
}
