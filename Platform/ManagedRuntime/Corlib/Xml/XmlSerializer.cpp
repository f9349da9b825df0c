/*
 * Converts managed objects to and from XML by means of one plan per type. BuildPlan inspects a
 * class and records its kind, element name, item type, constructor and field offsets; XmlPlanOf
 * keeps the plans in a registry under a mutex. Deserialize has the document parsed into an element
 * tree, and ReadValue then walks plan and tree together, writing values straight into object
 * memory at the planned offsets. Serialize passes plan and object to WriteXmlDocument and sends
 * the text to a stream or writer. Constructing an XmlSerializer already builds the plan, so an
 * unsupported type fails there.
 */
#include "Platform/ManagedRuntime/Corlib/Xml/XmlSerializer.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/CollectionSupport.h"
#include "Platform/ManagedRuntime/Corlib/DateTime.h"
#include "Platform/ManagedRuntime/Corlib/Decimal.h"
#include "Platform/ManagedRuntime/Corlib/Guid.h"
#include "Platform/ManagedRuntime/Corlib/NumberParsing.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace mr {

namespace {

using Kind = XmlTypePlan::Kind;
using System::Globalization::NumberStyles;

struct XmlPlanRegistry {
    std::mutex m_Mutex;
    // Held by unique_ptr so that plan addresses, which other plans and callers keep, survive a
    // rehash of the map.
    std::unordered_map<ManagedClass*, std::unique_ptr<XmlTypePlan>> m_Plans;
};

XmlPlanRegistry& Plans()
{
    static XmlPlanRegistry* const registry = new XmlPlanRegistry();  // plans live for the process
    return *registry;
}

[[noreturn]] void ThrowPlanFailure(const std::string& message)
{
    Throw<System::InvalidOperationException>(String::FromUtf8(message.c_str()));
}

// Gives the element name of a simple value when it is the root or an array item. These follow XML
// Schema where it has such a type, so Byte is "unsignedByte" and SByte is "byte". An enum yields
// nullptr, and BuildPlan then uses the class name.
const char* LeafItemName(Kind k)
{
    switch (k) {
    case Kind::kBoolean: return "boolean";
    case Kind::kSByte: return "byte";
    case Kind::kByte: return "unsignedByte";
    case Kind::kInt16: return "short";
    case Kind::kUInt16: return "unsignedShort";
    case Kind::kInt32: return "int";
    case Kind::kUInt32: return "unsignedInt";
    case Kind::kInt64: return "long";
    case Kind::kUInt64: return "unsignedLong";
    case Kind::kSingle: return "float";
    case Kind::kDouble: return "double";
    case Kind::kDecimal: return "decimal";
    case Kind::kChar: return "char";
    case Kind::kString: return "string";
    case Kind::kDateTime: return "dateTime";
    case Kind::kGuid: return "guid";
    default: return nullptr;
    }
}

// Matches List`1 itself and not classes derived from it, which are planned as ordinary classes by
// their fields. ReadValue relies on this, because it writes to fixed offsets of List`1.
bool IsGenericList(const ManagedClass* k)
{
    return k->m_IsGenericInstance && k->m_Name == "List`1" && k->m_Namespace == "System.Collections.Generic" && k->m_GenericArguments.size() == 1;
}

bool LeafKindOf(ManagedClass* k, Kind& kind)
{
    if (k == ClassOf<StringObject>()) { kind = Kind::kString; return true; }
    if (k == ClassOf<System::Decimal>()) { kind = Kind::kDecimal; return true; }
    if (k == ClassOf<System::DateTime>()) { kind = Kind::kDateTime; return true; }
    if (k == ClassOf<System::Guid>()) { kind = Kind::kGuid; return true; }
    // Tested before the type-code switch, so an enum is read by its names whatever its type code
    // is.
    if (k->m_IsEnum) { kind = Kind::kEnum; return true; }
    if (!k->m_IsValueType)
        return false;
    switch (k->m_TypeCode) {
    case kTypeBoolean: kind = Kind::kBoolean; return true;
    case kTypeChar: kind = Kind::kChar; return true;
    case kTypeSByte: kind = Kind::kSByte; return true;
    case kTypeByte: kind = Kind::kByte; return true;
    case kTypeInt16: kind = Kind::kInt16; return true;
    case kTypeUInt16: kind = Kind::kUInt16; return true;
    case kTypeInt32: kind = Kind::kInt32; return true;
    case kTypeUInt32: kind = Kind::kUInt32; return true;
    case kTypeInt64: kind = Kind::kInt64; return true;
    case kTypeUInt64: kind = Kind::kUInt64; return true;
    case kTypeSingle: kind = Kind::kSingle; return true;
    case kTypeDouble: kind = Kind::kDouble; return true;
    default: return false;
    }
}

// Plans being made by one XmlPlanOf call; they join the registry only when all of them succeed.
using PendingPlans = std::unordered_map<ManagedClass*, std::unique_ptr<XmlTypePlan>>;

const XmlTypePlan* BuildPlan(ManagedClass* k, const std::string& where, XmlPlanRegistry& registry, PendingPlans& pending);

// Adds the fields that take part: public, per instance and writable. Static, non-public, readonly
// and const fields are left out, and each remaining field's type is planned recursively through
// BuildPlan.
void BuildFields(XmlTypePlan& plan, XmlPlanRegistry& registry, PendingPlans& pending)
{
    std::vector<ManagedClass*> chain;
    // Runs from the class up to, but not including, Object or ValueType. The reverse walk below
    // then lists base class fields before derived ones.
    for (ManagedClass* c = plan.m_Class; c && c != ClassOf<Object>() && c != ClassOf<System::ValueType>(); c = c->m_Parent)
        chain.push_back(c);
    const bool value = plan.m_Kind == Kind::kStruct;
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
        for (const FieldInfo& f : (*c)->m_Fields) {
            if (f.IsStatic() || (f.m_Flags & kAccessMask) != Public || (f.m_Flags & (kFieldInitOnly | kFieldLiteral)) != 0)
                continue;
            // The second argument names the field, as in "Game.Save.items", so that a failure deep
            // inside a type says which field caused it.
            const XmlTypePlan* type = BuildPlan(f.m_Type->m_Class, (*c)->m_FullName + "." + f.m_Name, registry, pending);
            // Recorded offsets count from the object's start. A struct is read in place, inside a
            // field or array item that has no header, so the header size is taken off: with a
            // 16-byte header, offset 20 becomes 4.
            plan.m_Fields.push_back({Utf8ToUtf16(f.m_Name.data(), f.m_Name.size()), value ? f.m_Offset - kObjectHeaderSize : f.m_Offset, type});
        }
    }
}

// Returns the plan for k from the registry or from this call's pending set, or makes a new one.
// The caller must hold the registry's mutex. On an unsupported type it throws, and `where` tells
// the user how that type was reached.
const XmlTypePlan* BuildPlan(ManagedClass* k, const std::string& where, XmlPlanRegistry& registry, PendingPlans& pending)
{
    if (auto it = registry.m_Plans.find(k); it != registry.m_Plans.end())
        return it->second.get();
    if (auto it = pending.find(k); it != pending.end())
        return it->second.get();  // a type that holds itself: its plan is being made
    auto owned = std::make_unique<XmlTypePlan>();
    XmlTypePlan* plan = owned.get();
    plan->m_Class = k;
    // Entered before the members are examined. A class Node with a public Node field then finds
    // this plan and stores its address, although it is not finished yet; without the entry the
    // recursion would not end.
    pending[k] = std::move(owned);
    Kind leaf;
    if (LeafKindOf(k, leaf)) {
        plan->m_Kind = leaf;
        const char* name = LeafItemName(leaf);
        plan->m_ItemName = name ? Utf8ToUtf16(name, std::strlen(name)) : Utf8ToUtf16(k->m_Name.data(), k->m_Name.size());
        return plan;
    }
    if (k->m_IsArray || IsGenericList(k)) {
        plan->m_Kind = k->m_IsArray ? Kind::kArray : Kind::kList;
        plan->m_Element = BuildPlan(k->m_IsArray ? k->m_ElementClass : k->m_GenericArguments[0], where, registry, pending);
        // The name is composed from the item's: int[] gives "ArrayOfInt", and int[][] gives
        // "ArrayOfArrayOfInt". Subtracting 32 turns an ASCII lower-case letter into its capital;
        // other first characters stay.
        std::u16string item = plan->m_Element->m_ItemName;
        if (!item.empty() && item[0] >= u'a' && item[0] <= u'z')
            item[0] = static_cast<char16_t>(item[0] - 32);
        plan->m_ItemName = u"ArrayOf" + item;
        if (plan->m_Kind == Kind::kList && !(plan->m_Constructor = k->FindMethod(".ctor", 0)))
            ThrowPlanFailure(k->m_FullName + " cannot be serialized because it does not have a parameterless constructor (" + where + ").");
        return plan;
    }
    // Must be set before BuildFields: if Node has a Node[] field, that array's plan is made during
    // the call and takes its name from this one.
    plan->m_ItemName = Utf8ToUtf16(k->m_Name.data(), k->m_Name.size());
    // A generic struct such as Nullable<int> is not accepted here and, being a value type, fails
    // the usableClass test below.
    if (k->m_IsValueType && k->m_TypeCode == kTypeValueType && !k->m_IsGenericInstance) {
        plan->m_Kind = Kind::kStruct;
        BuildFields(*plan, registry, pending);
        return plan;
    }
    // Reading has to create an instance from the declared type alone. An interface, an abstract
    // class or Object does not say which class to create, so such types are refused while
    // planning.
    bool usableClass = !k->m_IsValueType && !k->m_IsInterface && !k->IsAbstract() && !k->m_IsGenericDefinition &&
                       k->m_TypeCode == kTypeClass && k != ClassOf<Object>() && !k->IsSubclassOf(ClassOf<System::Delegate>(), false);
    if (!usableClass)
        ThrowPlanFailure("Cannot serialize " + where + ": its type " + k->m_FullName + " is not supported by the XML serializer.");
    plan->m_Kind = Kind::kClass;
    plan->m_Constructor = k->FindMethod(".ctor", 0);
    if (!plan->m_Constructor)
        ThrowPlanFailure(k->m_FullName + " cannot be serialized because it does not have a parameterless constructor (" + where + ").");
    BuildFields(*plan, registry, pending);
    return plan;
}

// ---- reading --------------------------------------------------------------------------

[[noreturn]] void ThrowDocumentError(int32_t line, int32_t column, Ref<System::Exception> inner)
{
    std::string message = "There is an error in XML document (" + std::to_string(line) + ", " + std::to_string(column) + ").";
    if (inner)
        message += " " + inner->get_Message().ToUtf8();
    Throw<System::InvalidOperationException>(String::FromUtf8(message.c_str()), inner);
}

bool IsXmlSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

std::u16string_view TrimXml(std::u16string_view t)
{
    while (!t.empty() && IsXmlSpace(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && IsXmlSpace(t.back()))
        t.remove_suffix(1);
    return t;
}

[[noreturn]] void ThrowBadText(std::u16string_view text, const char* what)
{
    // Quotes at most 64 UTF-16 units, so that a very long text does not end up whole in the
    // message.
    std::string message = "The text '" + Utf16ToUtf8(text.data(), std::min<size_t>(text.size(), 64)) + "' is not a valid " + what + ".";
    Throw<System::FormatException>(String::FromUtf8(message.c_str()));
}

// Copies bytes instead of assigning through a typed pointer, so the target needs neither alignment
// nor an existing T.
template <class T> void XmlStore(void* at, T v)
{
    std::memcpy(at, &v, sizeof(T));
}

template <class I> void ParseXmlInteger(std::u16string_view text, void* at, const char* what)
{
    uint64_t bits = 0;
    if (ParseIntegerText(text, NumberStyles::AllowLeadingSign, static_cast<int>(8 * sizeof(I)), std::is_signed_v<I>, bits) != ParseStatus::kOk)
        ThrowBadText(text, what);
    XmlStore<I>(at, static_cast<I>(bits));
}

template <class F> void ParseXmlFloat(std::u16string_view text, void* at)
{
    F v;
    // The special values are matched exactly, including case, before the number parser sees the
    // text.
    if (text == u"INF" || text == u"Infinity") {
        v = std::numeric_limits<F>::infinity();
    } else if (text == u"-INF" || text == u"-Infinity") {
        v = -std::numeric_limits<F>::infinity();
    } else if (text == u"NaN") {
        v = std::numeric_limits<F>::quiet_NaN();
    } else {
        double d = 0;
        float f = 0;
        // Single values have a parser of their own; going through double would round twice.
        ParseStatus status = sizeof(F) == 4 ? ParseSingleText(text, NumberStyles::Float, f) : ParseDoubleText(text, NumberStyles::Float, d);
        if (status != ParseStatus::kOk)
            ThrowBadText(text, sizeof(F) == 4 ? "float" : "double");
        v = sizeof(F) == 4 ? static_cast<F>(f) : static_cast<F>(d);
    }
    XmlStore<F>(at, v);
}

void ParseXmlEnum(const XmlTypePlan& t, std::u16string_view text, void* at)
{
    int64_t value = 0;
    size_t start = 0;
    bool any = false;
    // Reads space-separated member names and combines their values. With A = 1 and B = 4, "A B"
    // first takes "A" (value 1, start 2), then "B" (value 5), and ends as no space follows. Empty
    // names from doubled spaces are skipped, and text that matches no member name is refused.
    while (start <= text.size()) {
        size_t space = text.find(u' ', start);
        std::u16string_view name = text.substr(start, space == std::u16string_view::npos ? std::u16string_view::npos : space - start);
        if (!name.empty()) {
            std::string utf8 = Utf16ToUtf8(name.data(), name.size());
            const EnumValue* found = nullptr;
            for (const EnumValue& e : t.m_Class->m_EnumValues)
                if (e.m_Name == utf8)
                    found = &e;
            if (!found)
                ThrowBadText(text, t.m_Class->m_FullName.c_str());
            value |= found->m_Value;
            any = true;
        }
        if (space == std::u16string_view::npos)
            break;
        start = space + 1;
    }
    // A separate flag is needed because 0 can be a member's proper value; empty text must fail and
    // not read as 0.
    if (!any)
        ThrowBadText(text, t.m_Class->m_FullName.c_str());
    uint32_t size = t.m_Class->m_ValueSize;
    // Copying only the enum's own size protects its neighbours: an enum over a byte writes one
    // byte.
    std::memcpy(at, &value, std::min<uint32_t>(size, 8));  // little-endian: the low bytes
}

void ParseLeaf(const XmlTypePlan& t, const std::u16string& raw, void* at)
{
    // Strings keep their surrounding white space. The other kinds are trimmed first, so a 5 on a
    // line of its own still reads as 5.
    if (t.m_Kind == Kind::kString) {
        XmlStore<StringObject*>(at, String::FromUtf16(raw.data(), raw.size()).get());
        return;
    }
    std::u16string_view text = TrimXml(raw);
    switch (t.m_Kind) {
    case Kind::kBoolean:
        if (text == u"true" || text == u"1")
            XmlStore<bool>(at, true);
        else if (text == u"false" || text == u"0")
            XmlStore<bool>(at, false);
        else
            ThrowBadText(text, "boolean");
        break;
    case Kind::kSByte: ParseXmlInteger<int8_t>(text, at, "byte"); break;
    case Kind::kByte: ParseXmlInteger<uint8_t>(text, at, "unsignedByte"); break;
    case Kind::kInt16: ParseXmlInteger<int16_t>(text, at, "short"); break;
    case Kind::kUInt16: ParseXmlInteger<uint16_t>(text, at, "unsignedShort"); break;
    // A char is written as its numeric code: "65" gives 'A', while the text "A" is refused.
    case Kind::kChar: ParseXmlInteger<uint16_t>(text, at, "char"); break;
    case Kind::kInt32: ParseXmlInteger<int32_t>(text, at, "int"); break;
    case Kind::kUInt32: ParseXmlInteger<uint32_t>(text, at, "unsignedInt"); break;
    case Kind::kInt64: ParseXmlInteger<int64_t>(text, at, "long"); break;
    case Kind::kUInt64: ParseXmlInteger<uint64_t>(text, at, "unsignedLong"); break;
    case Kind::kSingle: ParseXmlFloat<float>(text, at); break;
    case Kind::kDouble: ParseXmlFloat<double>(text, at); break;
    case Kind::kDecimal: {
        System::Decimal d;
        if (ParseDecimalText(text, NumberStyles::Float, d) != ParseStatus::kOk)
            ThrowBadText(text, "decimal");
        XmlStore(at, d);
        break;
    }
    case Kind::kEnum: ParseXmlEnum(t, text, at); break;
    case Kind::kDateTime: {
        System::DateTime d;
        if (!System::DateTime::TryParseText(text, d))
            ThrowBadText(text, "dateTime");
        XmlStore(at, d);
        break;
    }
    case Kind::kGuid: {
        System::Guid g;
        if (!System::Guid::TryParseText(text, g))
            ThrowBadText(text, "guid");
        XmlStore(at, g);
        break;
    }
    default: break;
    }
}

Object* NewXmlObject(const XmlTypePlan& t, const XmlElement& e)
{
    Object* o = Allocate(t.m_Class);
    try {
        // The constructor runs before any member is read, so fields without an element in the
        // document keep the values it gave them. An exception from it is reported at the element's
        // position.
        t.m_Constructor->m_Invoker(o, nullptr);
    } catch (const MirrakExceptionWrapper& failure) {
        ThrowDocumentError(e.m_Line, e.m_Column, failure.Get());
    }
    return o;
}

void ReadValue(const XmlTypePlan& t, const XmlElement& e, void* at);

// Matches child elements to fields by name, so their order does not matter. Children that match no
// field are ignored, and a repeated one is read again into the same place, so the last wins. base
// is the object's start for a class and the value itself for a struct, as the planned offsets
// expect.
void ReadMembers(const XmlTypePlan& t, const XmlElement& e, char* base)
{
    for (const auto& child : e.m_Children) {
        for (const XmlTypePlan::Field& f : t.m_Fields) {
            if (f.m_Name == child->m_Name) {
                ReadValue(*f.m_Type, *child, base + f.m_Offset);
                break;
            }
        }
    }
}

// Reads one element into the memory at `at`, which receives a reference for classes, arrays and
// lists and the value itself for structs. It calls itself for members and items.
void ReadValue(const XmlTypePlan& t, const XmlElement& e, void* at)
{
    if (t.IsReference()) {
        // The prefix is compared literally, as the parser runs without namespace processing: nil
        // under another prefix is not recognised. On a value type the attribute is not looked at.
        const std::u16string* nil = e.Attribute(u"xsi:nil");
        if (nil && TrimXml(*nil) == u"true") {
            XmlStore<Object*>(at, nullptr);
            return;
        }
    }
    switch (t.m_Kind) {
    case Kind::kClass: {
        Object* o = NewXmlObject(t, e);
        ReadMembers(t, e, reinterpret_cast<char*>(o));
        XmlStore<Object*>(at, o);
        return;
    }
    case Kind::kStruct:
        // The place may hold values set by the enclosing object's constructor; clearing it makes
        // members absent from the document zero.
        std::memset(at, 0, t.m_Class->m_ValueSize);
        ReadMembers(t, e, static_cast<char*>(at));
        return;
    case Kind::kArray:
    case Kind::kList: {
        const XmlTypePlan& item = *t.m_Element;
        int64_t count = 0;
        // Counts first so that the array gets its exact length. The filling loop must use the same
        // name test, or its index would run past the end.
        for (const auto& child : e.m_Children)
            count += child->m_Name == item.m_ItemName;
        ArrayObject* items = NewArray(item.m_Class, count);
        const uint32_t size = item.m_Class->m_ValueSize;
        size_t i = 0;
        // Each item is read directly into its array slot, so struct items need no boxing. Children
        // with another name are skipped and leave no gap.
        for (const auto& child : e.m_Children)
            if (child->m_Name == item.m_ItemName)
                ReadValue(item, *child, static_cast<char*>(items->Elements()) + size * i++);
        if (t.m_Kind == Kind::kArray) {
            XmlStore<Object*>(at, items);
            return;
        }
        Object* list = NewXmlObject(t, e);
        char* fields = reinterpret_cast<char*>(list);
        // Replaces the array the list's constructor left, so capacity and size both equal count.
        // These offsets must change together with the field layout of List`1.
        XmlStore<ArrayObject*>(fields + 16, items);  // List`1: items at 16, size at 24, version at 28
        XmlStore<int32_t>(fields + 24, static_cast<int32_t>(count));
        int32_t version;
        std::memcpy(&version, fields + 28, sizeof(version));
        XmlStore<int32_t>(fields + 28, version + 1);
        XmlStore<Object*>(at, list);
        return;
    }
    default:
        // Only simple values and constructor calls are wrapped, each at its own element. Enclosing
        // elements do not catch, so an error deep in the tree carries the innermost position and
        // is not wrapped again.
        try {
            ParseLeaf(t, e.m_Text, at);
        } catch (const MirrakExceptionWrapper& failure) {
            ThrowDocumentError(e.m_Line, e.m_Column, failure.Get());
        }
        return;
    }
}

}  // namespace

void ThrowXmlDocumentError(int32_t line, int32_t column, Ref<System::Exception> inner)
{
    ThrowDocumentError(line, column, inner);
}

void ReadXmlValue(const XmlTypePlan& plan, const XmlElement& element, void* at)
{
    ReadValue(plan, element, at);
}

// Holds the lock for the whole build, so two threads cannot plan the same class twice. If
// BuildPlan throws, the pending plans are dropped together, and the registry does not receive one
// that points to an unfinished plan. Moving the unique_ptrs keeps the plans' addresses, so the
// returned pointer stays valid.
const XmlTypePlan* XmlPlanOf(ManagedClass* klass)
{
    XmlPlanRegistry& registry = Plans();
    std::lock_guard lock(registry.m_Mutex);
    PendingPlans pending;
    const XmlTypePlan* plan = BuildPlan(klass, klass->m_FullName, registry, pending);
    for (auto& entry : pending)
        registry.m_Plans.emplace(entry.first, std::move(entry.second));
    return plan;
}

}  // namespace mr

namespace System::Xml::Serialization {

void XmlSerializer::ctor(mr::Ref<Type> serializedType)
{
    if (!serializedType)
        mr::ThrowArgumentNull("type");
    Base::ctor();
    // The result is not needed here: the call rejects an unsupported type at construction and
    // registers the plan for later.
    mr::XmlPlanOf(serializedType->GetClassRecord());
    type = serializedType;
}

// Looks the plan up again on each use, which takes the registry's mutex but normally finds the
// plan made by the constructor.
const mr::XmlTypePlan& XmlSerializer::Plan()
{
    return *mr::XmlPlanOf(type->GetClassRecord());
}

namespace {

mr::String SerializedText(const mr::XmlTypePlan& plan, mr::Ref<mr::Object> o)
{
    mr::Object* value = o.ObjectStart();
    // Null skips the type test and goes on to WriteXmlDocument. An instance of a derived class
    // passes it.
    if (value && !plan.m_Class->IsAssignableFrom(value->GetClass()))
        mr::Throw<InvalidOperationException>(mr::String::FromUtf8(
            ("The type " + value->GetClass()->m_FullName + " was not expected; the serializer writes " + plan.m_Class->m_FullName + ".").c_str()));
    std::u16string text = mr::WriteXmlDocument(plan, value);
    return mr::String::FromUtf16(text.data(), text.size());
}

}  // namespace

void XmlSerializer::Serialize(mr::Ref<IO::Stream> stream, mr::Ref<mr::Object> o)
{
    if (!stream)
        mr::ThrowArgumentNull("stream");
    // The whole text exists before the first byte is written, so a wrong object type throws with
    // the stream untouched.
    mr::Array<uint8_t> bytes = Text::Encoding::get_UTF8()->GetBytes(SerializedText(Plan(), o));
    stream->Write(bytes, 0, bytes.get_Length());
}

void XmlSerializer::Serialize(mr::Ref<IO::TextWriter> writer, mr::Ref<mr::Object> o)
{
    if (!writer)
        mr::ThrowArgumentNull("textWriter");
    writer->Write(SerializedText(Plan(), o));
    // Flushed but not closed: the writer still belongs to the caller.
    writer->Flush();
}

// Common end of the Deserialize overloads: parse, check the root's name, read the value and return
// it as an object.
mr::Ref<mr::Object> XmlSerializer::ReadDocument(mr::Ref<XmlReader> reader)
{
    const mr::XmlTypePlan& plan = Plan();
    std::unique_ptr<mr::XmlElement> root;
    try {
        root = mr::ReadXmlDocument(reader.get());
    } catch (const mr::MirrakExceptionWrapper& e) {
        // Only faults of the document itself are wrapped with a position. Others, such as an error
        // from the source stream or a closed reader, pass unchanged.
        if (!e.Is<XmlException>())
            throw;
        auto x = mr::Cast<XmlException>(e.Get());
        mr::ThrowXmlDocumentError(x->lineNumber, x->linePosition, e.Get());
    }
    // The root must bear the plan's name, so a List<int> is expected under <ArrayOfInt>.
    if (root->m_Name != plan.m_ItemName) {
        std::string message = "<" + mr::Utf16ToUtf8(root->m_Name.data(), root->m_Name.size()) + "> was not expected; the document's root must be <" +
                              mr::Utf16ToUtf8(plan.m_ItemName.data(), plan.m_ItemName.size()) + ">.";
        // This XmlException is not thrown itself but becomes the inner exception, so a wrong root
        // looks to the caller like any other document error.
        auto x = mr::New<XmlException>(mr::String::FromUtf8(message.c_str()), mr::Ref<Exception>(), root->m_Line, root->m_Column);
        mr::ThrowXmlDocumentError(root->m_Line, root->m_Column, x);
    }
    // The value is read into collected memory, so that references in it stay visible.
    void* slot = mr::AllocateObjectMemory(std::max<uint32_t>(plan.m_Class->m_ValueSize, 8));
    mr::ReadXmlValue(plan, *root, slot);
    // For a reference type the slot now holds the object's address, which is returned as it is.
    // For a value type it holds the raw value, which has to be boxed to become an object.
    if (plan.IsReference())
        return mr::Ref<mr::Object>::FromObject(*static_cast<mr::Object**>(slot));
    return mr::Ref<mr::Object>::FromObject(mr::BoxValue(plan.m_Class, slot));
}

mr::Ref<mr::Object> XmlSerializer::Deserialize(mr::Ref<IO::Stream> stream)
{
    // Create refuses a null stream. The reader made here is not closed, so the caller's stream
    // stays open, though read to its end.
    return ReadDocument(XmlReader::Create(stream));
}

mr::Ref<mr::Object> XmlSerializer::Deserialize(mr::Ref<IO::TextReader> reader)
{
    return ReadDocument(XmlReader::Create(reader));
}

mr::Ref<mr::Object> XmlSerializer::Deserialize(mr::Ref<XmlReader> reader)
{
    if (!reader)
        mr::ThrowArgumentNull("xmlReader");
    // A reader supplied by the caller serves one call: a second one fails with an error that the
    // document has already been read.
    return ReadDocument(reader);
}

}  // namespace System::Xml::Serialization

MR_DESCRIBE(System::Xml::Serialization::XmlSerializer, c)
{
    c.Name(mr::kCorlibImageName, "System.Xml.Serialization", "XmlSerializer");
    MR_FIELD(c, type, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD_SIG(c, Serialize, mr::Public, void(mr::Ref<System::IO::Stream>, mr::Ref<mr::Object>));
    MR_METHOD_SIG(c, Serialize, mr::Public, void(mr::Ref<System::IO::TextWriter>, mr::Ref<mr::Object>));
    MR_METHOD_SIG(c, Deserialize, mr::Public, mr::Ref<mr::Object>(mr::Ref<System::IO::Stream>));
    MR_METHOD_SIG(c, Deserialize, mr::Public, mr::Ref<mr::Object>(mr::Ref<System::IO::TextReader>));
    MR_METHOD_SIG(c, Deserialize, mr::Public, mr::Ref<mr::Object>(mr::Ref<System::Xml::XmlReader>));
}
