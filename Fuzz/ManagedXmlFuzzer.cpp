// Feeds XML documents to the class library's XmlSerializer for a small record with every kind of
// field (numbers, texts, an enum, a nested record of its own type, an array and a list). Only
// managed exceptions may come out, and a document that reads must write a text that reads back
// to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Support/ManagedFuzzStart.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/IO/MemoryStream.h"
#include "Platform/ManagedRuntime/Corlib/Xml/XmlSerializer.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

namespace XmlFuzz {

enum class FuzzKind : int32_t { None = 0, Some = 1, All = 2 };

class FuzzRecord : public mr::Object {
    MR_CLASS(FuzzRecord, mr::Object)
public:
    int32_t number;
    double real;
    bool flag;
    mr::String text;
    FuzzKind kind;
    mr::Ref<FuzzRecord> child;
    mr::Array<float> values;
    mr::Ref<System::Collections::Generic::List<mr::String>> words;
    void ctor() { Base::ctor(); }
};

}  // namespace XmlFuzz

MR_DESCRIBE_ENUM(XmlFuzz::FuzzKind, c)
{
    using K = XmlFuzz::FuzzKind;
    c.Name("XmlFuzz.dll", "XmlFuzz", "FuzzKind").Value("None", K::None).Value("Some", K::Some).Value("All", K::All);
}

MR_DESCRIBE(XmlFuzz::FuzzRecord, c)
{
    c.Name("XmlFuzz.dll", "XmlFuzz", "FuzzRecord");
    MR_FIELD(c, number, mr::Public);
    MR_FIELD(c, real, mr::Public);
    MR_FIELD(c, flag, mr::Public);
    MR_FIELD(c, text, mr::Public);
    MR_FIELD(c, kind, mr::Public);
    MR_FIELD(c, child, mr::Public);
    MR_FIELD(c, values, mr::Public);
    MR_FIELD(c, words, mr::Public);
    MR_CTOR(c, ctor);
}

namespace {

using System::Xml::Serialization::XmlSerializer;

mr::String ManagedXmlFuzzWrite(mr::Ref<XmlSerializer> s, mr::Ref<mr::Object> o)
{
    auto writer = mr::New<System::IO::StringWriter>();
    s->Serialize(mr::Ref<System::IO::TextWriter>(writer), o);
    return writer->ToString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartManagedRuntimeForFuzzing();
    if (size > 1 << 20)
        return 0;
    auto s = mr::New<XmlSerializer>(mr::TypeOf<XmlFuzz::FuzzRecord>());
    mr::Ref<mr::Object> first;
    try {
        auto stream = mr::New<System::IO::MemoryStream>(mr::ByteArrayOf(data, size), false);
        first = s->Deserialize(mr::Ref<System::IO::Stream>(stream));
    } catch (const mr::MirrakExceptionWrapper& e) {
        if (!e.Is<System::InvalidOperationException>())
            std::abort();
        return 0;
    }
    mr::String text;
    try {
        text = ManagedXmlFuzzWrite(s, first);
    } catch (const mr::MirrakExceptionWrapper& e) {
        // A text read from the document may hold a character that cannot be written back
        // (a character reference to U+0001), which the writer refuses.
        if (!e.Is<System::InvalidOperationException>())
            std::abort();
        return 0;
    }
    auto reader = mr::New<System::IO::StringReader>(text);
    mr::Ref<mr::Object> second = s->Deserialize(mr::Ref<System::IO::TextReader>(reader));
    if (!(ManagedXmlFuzzWrite(s, second) == text))
        std::abort();
    return 0;
}
