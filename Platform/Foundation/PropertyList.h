// Property-list values and their two stored forms: the XML form (read and written) and the
// binary form (read only). Values are plain C++ values; an object kind carries a reference to a
// framework object (a notification, a URL) and is never stored. Any thread; no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/NSObject.h"

/// Deepest container nesting a reader accepts.
inline constexpr int kMaxPropertyListNesting = 64;

class PropertyListValue
{
public:
    enum class Kind : uint8_t
    {
        kNull, // nil: no value
        kBool,
        kInteger, // 64-bit signed
        kFloat,   // single precision; stored as a real
        kDouble,  // double precision; stored as a real
        kString,  // UTF-8
        kData,
        kDate, // seconds since 1970-01-01 00:00:00 UTC
        kArray,
        kDictionary,
        kObject, // a framework object; never stored
    };
    using Array = std::vector<PropertyListValue>;
    using Dictionary = std::map<std::string, PropertyListValue, std::less<>>;

    PropertyListValue() = default;
    static PropertyListValue Bool(bool value);
    static PropertyListValue Integer(int64_t value);
    static PropertyListValue Float(float value);
    static PropertyListValue Double(double value);
    static PropertyListValue String(std::string_view text);
    static PropertyListValue Data(std::string_view bytes);
    static PropertyListValue Date(double secondsSince1970);
    static PropertyListValue MakeArray(Array items = {});
    static PropertyListValue MakeDictionary(Dictionary entries = {});
    static PropertyListValue Object(NSRef<NSObject> object);

    Kind GetKind() const { return m_Kind; }
    bool IsNull() const { return m_Kind == Kind::kNull; }
    bool IsNumber() const { return m_Kind == Kind::kBool || m_Kind == Kind::kInteger || m_Kind == Kind::kFloat || m_Kind == Kind::kDouble; }
    /// The type-encoding character of a number: 'c' bool, 'q' integer, 'f' float, 'd' double; 0 otherwise.
    char ObjCType() const;

    bool GetBool() const; // a number's truth; false for anything else
    int64_t GetInteger() const; // a number converted (reals truncated, saturating); 0 otherwise
    double GetDouble() const; // a number converted; 0 otherwise
    double GetDate() const { return m_Kind == Kind::kDate ? m_Real : 0.0; } // seconds since 1970
    /// The text of a string, the bytes of data; empty otherwise.
    const std::string& GetString() const { return m_Text; }
    const Array& GetArray() const { return m_Array; }
    Array& GetArray() { return m_Array; }
    const Dictionary& GetDictionary() const { return m_Dictionary; }
    Dictionary& GetDictionary() { return m_Dictionary; }
    NSObject* GetObject() const { return m_Object.Get(); }

    /// The dictionary entry under `key`, or null (also when this is not a dictionary).
    const PropertyListValue* Find(std::string_view key) const;

    bool operator==(const PropertyListValue& other) const;

private:
    Kind m_Kind = Kind::kNull;
    bool m_Bool = false;
    int64_t m_Integer = 0;
    double m_Real = 0.0;
    std::string m_Text;
    Array m_Array;
    Dictionary m_Dictionary;
    NSRef<NSObject> m_Object;
};

/// True when the text can be stored in a property list: valid UTF-8 without NUL, U+FFFE, U+FFFF
/// or control characters other than tab, line feed and carriage return.
bool IsPropertyListText(std::string_view text);

/// Reads either stored form (the binary one starts with "bplist00"). On failure answers false
/// and sets `error` to "line N: reason" (XML) or "offset N: reason" (binary); `out` is then null.
/// Nesting beyond kMaxPropertyListNesting and counts or offsets beyond the data are refused.
bool ParsePropertyList(const void* data, size_t size, PropertyListValue& out, std::string& error);

/// Writes the XML form (UTF-8, dictionary keys sorted; dates to the microsecond). Fails, with the
/// reason in `error`, for values that cannot be stored: null, objects, text that fails
/// IsPropertyListText. A date outside the years 0 to 9999 (or not finite) is written as the
/// nearest one inside (NaN as 1970-01-01), with a warning in the system log naming its key.
bool WritePropertyListXML(const PropertyListValue& value, std::string& out, std::string& error);

/// Readable text of a value for diagnostics and test messages (not a stored form).
std::string DescribePropertyList(const PropertyListValue& value);
