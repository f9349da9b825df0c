// The XML text of a serialized object: the declaration, the root element named after the type,
// one element per field with its invariant text, two-space indentation.
#include "Platform/ManagedRuntime/Corlib/Xml/XmlSerializer.h"

#include "Platform/ManagedRuntime/Corlib/DateTime.h"
#include "Platform/ManagedRuntime/Corlib/Decimal.h"
#include "Platform/ManagedRuntime/Corlib/EnumHelpers.h"
#include "Platform/ManagedRuntime/Corlib/Guid.h"
#include "Platform/ManagedRuntime/Corlib/NumberFormatting.h"

#include <cmath>
#include <cstring>

namespace mr {

namespace {

using Kind = XmlTypePlan::Kind;

constexpr int32_t kMaxWriteDepth = System::Xml::XmlReader::kMaxDepth;

template <class T> T XmlLoad(const void* at)
{
    T v;
    std::memcpy(&v, at, sizeof(T));
    return v;
}

[[noreturn]] void ThrowXmlWrite(const std::string& message)
{
    Throw<System::InvalidOperationException>(String::FromUtf8(message.c_str()));
}

std::string XmlNameText(const std::u16string& name)
{
    return Utf16ToUtf8(name.data(), name.size());
}

template <class F> void AppendFloatText(std::u16string& out, F v)
{
    if (std::isnan(v))
        out += u"NaN";
    else if (std::isinf(v))
        out += v > 0 ? u"INF" : u"-INF";
    else if constexpr (sizeof(F) == 4)
        AppendSingle(out, v, u"R");
    else
        AppendDouble(out, v, u"R");
}

void AppendEnumMembers(std::u16string& out, const XmlTypePlan& t, const void* at)
{
    int64_t value = ReadEnumValue(t.m_Class, at);
    for (const EnumValue& e : t.m_Class->m_EnumValues) {
        if (e.m_Value == value) {
            out += Utf8ToUtf16(e.m_Name.data(), e.m_Name.size());
            return;
        }
    }
    // A flags value: the members that make it up, separated by spaces.
    if (value != 0 && t.m_Class->HasAttribute(ClassOf<System::FlagsAttribute>())) {
        int64_t rest = value;
        std::u16string names;
        for (const EnumValue& e : t.m_Class->m_EnumValues) {
            if (e.m_Value != 0 && (rest & e.m_Value) == e.m_Value) {
                if (!names.empty())
                    names += u' ';
                names += Utf8ToUtf16(e.m_Name.data(), e.m_Name.size());
                rest &= ~e.m_Value;
            }
        }
        if (rest == 0) {
            out += names;
            return;
        }
    }
    ThrowXmlWrite("Instance validation error: '" + std::to_string(value) + "' is not a valid value for " + t.m_Class->m_FullName + ".");
}

// The escaped text of a string, refusing characters XML 1.0 cannot hold; a carriage return is
// written as a character reference so that reading keeps it.
void AppendEscapedText(std::u16string& out, std::u16string_view text, const std::u16string& element)
{
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        bool allowed = c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r';
        if (c == 0xFFFE || c == 0xFFFF)
            allowed = false;
        if ((c & 0xFC00) == 0xD800) {
            allowed = i + 1 < text.size() && (text[i + 1] & 0xFC00) == 0xDC00;
            if (allowed) {
                out += c;
                out += text[++i];
                continue;
            }
        } else if ((c & 0xFC00) == 0xDC00) {
            allowed = false;
        }
        if (!allowed) {
            char code[16];
            std::snprintf(code, sizeof(code), "U+%04X", static_cast<unsigned>(c));
            ThrowXmlWrite("The text of '" + XmlNameText(element) + "' holds the character " + code + ", which XML 1.0 does not allow.");
        }
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'\r': out += u"&#xD;"; break;
        default: out += c; break;
        }
    }
}

void AppendLeafText(std::u16string& out, const XmlTypePlan& t, const void* at, const std::u16string& element)
{
    switch (t.m_Kind) {
    case Kind::kBoolean: out += XmlLoad<bool>(at) ? u"true" : u"false"; break;
    case Kind::kSByte: AppendInteger(out, MakeIntegerValue(XmlLoad<int8_t>(at)), {}); break;
    case Kind::kByte: AppendInteger(out, MakeIntegerValue(XmlLoad<uint8_t>(at)), {}); break;
    case Kind::kInt16: AppendInteger(out, MakeIntegerValue(XmlLoad<int16_t>(at)), {}); break;
    case Kind::kUInt16: AppendInteger(out, MakeIntegerValue(XmlLoad<uint16_t>(at)), {}); break;
    case Kind::kChar: AppendInteger(out, MakeIntegerValue(XmlLoad<uint16_t>(at)), {}); break;
    case Kind::kInt32: AppendInteger(out, MakeIntegerValue(XmlLoad<int32_t>(at)), {}); break;
    case Kind::kUInt32: AppendInteger(out, MakeIntegerValue(XmlLoad<uint32_t>(at)), {}); break;
    case Kind::kInt64: AppendInteger(out, MakeIntegerValue(XmlLoad<int64_t>(at)), {}); break;
    case Kind::kUInt64: AppendInteger(out, MakeIntegerValue(XmlLoad<uint64_t>(at)), {}); break;
    case Kind::kSingle: AppendFloatText(out, XmlLoad<float>(at)); break;
    case Kind::kDouble: AppendFloatText(out, XmlLoad<double>(at)); break;
    case Kind::kDecimal: AppendDecimal(out, XmlLoad<System::Decimal>(at), {}); break;
    case Kind::kEnum: AppendEnumMembers(out, t, at); break;
    case Kind::kDateTime: out += System::DateTime::ToString(XmlLoad<System::DateTime>(at), u"o"_ms).View(); break;
    case Kind::kGuid: out += System::Guid::ToString(XmlLoad<System::Guid>(at)).View(); break;
    case Kind::kString: {
        auto* s = XmlLoad<StringObject*>(at);
        AppendEscapedText(out, std::u16string_view(s->m_Chars, static_cast<size_t>(s->m_Length)), element);
        break;
    }
    default: break;
    }
}

class XmlDocumentWriter {
public:
    std::u16string m_Out;

    void Indent(int32_t level) { m_Out.append(static_cast<size_t>(2 * level), u' '); }

    void OpenTag(const std::u16string& name, bool root, bool nil)
    {
        m_Out += u'<';
        m_Out += name;
        if (root)
            m_Out += u" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";
        if (nil)
            m_Out += u" xsi:nil=\"true\"";
    }

    // One value as the element `name` at `at` (the field or item storage); null references are
    // left out, or marked nil where a position must be kept (list and array items, the root).
    void Value(const XmlTypePlan& t, const std::u16string& name, const void* at, int32_t level, bool keepNull)
    {
        if (level > kMaxWriteDepth)
            ThrowXmlWrite("The object graph is nested deeper than 64 levels at '" + XmlNameText(name) + "' (a cycle?).");
        const bool root = level == 0;
        if (t.IsReference() && !XmlLoad<Object*>(at)) {
            if (keepNull) {
                Indent(level);
                OpenTag(name, root, true);
                m_Out += u" />\n";
            }
            return;
        }
        switch (t.m_Kind) {
        case Kind::kClass:
            Members(t, name, reinterpret_cast<const char*>(XmlLoad<Object*>(at)), level);
            return;
        case Kind::kStruct:
            Members(t, name, static_cast<const char*>(at), level);
            return;
        case Kind::kArray:
        case Kind::kList: {
            Object* holder = XmlLoad<Object*>(at);
            ArrayObject* items = t.m_Kind == Kind::kArray ? static_cast<ArrayObject*>(holder)
                                                          : XmlLoad<ArrayObject*>(reinterpret_cast<const char*>(holder) + 16);
            size_t count = t.m_Kind == Kind::kArray ? items->m_Length : static_cast<size_t>(XmlLoad<int32_t>(reinterpret_cast<const char*>(holder) + 24));
            count = std::min<size_t>(count, items ? items->m_Length : 0);
            const uint32_t size = t.m_Element->m_Class->m_ValueSize;
            size_t header = Open(name, level);
            for (size_t i = 0; i < count; ++i)
                Value(*t.m_Element, t.m_Element->m_ItemName, static_cast<const char*>(items->Elements()) + i * size, level + 1, true);
            Close(name, level, header);
            return;
        }
        default:
            break;
        }
        Indent(level);
        OpenTag(name, root, false);
        size_t before = m_Out.size();
        m_Out += u'>';
        AppendLeafText(m_Out, t, at, name);
        if (m_Out.size() == before + 1) {
            m_Out.resize(before);
            m_Out += u" />\n";
            return;
        }
        m_Out += u"</";
        m_Out += name;
        m_Out += u">\n";
    }

private:
    size_t Open(const std::u16string& name, int32_t level)
    {
        Indent(level);
        OpenTag(name, level == 0, false);
        m_Out += u">\n";
        return m_Out.size();
    }

    // Closes the element, or makes it empty when nothing was written inside it.
    void Close(const std::u16string& name, int32_t level, size_t header)
    {
        if (m_Out.size() == header) {
            m_Out.resize(header - 2);
            m_Out += u" />\n";
            return;
        }
        Indent(level);
        m_Out += u"</";
        m_Out += name;
        m_Out += u">\n";
    }

    void Members(const XmlTypePlan& t, const std::u16string& name, const char* base, int32_t level)
    {
        size_t header = Open(name, level);
        for (const XmlTypePlan::Field& f : t.m_Fields)
            Value(*f.m_Type, f.m_Name, base + f.m_Offset, level + 1, false);
        Close(name, level, header);
    }
};

}  // namespace

std::u16string WriteXmlDocument(const XmlTypePlan& plan, Object* value)
{
    XmlDocumentWriter w;
    w.m_Out = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    if (!value) {
        if (!plan.IsReference())
            ThrowXmlWrite("A null value cannot be written as " + plan.m_Class->m_FullName + ".");
        Object* none = nullptr;
        w.Value(plan, plan.m_ItemName, &none, 0, true);
    } else if (plan.IsReference()) {
        w.Value(plan, plan.m_ItemName, &value, 0, true);
    } else {
        w.Value(plan, plan.m_ItemName, reinterpret_cast<const char*>(value) + kObjectHeaderSize, 0, true);
    }
    if (!w.m_Out.empty() && w.m_Out.back() == u'\n')
        w.m_Out.pop_back();
    return w.m_Out;
}

}  // namespace mr
