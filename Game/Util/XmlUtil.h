// XmlUtil: an object of type T read from XML text with the class library's XML serializer, and the
// XML text of an object. Read text goes through a UTF-8 writer (byte-order mark first) into a
// memory stream, which the serializer reads; written text is the serializer's UTF-8 document.
// Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace Brelloq
{
class XmlUtil : public mr::Object
{
    MR_CLASS(XmlUtil, mr::Object)
public:
    // True with the object in result; on any failure (malformed text, a root that is not a T)
    // one error with the text and the failure, result null and false.
    template <class T>
    static bool TryFromXml(mr::String text, mr::Ref<T>& result)
    {
        mr::Ref<mr::Object> read;
        const bool ok = TryFromXml(text, mr::TypeOf<T>(), read);
        result = ok ? mr::Cast<T>(read) : mr::Ref<T>();
        return ok;
    }
    static bool TryFromXml(mr::String text, mr::Ref<System::Type> type, mr::Ref<mr::Object>& result);
    // The XML document of value as the serializer of type writes it (UTF-8 declared); the
    // serializer's errors pass to the caller.
    static mr::String ToXml(mr::Ref<mr::Object> value, mr::Ref<System::Type> type);
    template <class T>
    static mr::String ToXml(mr::Ref<T> value)
    {
        return ToXml(mr::Ref<mr::Object>(value), mr::TypeOf<T>());
    }
    // The bytes TryFromXml hands to the serializer for a text.
    static mr::Array<uint8_t> XmlBytes(mr::String text);
};
} // namespace Brelloq
