// System.Xml.Serialization.XmlSerializer over public fields: a round trip of every supported field
// type, unknown and missing elements, refused documents with their line and column, document
// types and entities, depth and size limits, unsupported field types, the byte-order mark.
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/DateTime.h"
#include "Platform/ManagedRuntime/Corlib/Decimal.h"
#include "Platform/ManagedRuntime/Corlib/Guid.h"
#include "Platform/ManagedRuntime/Corlib/IO/MemoryStream.h"
#include "Platform/ManagedRuntime/Corlib/IO/TextReader.h"
#include "Platform/ManagedRuntime/Corlib/Xml/XmlSerializer.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace XmlFixture {

inline constexpr const char* kXmlAssembly = "XmlFixture.dll";

enum class Mood : int32_t { Calm = 0, Happy = 1, Angry = 2 };

struct Point {
    int32_t x;
    float y;
};

// The constructor sets count to 7, so a test can tell an object built through its constructor from
// one with zeroed fields.
class Inner : public mr::Object {
    MR_CLASS(Inner, mr::Object)
public:
    mr::String label;
    int32_t count;
    void ctor()
    {
        Base::ctor();
        count = 7;
    }
};

// Supplies an inherited field, to check that base fields are written ahead of the derived class's
// own. Its -1 shows through when a document has no baseValue element.
class BaseRecord : public mr::Object {
    MR_CLASS(BaseRecord, mr::Object)
public:
    int32_t baseValue;
    void ctor()
    {
        Base::ctor();
        baseValue = -1;
    }
};

// Holds one field for each supported type, plus null, private and init-only ones that must stay
// out of the document. The constructor gives a few fields recognisable defaults, so that a missing
// element can be told from one that was read as zero.
class Record : public BaseRecord {
    MR_CLASS(Record, BaseRecord)
public:
    bool flag;
    int8_t s8;
    uint8_t u8;
    int16_t i16;
    uint16_t u16;
    int32_t i32;
    uint32_t u32;
    int64_t i64;
    uint64_t u64;
    float f;
    double d;
    System::Decimal money;
    char16_t ch;
    mr::String text;
    // This field and the next form a pair: an empty string is written as an empty element, while a
    // null string is left out altogether.
    mr::String empty;
    mr::String nothing;
    Mood mood;
    System::DateTime when;
    System::Guid id;
    Point point;
    mr::Ref<Inner> inner;
    mr::Ref<Inner> noInner;
    mr::Array<int32_t> numbers;
    mr::Array<double> doubles;
    mr::Ref<System::Collections::Generic::List<mr::String>> names;
    mr::Ref<System::Collections::Generic::List<mr::Ref<Inner>>> inners;
    int32_t hidden;    // private: not written
    int32_t readOnly;  // init-only: not written
    void ctor()
    {
        Base::ctor();
        i32 = 42;
        text = u"default"_ms;
        hidden = 5;
        readOnly = 6;
    }
};

// A class that holds itself, for depth.
class Chain : public mr::Object {
    MR_CLASS(Chain, mr::Object)
public:
    mr::Ref<Chain> next;
    int32_t n;
    void ctor() { Base::ctor(); }
};

// Has no constructor, neither here nor in its description, so a serializer for it cannot be built.
class NoConstructor : public mr::Object {
    MR_CLASS(NoConstructor, mr::Object)
public:
    int32_t a;
};

// Can itself be constructed; the refusal has to come from looking into the type of its field.
class HoldsNoConstructor : public mr::Object {
    MR_CLASS(HoldsNoConstructor, mr::Object)
public:
    mr::Ref<NoConstructor> field;
    void ctor() { Base::ctor(); }
};

// A field typed as plain object does not say which type to read, so the serializer must refuse the
// class and name the field.
class HoldsObject : public mr::Object {
    MR_CLASS(HoldsObject, mr::Object)
public:
    mr::Ref<mr::Object> anything;
    void ctor() { Base::ctor(); }
};

}  // namespace XmlFixture

MR_DESCRIBE_ENUM(XmlFixture::Mood, c)
{
    using M = XmlFixture::Mood;
    c.Name(XmlFixture::kXmlAssembly, "XmlFixture", "Mood").Value("Calm", M::Calm).Value("Happy", M::Happy).Value("Angry", M::Angry);
}

MR_DESCRIBE_VALUE(XmlFixture::Point, c)
{
    c.Name(XmlFixture::kXmlAssembly, "XmlFixture", "Point");
    MR_FIELD(c, x, mr::Public);
    MR_FIELD(c, y, mr::Public);
}

MR_DESCRIBE(XmlFixture::Inner, c)
{
    c.Name(XmlFixture::kXmlAssembly, "XmlFixture", "Inner");
    MR_FIELD(c, label, mr::Public);
    MR_FIELD(c, count, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(XmlFixture::BaseRecord, c)
{
    c.Name(XmlFixture::kXmlAssembly, "XmlFixture", "BaseRecord");
    MR_FIELD(c, baseValue, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(XmlFixture::Record, c)
{
    c.Name(XmlFixture::kXmlAssembly, "XmlFixture", "Record");
    MR_FIELD(c, flag, mr::Public);
    MR_FIELD(c, s8, mr::Public);
    MR_FIELD(c, u8, mr::Public);
    MR_FIELD(c, i16, mr::Public);
    MR_FIELD(c, u16, mr::Public);
    MR_FIELD(c, i32, mr::Public);
    MR_FIELD(c, u32, mr::Public);
    MR_FIELD(c, i64, mr::Public);
    MR_FIELD(c, u64, mr::Public);
    MR_FIELD(c, f, mr::Public);
    MR_FIELD(c, d, mr::Public);
    MR_FIELD(c, money, mr::Public);
    MR_FIELD(c, ch, mr::Public);
    MR_FIELD(c, text, mr::Public);
    MR_FIELD(c, empty, mr::Public);
    MR_FIELD(c, nothing, mr::Public);
    MR_FIELD(c, mood, mr::Public);
    MR_FIELD(c, when, mr::Public);
    MR_FIELD(c, id, mr::Public);
    MR_FIELD(c, point, mr::Public);
    MR_FIELD(c, inner, mr::Public);
    MR_FIELD(c, noInner, mr::Public);
    MR_FIELD(c, numbers, mr::Public);
    MR_FIELD(c, doubles, mr::Public);
    MR_FIELD(c, names, mr::Public);
    MR_FIELD(c, inners, mr::Public);
    MR_FIELD(c, hidden, mr::Private);
    // The field is public here, so the init-only flag alone is what keeps it out of the document.
    MR_FIELD(c, readOnly, mr::Public | mr::kFieldInitOnly);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(XmlFixture::Chain, c)
{
    c.Name(XmlFixture::kXmlAssembly, "XmlFixture", "Chain");
    MR_FIELD(c, next, mr::Public);
    MR_FIELD(c, n, mr::Public);
    MR_CTOR(c, ctor);
}

// The lack of a constructor entry matters: adding one would defeat the test that expects this
// class to be refused.
MR_DESCRIBE(XmlFixture::NoConstructor, c)
{
    c.Name(XmlFixture::kXmlAssembly, "XmlFixture", "NoConstructor");
    MR_FIELD(c, a, mr::Public);
}

MR_DESCRIBE(XmlFixture::HoldsNoConstructor, c)
{
    c.Name(XmlFixture::kXmlAssembly, "XmlFixture", "HoldsNoConstructor");
    MR_FIELD(c, field, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(XmlFixture::HoldsObject, c)
{
    c.Name(XmlFixture::kXmlAssembly, "XmlFixture", "HoldsObject");
    MR_FIELD(c, anything, mr::Public);
    MR_CTOR(c, ctor);
}

namespace {

using CorlibTests::Text;
using CorlibTests::Utf8;
using RuntimeTests::Raises;
using System::Xml::XmlException;
using System::Xml::XmlReader;
using System::Xml::Serialization::XmlSerializer;
using XmlFixture::Record;

// The XmlSerializer constructor already examines the type and its fields, so for an unsupported
// class this call throws before any document is involved.
mr::Ref<XmlSerializer> SerializerOf(mr::ManagedClass* k)
{
    return mr::New<XmlSerializer>(mr::TypeObjectOf(k));
}

std::string ToXml(mr::Ref<XmlSerializer> s, mr::Ref<mr::Object> o)
{
    auto writer = mr::New<System::IO::StringWriter>();
    s->Serialize(mr::Ref<System::IO::TextWriter>(writer), o);
    return Utf8(writer->ToString());
}

mr::Ref<mr::Object> FromXml(mr::Ref<XmlSerializer> s, const std::string& xml)
{
    auto reader = mr::New<System::IO::StringReader>(Text(xml.c_str()));
    return s->Deserialize(mr::Ref<System::IO::TextReader>(reader));
}

// Builds the record for the round trip, with integers at the ends of their ranges and text that
// needs escaping. The fields nothing, noInner and readOnly are deliberately left alone: the first
// two stay null, the last keeps its constructor value.
mr::Ref<Record> FilledRecord()
{
    auto r = mr::New<Record>();
    r->baseValue = 99;
    r->flag = true;
    r->s8 = -128;
    r->u8 = 255;
    r->i16 = -32768;
    r->u16 = 65535;
    r->i32 = INT32_MIN;
    r->u32 = UINT32_MAX;
    r->i64 = INT64_MIN;
    r->u64 = UINT64_MAX;
    r->f = 0.1f;
    r->d = -INFINITY;
    // The parts are 12345, negative, with a scale of 3, giving -12.345.
    r->money = System::Decimal::FromParts(12345, 0, 0, true, 3);
    // A char is written as its numeric code, so this one appears as 60 and needs no escaping.
    r->ch = u'<';
    // Mixes markup characters, a CR LF pair, a tab, a character outside the 16-bit range (two
    // UTF-16 units) and a trailing space. Each is easily lost or changed by careless writing or
    // reading.
    r->text = Text("a & b < c > d\r\n\ttab \xF0\x9F\x98\x80 ");
    r->empty = Text("");
    r->mood = XmlFixture::Mood::Angry;
    r->when = System::DateTime(2024, 2, 29, 23, 59, 58, System::DateTimeKind::Utc);
    // The value differs on every run, so the test compares it with this record and not with a
    // literal.
    r->id = System::Guid::NewGuid();
    r->point = {-3, 2.5f};
    r->inner = mr::New<XmlFixture::Inner>();
    r->inner->label = Text("in");
    r->inner->count = 3;
    r->numbers = mr::Array<int32_t>::New(3);
    r->numbers[0] = 1;
    r->numbers[1] = -2;
    r->numbers[2] = 3;
    r->doubles = mr::Array<double>::New(2);
    r->doubles[0] = NAN;
    r->doubles[1] = 1e300;
    r->names = mr::New<System::Collections::Generic::List<mr::String>>();
    r->names->Add(Text("x"));
    // A null in the middle of a list has to be written as a nil element; leaving it out would move
    // "z" from index 2 to index 1.
    r->names->Add(mr::String());
    r->names->Add(Text("z"));
    r->inners = mr::New<System::Collections::Generic::List<mr::Ref<XmlFixture::Inner>>>();
    // Keeps the constructor's state, a null label and a count of 7, so its element holds only
    // count.
    r->inners->Add(mr::New<XmlFixture::Inner>());
    // Differs from the constructor's 5, so reading back 5 shows that this value did not travel
    // through the document.
    r->hidden = 1000;
    return r;
}

// The failure of a document: InvalidOperationException with "(line, column)" and the inner kind.
template <class Inner> void ExpectDocumentError(mr::Ref<XmlSerializer> s, const std::string& xml, int line)
{
    // Within this template Inner is the expected inner exception class, not the fixture class of
    // the same name.
    try {
        FromXml(s, xml);
        // Records the failure without throwing, so the catch below does not see it. The text is
        // cut to 80 characters because some documents are long.
        ADD_FAILURE() << "no exception for " << xml.substr(0, 80);
    } catch (const mr::MirrakExceptionWrapper& e) {
        ASSERT_TRUE(e.Is<System::InvalidOperationException>()) << xml.substr(0, 80);
        std::string message = Utf8(e.Get()->get_Message());
        EXPECT_NE(message.find("(" + std::to_string(line) + ", "), std::string::npos) << message;
        auto inner = e.Get()->get_InnerException();
        ASSERT_TRUE(static_cast<bool>(inner)) << message;
        EXPECT_TRUE(inner->GetClass()->IsSubclassOf(mr::ClassOf<Inner>())) << inner->GetClass()->m_FullName << ": " << message;
        // Only XmlException is asked for a line number of its own. For the other kinds this branch
        // is not compiled in, and the position is checked in the outer message alone.
        if constexpr (std::is_same_v<Inner, XmlException>) {
            EXPECT_EQ(mr::Cast<XmlException>(inner)->get_LineNumber(), line) << message;
        }
    }
}

}  // namespace

TEST(XmlSerializer, RoundTripOfEveryFieldType)
{
    auto s = SerializerOf(mr::ClassOf<Record>());
    mr::Ref<Record> r = FilledRecord();
    std::string xml = ToXml(s, r);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Record ", 0), 0u) << xml;
    // The carriage return must appear as a character reference, since an XML reader turns a raw CR
    // LF into a single LF and the text would come back changed. The line breaks and indentation in
    // these fragments are part of the expected format.
    for (const char* part : {"\n  <baseValue>99</baseValue>\n  <flag>true</flag>", "<f>0.1</f>", "<d>-INF</d>", "<ch>60</ch>",
                             "<text>a &amp; b &lt; c &gt; d&#xD;\n\ttab", "<empty />", "<mood>Angry</mood>",
                             "<when>2024-02-29T23:59:58.0000000Z</when>", "<money>-12.345</money>",
                             "  <point>\n    <x>-3</x>\n    <y>2.5</y>\n  </point>", "<numbers>\n    <int>1</int>",
                             "<double>NaN</double>", "<string xsi:nil=\"true\" />", "<inners>\n    <Inner>\n      <count>7</count>"}) {
        EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
    }
    // The names are given without a closing bracket, so an empty, nil or attributed form of the
    // element would be caught too.
    for (const char* absent : {"<nothing", "<noInner", "<hidden", "<readOnly"})
        EXPECT_EQ(xml.find(absent), std::string::npos) << absent;
    // Base fields first, then the class's own, in declaration order.
    EXPECT_LT(xml.find("<baseValue>"), xml.find("<flag>"));

    // Deserialize returns a plain object, and the cast checks that it really is a Record.
    auto back = mr::Cast<Record>(FromXml(s, xml));
    EXPECT_EQ(back->baseValue, 99);
    EXPECT_EQ(back->flag, true);
    EXPECT_EQ(back->s8, -128);
    EXPECT_EQ(back->u8, 255);
    EXPECT_EQ(back->i16, -32768);
    EXPECT_EQ(back->u16, 65535);
    EXPECT_EQ(back->i32, INT32_MIN);
    EXPECT_EQ(back->u32, UINT32_MAX);
    EXPECT_EQ(back->i64, INT64_MIN);
    EXPECT_EQ(back->u64, UINT64_MAX);
    EXPECT_EQ(back->f, 0.1f);
    EXPECT_EQ(back->d, -INFINITY);
    EXPECT_TRUE(back->money == r->money);
    EXPECT_EQ(back->ch, u'<');
    // Holds only if the carriage return, the tab, the surrogate pair and the trailing space all
    // survived.
    EXPECT_TRUE(back->text == r->text);
    EXPECT_TRUE(back->empty == Text(""));
    // Stays null because no element was written, whereas the field above came back as an empty
    // string.
    EXPECT_FALSE(static_cast<bool>(back->nothing));
    EXPECT_EQ(back->mood, XmlFixture::Mood::Angry);
    EXPECT_EQ(back->when.Ticks(), r->when.Ticks());
    EXPECT_EQ(back->when.Kind(), System::DateTimeKind::Utc);
    EXPECT_TRUE(back->id == r->id);
    EXPECT_EQ(back->point.x, -3);
    EXPECT_EQ(back->point.y, 2.5f);
    ASSERT_TRUE(static_cast<bool>(back->inner));
    EXPECT_EQ(Utf8(back->inner->label), "in");
    EXPECT_EQ(back->inner->count, 3);
    EXPECT_FALSE(static_cast<bool>(back->noInner));
    ASSERT_EQ(back->numbers.get_Length(), 3);
    EXPECT_EQ(back->numbers[1], -2);
    ASSERT_EQ(back->doubles.get_Length(), 2);
    // NaN is not equal to itself, so a plain comparison would fail here.
    EXPECT_TRUE(std::isnan(back->doubles[0]));
    EXPECT_EQ(back->doubles[1], 1e300);
    ASSERT_EQ(back->names->get_Count(), 3);
    EXPECT_EQ(Utf8(back->names->get_Item(0)), "x");
    EXPECT_FALSE(static_cast<bool>(back->names->get_Item(1)));
    EXPECT_EQ(Utf8(back->names->get_Item(2)), "z");
    ASSERT_EQ(back->inners->get_Count(), 1);
    EXPECT_EQ(back->inners->get_Item(0)->count, 7);
    EXPECT_EQ(back->hidden, 5);  // the constructor's value: private fields are not read
    // The same document again gives the same text.
    EXPECT_EQ(ToXml(s, back), xml);
    // A result cast to the wrong class.
    EXPECT_TRUE(Raises<System::InvalidCastException>([&] { mr::Cast<XmlFixture::Inner>(mr::Ref<mr::Object>(back)); }));
}

TEST(XmlSerializer, UnknownAndMissingElements)
{
    auto s = SerializerOf(mr::ClassOf<Record>());
    // Unknown attributes and elements are skipped together with everything nested in them, at the
    // root and inside point alike. Fields without an element keep what the constructor gave them.
    auto r = mr::Cast<Record>(FromXml(s,
        "<?xml version=\"1.0\"?>\n<Record extra=\"1\"><unknown a=\"b\"><deep><deeper/></deep></unknown>"
        "<u8> 7 </u8><point><y>1.5</y><z>0</z></point><numbers/><inner count=\"x\"><label>l</label></inner></Record>"));
    // Blanks around a number are ignored.
    EXPECT_EQ(r->u8, 7);
    EXPECT_EQ(r->i32, 42);               // absent: the constructor's default
    EXPECT_EQ(Utf8(r->text), "default");  // absent string
    EXPECT_EQ(r->baseValue, -1);
    // With no x element the member stays zero, while y from the same element is still read.
    EXPECT_EQ(r->point.x, 0);
    EXPECT_EQ(r->point.y, 1.5f);
    // An element that is present but empty gives an array of length 0; the names list below has no
    // element and stays null.
    EXPECT_EQ(r->numbers.get_Length(), 0);
    // Here count is an attribute, not an element, so its unusable value is ignored and the
    // constructor's 7 remains.
    EXPECT_EQ(r->inner->count, 7);
    EXPECT_EQ(Utf8(r->inner->label), "l");
    EXPECT_FALSE(static_cast<bool>(r->names));
}

TEST(XmlSerializer, RefusedDocumentsGiveLineAndColumn)
{
    auto s = SerializerOf(mr::ClassOf<Record>());
    // The document is well formed; it is refused because its root is not the element this
    // serializer expects.
    ExpectDocumentError<XmlException>(s, "<?xml version=\"1.0\"?>\n<Other><i32>1</i32></Other>", 2);
    ExpectDocumentError<XmlException>(s, "<Record>\n  <i32>5</i33>\n</Record>", 2);
    ExpectDocumentError<XmlException>(s, "<Record>\n<i32>5</i32>\n", 3);  // truncated
    ExpectDocumentError<XmlException>(s, "", 1);
    ExpectDocumentError<XmlException>(s, "<Record><text>&bogus;</text></Record>", 1);
    ExpectDocumentError<XmlException>(s, "\n\n<Record a=\"1\" a=\"2\"/>", 3);
    ExpectDocumentError<System::FormatException>(s, "<Record>\n\n <i32>12x</i32></Record>", 3);
    // 256 is one above the largest uint8_t. The range failure is expected as a FormatException,
    // just like malformed digits.
    ExpectDocumentError<System::FormatException>(s, "<Record><u8>256</u8></Record>", 1);
    ExpectDocumentError<System::FormatException>(s, "<Record><flag>yes</flag></Record>", 1);
    // An enum value must match one of the described names.
    ExpectDocumentError<System::FormatException>(s, "<Record><mood>Sad</mood></Record>", 1);
    ExpectDocumentError<System::FormatException>(s, "<Record><when>not a date</when></Record>", 1);
    // A document type, with or without entities, internal or external, is refused whole.
    ExpectDocumentError<XmlException>(s, "<?xml version=\"1.0\"?>\n<!DOCTYPE Record [<!ENTITY e \"boom\">]>\n<Record><text>&e;</text></Record>", 2);
    ExpectDocumentError<XmlException>(s, "<!DOCTYPE Record SYSTEM \"file:///etc/passwd\"><Record/>", 1);
    // Entity a is ten characters and each of b to k names the one before it three times, so
    // expanding k would give 10 * 3^10 = 590,490 characters. Refusal at the document type means
    // that no expansion takes place.
    std::string laughs = "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    for (char c = 'b'; c <= 'k'; ++c)
        laughs += std::string("<!ENTITY ") + c + " \"&" + char(c - 1) + ";&" + char(c - 1) + ";&" + char(c - 1) + ";\">";
    laughs += "]><Record><text>&k;</text></Record>";
    ExpectDocumentError<XmlException>(s, laughs, 1);
}

TEST(XmlSerializer, DepthAndSizeLimits)
{
    auto s = SerializerOf(mr::ClassOf<XmlFixture::Chain>());
    // Makes depth Chain levels, the root plus depth - 1 next elements, and puts n inside the
    // innermost. The deepest element is therefore at depth + 1: 63 gives 64, which is accepted,
    // and 64 gives 65, which is refused.
    auto nested = [](int depth) {
        std::string xml = "<Chain>";
        for (int i = 1; i < depth; ++i)
            xml += "<next>";
        xml += "<n>1</n>";
        for (int i = 1; i < depth; ++i)
            xml += "</next>";
        return xml + "</Chain>";
    };
    auto ok = mr::Cast<XmlFixture::Chain>(FromXml(s, nested(63)));  // 63 chain levels, then <n>: 64 deep
    EXPECT_TRUE(static_cast<bool>(ok->next));
    ExpectDocumentError<XmlException>(s, nested(64), 1);  // 65 elements deep
    // A chain longer than the writer allows (a cycle writes forever otherwise).
    auto loop = mr::New<XmlFixture::Chain>();
    // The object refers to itself, so writing can end only through the writer's own depth limit.
    loop->next = loop;
    EXPECT_TRUE(Raises<System::InvalidOperationException>([&] { ToXml(s, loop); }));

    // The padding alone equals the limit, so the surrounding tags push the document over it. An
    // unknown element is otherwise skipped without complaint, which leaves size as the reason for
    // refusal.
    std::string huge = "<Chain><n>1</n><pad>" + std::string(XmlReader::kMaxDocumentBytes, ' ') + "</pad></Chain>";
    auto bytes = mr::Array<uint8_t>::New(static_cast<int64_t>(huge.size()));
    std::memcpy(bytes.Data(), huge.data(), huge.size());
    auto stream = mr::New<System::IO::MemoryStream>(bytes, false);
    EXPECT_TRUE(Raises<System::InvalidOperationException>([&] { s->Deserialize(mr::Ref<System::IO::Stream>(stream)); }));
}

TEST(XmlSerializer, UnsupportedTypesAndTexts)
{
    const struct {
        mr::ManagedClass* klass;
        // The message must contain both words, so that it names the class at fault and what is
        // wrong or where.
        const char* mentions[2];
    } cases[] = {
        {mr::ClassOf<XmlFixture::NoConstructor>(), {"NoConstructor", "parameterless"}},
        {mr::ClassOf<XmlFixture::HoldsNoConstructor>(), {"NoConstructor", "field"}},
        {mr::ClassOf<XmlFixture::HoldsObject>(), {"HoldsObject", "anything"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.klass->m_FullName);
        try {
            // Building the serializer is the step that must throw; nothing is written or read.
            SerializerOf(c.klass);
            ADD_FAILURE() << "no exception";
        } catch (const mr::MirrakExceptionWrapper& e) {
            ASSERT_TRUE(e.Is<System::InvalidOperationException>());
            std::string message = Utf8(e.Get()->get_Message());
            for (const char* m : c.mentions)
                EXPECT_NE(message.find(m), std::string::npos) << message;
        }
    }
    EXPECT_TRUE(Raises<System::ArgumentNullException>([] { mr::New<XmlSerializer>(mr::Ref<System::Type>()); }));
    auto s = SerializerOf(mr::ClassOf<Record>());
    // A control character, a noncharacter and a high surrogate with no partner. XML 1.0 allows
    // none of them, even as character references, so the writer must fail and not emit a document
    // that cannot be read back.
    for (const char16_t bad : {u'\x01', u'\xFFFE', u'\xD800'}) {
        auto r = mr::New<Record>();
        char16_t units[] = {u'a', bad, u'b'};
        r->text = mr::String::FromUtf16(units, 3);
        EXPECT_TRUE(Raises<System::InvalidOperationException>([&] { ToXml(s, r); }));
    }
    // The object's class has to fit the type the serializer was built for.
    EXPECT_TRUE(Raises<System::InvalidOperationException>([&] { ToXml(s, mr::New<XmlFixture::Inner>()); }));
    // A null root is not an error: it yields the root element marked nil.
    EXPECT_NE(ToXml(s, nullptr).find("<Record xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xsi:nil=\"true\" />"),
              std::string::npos);
}

// The game's XML utility: a StreamWriter with UTF-8 writes a byte-order mark into a memory stream,
// which an XmlReader over the rewound stream reads back.
TEST(XmlSerializer, ByteOrderMarkThroughStreams)
{
    auto s = SerializerOf(mr::ClassOf<Record>());
    auto memory = mr::New<System::IO::MemoryStream>();
    auto writer = mr::New<System::IO::StreamWriter>(mr::Ref<System::IO::Stream>(memory), System::Text::Encoding::get_UTF8());
    mr::Ref<Record> r = FilledRecord();
    s->Serialize(mr::Ref<System::IO::TextWriter>(writer), r);
    // StreamWriter buffers its output, so without the flush the memory stream could lack part of
    // the document.
    writer->Flush();
    auto bytes = memory->ToArray();
    ASSERT_GT(bytes.get_Length(), 3);
    EXPECT_EQ(bytes[0], 0xEF);
    EXPECT_EQ(bytes[1], 0xBB);
    EXPECT_EQ(bytes[2], 0xBF);
    // Writing left the position at the end; reading from there would find no document.
    memory->set_Position(0);
    // The reader has to step over the three mark bytes before it meets the XML declaration.
    auto back = mr::Cast<Record>(s->Deserialize(XmlReader::Create(mr::Ref<System::IO::Stream>(memory))));
    EXPECT_TRUE(back->text == r->text);
    EXPECT_EQ(back->u64, UINT64_MAX);
    // The plain stream form writes UTF-8 without a mark and reads it back too.
    auto plain = mr::New<System::IO::MemoryStream>();
    s->Serialize(mr::Ref<System::IO::Stream>(plain), r);
    // A first byte of '<' shows that no mark comes before the document.
    EXPECT_EQ(plain->ToArray()[0], '<');
    plain->set_Position(0);
    EXPECT_EQ(mr::Cast<Record>(s->Deserialize(mr::Ref<System::IO::Stream>(plain)))->inner->count, 3);
}
