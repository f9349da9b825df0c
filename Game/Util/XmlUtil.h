// XmlUtil: an object of type T read from XML text with the class library's XML serializer. The
// text goes through a UTF-8 writer (byte-order mark first) into a memory stream, which the
// serializer reads. Main thread.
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
    // The bytes TryFromXml hands to the serializer for a text.
    static mr::Array<uint8_t> XmlBytes(mr::String text);
};
} // namespace Brelloq
