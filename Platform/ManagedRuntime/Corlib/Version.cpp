#include "Platform/ManagedRuntime/Corlib/Version.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/NumberParsing.h"

#include <string>

namespace System {

namespace {

enum class VersionParseFailure { kNone, kNull, kPartCount, kFormat, kOverflow, kNegative };

VersionParseFailure ParseVersionParts(mr::String text, int32_t parts[4], int& count)
{
    count = 0;
    if (!text)
        return VersionParseFailure::kNull;
    std::u16string_view v = text.View();
    size_t start = 0;
    for (;;) {
        size_t dot = v.find(u'.', start);
        std::u16string_view part = v.substr(start, dot == std::u16string_view::npos ? std::u16string_view::npos : dot - start);
        if (count == 4)
            return VersionParseFailure::kPartCount;
        uint64_t bits = 0;
        mr::ParseStatus status = mr::ParseIntegerText(part, Globalization::NumberStyles::Integer, 32, true, bits);
        if (status == mr::ParseStatus::kFormat)
            return VersionParseFailure::kFormat;
        if (status == mr::ParseStatus::kOverflow)
            return VersionParseFailure::kOverflow;
        parts[count++] = static_cast<int32_t>(static_cast<uint32_t>(bits));
        if (dot == std::u16string_view::npos)
            break;
        start = dot + 1;
    }
    if (count < 2)
        return VersionParseFailure::kPartCount;
    for (int i = 0; i < count; ++i)
        if (parts[i] < 0)
            return VersionParseFailure::kNegative;
    return VersionParseFailure::kNone;
}

[[noreturn]] void ThrowVersionComponentRange(const char* name)
{
    mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8(name), mr::String::FromUtf8("Version's parameters must be greater than or equal to zero."));
}

void SetVersionParts(Version* v, const int32_t* parts, int count)
{
    static const char* const kNames[] = {"major", "minor", "build", "revision"};
    for (int i = 0; i < count; ++i)
        if (parts[i] < 0)
            ThrowVersionComponentRange(kNames[i]);
    v->_Major = parts[0];
    v->_Minor = parts[1];
    v->_Build = count > 2 ? parts[2] : -1;
    v->_Revision = count > 3 ? parts[3] : -1;
}

}  // namespace

void Version::ctor()
{
    Base::ctor();
    _Major = _Minor = 0;
    _Build = _Revision = -1;
}

void Version::ctor(int32_t major, int32_t minor)
{
    Base::ctor();
    const int32_t parts[] = {major, minor};
    SetVersionParts(this, parts, 2);
}

void Version::ctor(int32_t major, int32_t minor, int32_t build)
{
    Base::ctor();
    const int32_t parts[] = {major, minor, build};
    SetVersionParts(this, parts, 3);
}

void Version::ctor(int32_t major, int32_t minor, int32_t build, int32_t revision)
{
    Base::ctor();
    const int32_t parts[] = {major, minor, build, revision};
    SetVersionParts(this, parts, 4);
}

void Version::ctor(mr::String text)
{
    mr::Ref<Version> parsed = Parse(text);
    Base::ctor();
    _Major = parsed->_Major;
    _Minor = parsed->_Minor;
    _Build = parsed->_Build;
    _Revision = parsed->_Revision;
}

mr::Ref<Version> Version::Parse(mr::String text)
{
    int32_t parts[4];
    int count = 0;
    switch (ParseVersionParts(text, parts, count)) {
    case VersionParseFailure::kNull: mr::Throw(mr::CreateArgumentNullException("input"));
    case VersionParseFailure::kPartCount:
        mr::Throw<ArgumentException>(mr::String::FromUtf8("Version string portion was too short or too long."), mr::String::FromUtf8("input"));
    case VersionParseFailure::kFormat: mr::Throw<FormatException>(mr::String::FromUtf8("Input string was not in a correct format."));
    case VersionParseFailure::kOverflow: mr::Throw<OverflowException>(mr::String::FromUtf8("Value was either too large or too small for an Int32."));
    case VersionParseFailure::kNegative: ThrowVersionComponentRange("version");
    case VersionParseFailure::kNone: break;
    }
    mr::Ref<Version> v = mr::New<Version>();
    SetVersionParts(v.operator->(), parts, count);
    return v;
}

bool Version::TryParse(mr::String text, mr::Ref<Version>& result)
{
    result = nullptr;
    int32_t parts[4];
    int count = 0;
    if (ParseVersionParts(text, parts, count) != VersionParseFailure::kNone)
        return false;
    result = mr::New<Version>();
    SetVersionParts(result.operator->(), parts, count);
    return true;
}

int32_t Version::CompareTo(mr::Ref<Version> other)
{
    if (!other)
        return 1;
    const int32_t mine[] = {_Major, _Minor, _Build, _Revision};
    const int32_t theirs[] = {other->_Major, other->_Minor, other->_Build, other->_Revision};
    for (int i = 0; i < 4; ++i)
        if (mine[i] != theirs[i])
            return mine[i] < theirs[i] ? -1 : 1;
    return 0;
}

int32_t Version::CompareTo(mr::Ref<mr::Object> other)
{
    if (!other)
        return 1;
    Version* v = dynamic_cast<Version*>(other.operator->());
    if (!v)
        mr::Throw<ArgumentException>(mr::String::FromUtf8("Argument must be a Version."));
    return CompareTo(mr::Ref<Version>(v));
}

bool Version::Equals(mr::Ref<Version> other)
{
    return other && CompareTo(other) == 0;
}

bool Version::Equals(mr::Ref<mr::Object> other)
{
    Version* v = other ? dynamic_cast<Version*>(other.operator->()) : nullptr;
    return v && Equals(mr::Ref<Version>(v));
}

int32_t Version::GetHashCode()
{
    uint32_t h = (static_cast<uint32_t>(_Major & 0xF) << 28) | (static_cast<uint32_t>(_Minor & 0xFF) << 20) |
                 (static_cast<uint32_t>(_Build & 0xFF) << 12) | static_cast<uint32_t>(_Revision & 0xFFF);
    return static_cast<int32_t>(h);
}

mr::String Version::ToString()
{
    return ToString(_Build < 0 ? 2 : _Revision < 0 ? 3 : 4);
}

mr::String Version::ToString(int32_t fieldCount)
{
    const int set = _Build < 0 ? 2 : _Revision < 0 ? 3 : 4;
    if (fieldCount < 0 || fieldCount > set) {
        std::string message = "Argument must be between 0 and " + std::to_string(set) + ".";
        mr::Throw<ArgumentException>(mr::String::FromUtf8(message.c_str()), mr::String::FromUtf8("fieldCount"));
    }
    const int32_t parts[] = {_Major, _Minor, _Build, _Revision};
    std::string text;
    for (int i = 0; i < fieldCount; ++i) {
        if (i)
            text += '.';
        text += std::to_string(parts[i]);
    }
    return mr::String::FromUtf8(text.c_str());
}

int32_t Version::Compare(mr::Ref<Version> a, mr::Ref<Version> b)
{
    if (!a)
        return b ? -1 : 0;
    return a->CompareTo(b);
}

bool Version::op_LessThan(mr::Ref<Version> a, mr::Ref<Version> b)
{
    if (!a)
        mr::Throw(mr::CreateArgumentNullException("v1"));
    return a->CompareTo(b) < 0;
}

bool Version::op_LessThanOrEqual(mr::Ref<Version> a, mr::Ref<Version> b)
{
    if (!a)
        mr::Throw(mr::CreateArgumentNullException("v1"));
    return a->CompareTo(b) <= 0;
}

}  // namespace System

MR_DESCRIBE(System::Version, c)
{
    using V = System::Version;
    c.Name(mr::kCorlibImageName, "System", "Version").Serializable().Sealed();
    c.Implements<System::IComparable>();
    c.Implements<System::IComparableOf<mr::Ref<V>>>();
    c.Implements<System::IEquatable<mr::Ref<V>>>();
    MR_FIELD(c, _Major, mr::Private);
    MR_FIELD(c, _Minor, mr::Private);
    MR_FIELD(c, _Build, mr::Private);
    MR_FIELD(c, _Revision, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(int32_t, int32_t));
    MR_CTOR_SIG(c, ctor, void(int32_t, int32_t, int32_t));
    MR_CTOR_SIG(c, ctor, void(int32_t, int32_t, int32_t, int32_t));
    MR_CTOR_SIG(c, ctor, void(mr::String));
    MR_PROPERTY_GET(c, Major);
    MR_PROPERTY_GET(c, Minor);
    MR_PROPERTY_GET(c, Build);
    MR_PROPERTY_GET(c, Revision);
    MR_STATIC_METHOD(c, Parse, mr::Public);
    MR_STATIC_METHOD(c, TryParse, mr::Public);
    MR_METHOD_SIG(c, CompareTo, mr::Public, int32_t(mr::Ref<mr::Object>)).Virtual();
    MR_METHOD_SIG(c, CompareTo, mr::Public, int32_t(mr::Ref<V>)).Virtual();
    MR_METHOD_SIG(c, Equals, mr::Public, bool(mr::Ref<mr::Object>)).Virtual();
    MR_METHOD_SIG(c, Equals, mr::Public, bool(mr::Ref<V>)).Virtual();
    MR_METHOD(c, GetHashCode, mr::Public).Virtual();
    MR_METHOD_SIG(c, ToString, mr::Public, mr::String()).Virtual();
    MR_METHOD_SIG(c, ToString, mr::Public, mr::String(int32_t));
    MR_STATIC_METHOD(c, op_Equality, mr::Public);
    MR_STATIC_METHOD(c, op_Inequality, mr::Public);
    MR_STATIC_METHOD(c, op_LessThan, mr::Public);
    MR_STATIC_METHOD(c, op_LessThanOrEqual, mr::Public);
    MR_STATIC_METHOD(c, op_GreaterThan, mr::Public);
    MR_STATIC_METHOD(c, op_GreaterThanOrEqual, mr::Public);
}
