/*
 * Converts between XML text and objects with the XML serializer, using memory streams in both
 * directions. TryFromXml and XmlBytes both fill their stream through WriteXmlStream, so XmlBytes
 * returns exactly what the deserializer is given. Failures are handled differently by direction:
 * deserializing catches managed exceptions, logs them and returns false, while ToXml lets them
 * reach the caller.
 */
#include "Game/Util/XmlUtil.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/Corlib/IO/MemoryStream.h"
#include "Platform/ManagedRuntime/Corlib/IO/TextWriter.h"
#include "Platform/ManagedRuntime/Corlib/Text/Encoding.h"
#include "Platform/ManagedRuntime/Corlib/Xml/XmlReader.h"
#include "Platform/ManagedRuntime/Corlib/Xml/XmlSerializer.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace Brelloq
{
namespace
{
mr::Ref<System::IO::MemoryStream> WriteXmlStream(mr::String text)
{
    mr::Ref<System::IO::MemoryStream> stream = mr::New<System::IO::MemoryStream>();
    mr::Ref<System::IO::StreamWriter> writer = mr::New<System::IO::StreamWriter>(mr::Ref<System::IO::Stream>(stream), System::Text::Encoding::get_UTF8());
    writer->Write(text);
    // StreamWriter buffers its output, so without the flush the stream could lack some or all of
    // the text.
    writer->Flush();
    // Writing leaves the position at the end, where a reader would find no data.
    stream->set_Position(0);
    return stream;
}
} // namespace

bool XmlUtil::TryFromXml(mr::String text, mr::Ref<System::Type> type, mr::Ref<mr::Object>& result)
{
    mr::Ref<System::IO::MemoryStream> stream = WriteXmlStream(text);
    // Set up before the try so that the stream is disposed on both the success and the failure
    // return.
    mr::Finally dispose([stream] { stream->Dispose(); });
    try
    {
        mr::Ref<System::Xml::Serialization::XmlSerializer> serializer = mr::New<System::Xml::Serialization::XmlSerializer>(type);
        mr::Ref<mr::Object> read = serializer->Deserialize(System::Xml::XmlReader::Create(mr::Ref<System::IO::Stream>(stream)));
        // This throw lands in the catch below, so a wrong root type is logged and reported like
        // malformed text. A null object skips the check and counts as a successful read.
        if (read && !type->IsInstanceOfType(read))
            mr::Throw<System::InvalidCastException>(mr::String::Concat(u"The XML root is not a "_ms, type->get_FullName()));
        result = read;
        return true;
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        OndrelEngine::Debug::LogError(mr::String::Concat(u"XmlUtil: cannot read \""_ms, text, u"\": "_ms, e.Get()->get_Message()));
        result = nullptr;
        return false;
    }
}

mr::String XmlUtil::ToXml(mr::Ref<mr::Object> value, mr::Ref<System::Type> type)
{
    mr::Ref<System::IO::MemoryStream> stream = mr::New<System::IO::MemoryStream>();
    mr::Finally dispose([stream] { stream->Dispose(); });
    mr::New<System::Xml::Serialization::XmlSerializer>(type)->Serialize(mr::Ref<System::IO::Stream>(stream), value);
    return System::Text::Encoding::get_UTF8()->GetString(stream->ToArray());
}

mr::Array<uint8_t> XmlUtil::XmlBytes(mr::String text)
{
    mr::Ref<System::IO::MemoryStream> stream = WriteXmlStream(text);
    // ToArray copies the whole stream whatever its position, so the bytes remain usable after
    // Dispose.
    mr::Array<uint8_t> bytes = stream->ToArray();
    stream->Dispose();
    return bytes;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::XmlUtil, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "XmlUtil");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD_SIG(c, ToXml, mr::Public, mr::String(mr::Ref<mr::Object>, mr::Ref<System::Type>));
    MR_STATIC_METHOD(c, XmlBytes, mr::Public);
}
