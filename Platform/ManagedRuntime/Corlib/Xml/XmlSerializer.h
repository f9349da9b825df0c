// System.Xml.Serialization.XmlSerializer over a class's public fields: a plan made once per class
// record (public, non-static, non-init-only fields, base classes' first, in declaration order),
// writing one element per field and reading them back. Plans are kept for the process's life and
// shared; a serializer may be used from several threads, each with its own writer or reader.
#pragma once

#include "Platform/ManagedRuntime/Corlib/IO/TextWriter.h"
#include "Platform/ManagedRuntime/Corlib/Xml/XmlReader.h"

#include <string>
#include <vector>

namespace mr {

// What one serialized type is and how its values are laid out.
struct XmlTypePlan {
    enum class Kind : uint8_t {
        kBoolean, kSByte, kByte, kInt16, kUInt16, kInt32, kUInt32, kInt64, kUInt64, kSingle, kDouble,
        kDecimal, kChar, kString, kEnum, kDateTime, kGuid, kStruct, kClass, kArray, kList,
    };
    struct Field {
        std::u16string m_Name;
        uint32_t m_Offset;  // from the object start for classes, from the value start for structs
        const XmlTypePlan* m_Type;
    };
    Kind m_Kind = Kind::kClass;
    ManagedClass* m_Class = nullptr;
    std::u16string m_ItemName;              // the element name of a list or array item of this type
    std::vector<Field> m_Fields;            // structs and classes
    const XmlTypePlan* m_Element = nullptr; // arrays and lists
    const MethodInfo* m_Constructor = nullptr;  // classes: the parameterless ".ctor"
    bool IsReference() const { return m_Kind == Kind::kString || m_Kind == Kind::kClass || m_Kind == Kind::kArray || m_Kind == Kind::kList; }
};

// The plan of a class; InvalidOperationException naming the class and field for a field type that
// cannot be serialized or a class without a parameterless ".ctor".
const XmlTypePlan* XmlPlanOf(ManagedClass* klass);

// Reading: the value of an element into `at` (a field's or item's storage), and the exception of a
// document that fails: InvalidOperationException with the line and column, `inner` inside.
void ReadXmlValue(const XmlTypePlan& plan, const XmlElement& element, void* at);
[[noreturn]] void ThrowXmlDocumentError(int32_t line, int32_t column, Ref<System::Exception> inner);

// The document text of an object (the declaration, then the root element named after the class).
std::u16string WriteXmlDocument(const XmlTypePlan& plan, Object* value);

}  // namespace mr

namespace System::Xml::Serialization {

class XmlSerializer : public mr::Object {
    MR_CLASS(XmlSerializer, mr::Object)
public:
    mr::Ref<Type> type;

    // Null type: ArgumentNullException; a type that cannot be serialized: InvalidOperationException.
    void ctor(mr::Ref<Type> serializedType);

    // A null object writes the root marked nil; an object of another type, a string holding a
    // character XML 1.0 does not allow, or nesting past 64 levels: InvalidOperationException.
    void Serialize(mr::Ref<IO::Stream> stream, mr::Ref<mr::Object> o);  // UTF-8, no byte-order mark
    void Serialize(mr::Ref<IO::TextWriter> writer, mr::Ref<mr::Object> o);
    // A new object of the type; any failure: InvalidOperationException with the line and column,
    // its inner exception the XmlException or FormatException.
    mr::Ref<mr::Object> Deserialize(mr::Ref<IO::Stream> stream);
    mr::Ref<mr::Object> Deserialize(mr::Ref<IO::TextReader> reader);
    mr::Ref<mr::Object> Deserialize(mr::Ref<XmlReader> reader);

private:
    const mr::XmlTypePlan& Plan();
    mr::Ref<mr::Object> ReadDocument(mr::Ref<XmlReader> reader);
};

}  // namespace System::Xml::Serialization
