// System.Xml: XmlException and the XmlReader that XmlSerializer.Deserialize reads from, over
// expat. A document is read whole into a small element tree: a document type declaration is
// refused (so no entity is ever declared or read from outside), only the predefined entities and
// character references expand, and documents above kMaxDocumentBytes or nested deeper than
// kMaxDepth elements are refused. A reader is used by one thread at a time.
#pragma once

#include "Platform/ManagedRuntime/Corlib/IO/TextReader.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace System::Xml {

// A document that is not well-formed, or that breaks the reader's limits; the line and column
// (both from 1) say where.
class XmlException : public SystemException {
    MR_CLASS(XmlException, SystemException)
public:
    int32_t lineNumber;
    int32_t linePosition;
    using Exception::ctor;
    void ctor(mr::String text, mr::Ref<Exception> inner, int32_t line, int32_t position);
    int32_t get_LineNumber() { return lineNumber; }
    int32_t get_LinePosition() { return linePosition; }
};

class XmlReader : public mr::Object, public IDisposable {
    MR_CLASS(XmlReader, mr::Object)
public:
    static constexpr size_t kMaxDocumentBytes = 16 * 1024 * 1024;
    static constexpr int32_t kMaxDepth = 64;

    mr::Ref<IO::Stream> stream;
    mr::Ref<IO::TextReader> textReader;
    bool consumed;

    // Null source: ArgumentNullException.
    static mr::Ref<XmlReader> Create(mr::Ref<IO::Stream> input);
    static mr::Ref<XmlReader> Create(mr::Ref<IO::TextReader> input);
    void Dispose() override { Close(); }
    virtual void Close();  // closes the source
};

}  // namespace System::Xml

namespace mr {

// One element of a read document: its name, attributes, the text directly inside it, and its
// child elements, with where it starts.
struct XmlElement {
    std::u16string m_Name;
    std::vector<std::pair<std::u16string, std::u16string>> m_Attributes;
    std::u16string m_Text;
    std::vector<std::unique_ptr<XmlElement>> m_Children;
    int32_t m_Line = 0;
    int32_t m_Column = 0;
    const std::u16string* Attribute(std::u16string_view name) const;
};

// Parses a whole document (the encoding from its byte-order mark or declaration, or `encoding`
// when not null); throws XmlException with the line and column of the fault.
std::unique_ptr<XmlElement> ParseXmlDocument(const char* bytes, size_t size, const char* encoding);
// Reads the reader's whole source (once) and parses it.
std::unique_ptr<XmlElement> ReadXmlDocument(System::Xml::XmlReader* reader);

}  // namespace mr
