/*
 * Reads an XML source to its end and turns it into a tree of XmlElement through expat callbacks.
 * ReadXmlDocument collects a stream's bytes, or a text reader's characters converted to UTF-8, and
 * ParseXmlDocument gives them to expat in one call. The callbacks share an XmlParseState with the
 * root, the stack of open elements and the first fault, which becomes an XmlException after expat
 * has returned. XmlReader itself only keeps the source and a used-up flag, so creating one reads
 * nothing.
 */
#include "Platform/ManagedRuntime/Corlib/Xml/XmlReader.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/CollectionSupport.h"
#include "Platform/ManagedRuntime/Corlib/ExceptionDescription.h"

#include <expat.h>

namespace mr {

namespace {

using System::Xml::XmlReader;

// The parse in progress. Callbacks run inside expat's C code, so they never throw: they record
// the fault and stop the parser, and the caller throws once expat has returned.
struct XmlParseState {
    XML_Parser m_Parser = nullptr;
    std::unique_ptr<XmlElement> m_Root;
    // The path of open elements, innermost last, as plain pointers into the tree that m_Root owns.
    // They stay valid while m_Children vectors grow, because those hold unique_ptrs and the
    // elements themselves do not move.
    std::vector<XmlElement*> m_Open;
    std::string m_Fault;
    int32_t m_FaultLine = 0;
    int32_t m_FaultColumn = 0;

    // Keeps the first fault only: expat may still make a few callbacks after XML_StopParser, and
    // these must not replace it. An empty m_Fault means that no fault occurred, so the text must
    // not be empty.
    void Fail(const char* text)
    {
        if (!m_Fault.empty())
            return;
        m_Fault = text;
        m_FaultLine = static_cast<int32_t>(XML_GetCurrentLineNumber(m_Parser));
        // Expat counts lines from 1 but columns from 0, hence the + 1 here and wherever a column
        // is read.
        m_FaultColumn = static_cast<int32_t>(XML_GetCurrentColumnNumber(m_Parser)) + 1;
        XML_StopParser(m_Parser, XML_FALSE);
    }
};

std::u16string XmlUnits(const XML_Char* text)
{
    return Utf8ToUtf16(text, std::char_traits<char>::length(text));
}

void XMLCALL OnStartElement(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto* s = static_cast<XmlParseState*>(data);
    if (!s->m_Fault.empty())
        return;
    // Tested before the push: with 64 elements open, the 65th start tag fails. The limit also
    // bounds the recursion of code that walks the tree.
    if (s->m_Open.size() >= static_cast<size_t>(XmlReader::kMaxDepth)) {
        s->Fail("The document is nested deeper than 64 elements.");
        return;
    }
    try {
        auto element = std::make_unique<XmlElement>();
        element->m_Name = XmlUnits(name);
        element->m_Line = static_cast<int32_t>(XML_GetCurrentLineNumber(s->m_Parser));
        element->m_Column = static_cast<int32_t>(XML_GetCurrentColumnNumber(s->m_Parser)) + 1;
        // Expat passes names and values in turn, ended by a null name: "a", "1", "b", "2", null
        // gives two pairs.
        for (const XML_Char** a = attributes; a && a[0]; a += 2)
            element->m_Attributes.emplace_back(XmlUnits(a[0]), XmlUnits(a[1]));
        // Taken before the move below, which leaves element empty.
        XmlElement* raw = element.get();
        if (s->m_Open.empty())
            s->m_Root = std::move(element);
        else
            s->m_Open.back()->m_Children.push_back(std::move(element));
        s->m_Open.push_back(raw);
    } catch (const std::bad_alloc&) {
        s->Fail("Out of memory while reading the document.");
    }
}

void XMLCALL OnEndElement(void* data, const XML_Char*)
{
    auto* s = static_cast<XmlParseState*>(data);
    // An end callback can still follow a start tag that was refused and so not pushed, which is
    // why the stack may be empty here. An unmatched pop does no harm, since the tree is dropped
    // after a fault.
    if (!s->m_Open.empty())
        s->m_Open.pop_back();
}

void XMLCALL OnCharacters(void* data, const XML_Char* text, int length)
{
    auto* s = static_cast<XmlParseState*>(data);
    if (!s->m_Fault.empty() || s->m_Open.empty())
        return;
    try {
        // Expat may deliver one run of text in several pieces, so they are appended. Text around
        // children is joined as well: <a>x<b/>y</a> gives a the text "xy".
        s->m_Open.back()->m_Text += Utf8ToUtf16(text, static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        s->Fail("Out of memory while reading the document.");
    }
}

void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<XmlParseState*>(data)->Fail("A document type declaration is not allowed.");
}

void XMLCALL OnEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                                 const XML_Char*, const XML_Char*)
{
    static_cast<XmlParseState*>(data)->Fail("An entity declaration is not allowed.");
}

[[noreturn]] void ThrowXml(const std::string& text, int32_t line, int32_t column)
{
    std::string message = text + " Line " + std::to_string(line) + ", position " + std::to_string(column) + ".";
    Throw<System::Xml::XmlException>(String::FromUtf8(message.c_str()), Ref<System::Exception>(), line, column);
}

void ReadStreamBytes(System::IO::Stream* stream, std::string& out)
{
    Array<uint8_t> buffer = Array<uint8_t>::New(64 * 1024);
    for (;;) {
        int32_t n = stream->Read(buffer, 0, buffer.get_Length());
        if (n <= 0)
            return;
        // Tested before the append, so out does not grow past the limit however much the stream
        // holds.
        if (out.size() + static_cast<size_t>(n) > XmlReader::kMaxDocumentBytes)
            ThrowXml("The document is larger than 16 MiB.", 1, 1);
        out.append(reinterpret_cast<const char*>(buffer.Data()), static_cast<size_t>(n));
    }
}

void ReadTextUnits(System::IO::TextReader* reader, std::string& out)
{
    Array<char16_t> buffer = Array<char16_t>::New(32 * 1024);
    std::u16string units;
    for (;;) {
        int32_t n = reader->Read(buffer, 0, buffer.get_Length());
        if (n <= 0)
            break;
        // Every unit takes at least one byte of UTF-8, so the limit holds before conversion too.
        if (units.size() + static_cast<size_t>(n) > XmlReader::kMaxDocumentBytes)
            ThrowXml("The document is larger than 16 MiB.", 1, 1);
        units.append(buffer.Data(), static_cast<size_t>(n));
    }
    out = Utf16ToUtf8(units.data(), units.size());
    // One unit can take three bytes, so text within the limit above can exceed it now: 6 Mi units
    // of a three-byte character make 18 MiB.
    if (out.size() > XmlReader::kMaxDocumentBytes)
        ThrowXml("The document is larger than 16 MiB.", 1, 1);
}

}  // namespace

const std::u16string* XmlElement::Attribute(std::u16string_view name) const
{
    for (const auto& a : m_Attributes)
        if (a.first == name)
            return &a.second;
    return nullptr;
}

std::unique_ptr<XmlElement> ParseXmlDocument(const char* bytes, size_t size, const char* encoding)
{
    // This limit also keeps the size within the int that XML_Parse takes.
    if (size > XmlReader::kMaxDocumentBytes)
        ThrowXml("The document is larger than 16 MiB.", 1, 1);
    XmlParseState s;
    s.m_Parser = XML_ParserCreate(encoding);
    if (!s.m_Parser)
        ThrowOutOfMemory();
    XML_SetUserData(s.m_Parser, &s);
    XML_SetElementHandler(s.m_Parser, &OnStartElement, &OnEndElement);
    XML_SetCharacterDataHandler(s.m_Parser, &OnCharacters);
    XML_SetStartDoctypeDeclHandler(s.m_Parser, &OnDoctype);
    XML_SetEntityDeclHandler(s.m_Parser, &OnEntityDeclaration);
    XML_SetParamEntityParsing(s.m_Parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_Status status = XML_Parse(s.m_Parser, bytes, static_cast<int>(size), XML_TRUE);
    // A callback's own fault is kept: stopping the parser makes XML_Parse fail too, but with a
    // general message about an aborted parse.
    if (status != XML_STATUS_OK && s.m_Fault.empty()) {
        s.m_Fault = std::string(XML_ErrorString(XML_GetErrorCode(s.m_Parser)));
        // Shapes expat's text into a sentence: "mismatched tag" becomes "Mismatched tag.", and
        // ThrowXml adds the line and position.
        if (!s.m_Fault.empty())
            s.m_Fault[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s.m_Fault[0])));
        s.m_Fault += '.';
        s.m_FaultLine = static_cast<int32_t>(XML_GetCurrentLineNumber(s.m_Parser));
        s.m_FaultColumn = static_cast<int32_t>(XML_GetCurrentColumnNumber(s.m_Parser)) + 1;
    }
    // Freed after the last position query, which needs the parser, and before the throws below,
    // which would otherwise leak it.
    XML_ParserFree(s.m_Parser);
    if (!s.m_Fault.empty())
        ThrowXml(s.m_Fault, s.m_FaultLine, s.m_FaultColumn);
    if (!s.m_Root)
        ThrowXml("Root element is missing.", 1, 1);
    return std::move(s.m_Root);
}

std::unique_ptr<XmlElement> ReadXmlDocument(XmlReader* reader)
{
    if (reader->consumed)
        ThrowXml("The reader's document has already been read.", 1, 1);
    // Set before reading, so a failed read uses the reader up too: its source may already be
    // partly drained.
    reader->consumed = true;
    std::string bytes;
    if (reader->stream) {
        ReadStreamBytes(reader->stream.get(), bytes);
        return ParseXmlDocument(bytes.data(), bytes.size(), nullptr);
    }
    // Both sources are null once Close has run. A reader that was read and then closed fails the
    // consumed test first.
    if (!reader->textReader)
        Throw<System::ObjectDisposedException>(u"XmlReader"_ms);
    ReadTextUnits(reader->textReader.get(), bytes);
    // The bytes are UTF-8 now, whatever encoding the document declares, so the name is passed to
    // override the declaration. For a stream's raw bytes, nullptr leaves the choice to expat.
    return ParseXmlDocument(bytes.data(), bytes.size(), "UTF-8");
}

}  // namespace mr

namespace System::Xml {

void XmlException::ctor(mr::String text, mr::Ref<Exception> inner, int32_t line, int32_t position)
{
    Base::ctor(text, inner);
    lineNumber = line;
    linePosition = position;
}

mr::Ref<XmlReader> XmlReader::Create(mr::Ref<IO::Stream> input)
{
    if (!input)
        mr::ThrowArgumentNull("input");
    mr::Ref<XmlReader> r = mr::New<XmlReader>();
    r->stream = input;
    return r;
}

mr::Ref<XmlReader> XmlReader::Create(mr::Ref<IO::TextReader> input)
{
    if (!input)
        mr::ThrowArgumentNull("input");
    mr::Ref<XmlReader> r = mr::New<XmlReader>();
    r->textReader = input;
    return r;
}

// Dropping both references makes a second Close do nothing.
void XmlReader::Close()
{
    if (stream)
        stream->Close();
    if (textReader)
        textReader->Close();
    stream = nullptr;
    textReader = nullptr;
}

}  // namespace System::Xml

MR_DESCRIBE(System::Xml::XmlException, c)
{
    c.Name(mr::kCorlibImageName, "System.Xml", "XmlException").Serializable();
    MR_FIELD(c, lineNumber, mr::Private);
    MR_FIELD(c, linePosition, mr::Private);
    mr::DescribeExceptionConstructors(c);
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::Ref<System::Exception>, int32_t, int32_t));
    MR_PROPERTY_GET(c, LineNumber);
    MR_PROPERTY_GET(c, LinePosition);
}

MR_DESCRIBE(System::Xml::XmlReader, c)
{
    c.Name(mr::kCorlibImageName, "System.Xml", "XmlReader");
    c.Implements<System::IDisposable>();
    MR_FIELD(c, stream, mr::Private);
    MR_FIELD(c, textReader, mr::Private);
    MR_FIELD(c, consumed, mr::Private);
    MR_STATIC_METHOD_SIG(c, Create, mr::Public, mr::Ref<System::Xml::XmlReader>(mr::Ref<System::IO::Stream>));
    MR_STATIC_METHOD_SIG(c, Create, mr::Public, mr::Ref<System::Xml::XmlReader>(mr::Ref<System::IO::TextReader>));
    MR_METHOD(c, Dispose, mr::Public).Virtual();
    MR_METHOD(c, Close, mr::Public).Virtual();
}
