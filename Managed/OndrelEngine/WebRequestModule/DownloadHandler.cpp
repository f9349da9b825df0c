/*
 * Gives scripts the body a web request received, as bytes or as text, and hands back the engine
 * handler behind it. Text is made in ReadText, which takes the bytes from the virtual ReadData and
 * the decoder from the response's content type, so a kind of handler that overrides ReadData gets
 * decoding for free. The accessors forward to the engine through internal calls that pass this
 * wrapper. The buffer kind obtains its engine handler in its constructor; Dispose gives it back,
 * and the finalizer takes the same path.
 */
#include "Managed/OndrelEngine/WebRequestModule/DownloadHandler.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/WebRequestModule/WebRequestModuleAssembly.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine::Networking
{
namespace
{
// The longest charset name a warning quotes: the name comes from the network.
constexpr size_t kLoggedNameLimit = 64;

mr::String Utf8Text(const char* text)
{
    return mr::String::FromUtf8(text);
}

// The name as a log line may show it: control characters replaced, long names cut.
std::string LoggableName(mr::String name)
{
    // Works on the UTF-8 bytes: a line break in the name turns into '?', so it cannot start a new
    // log line, and a 70-byte name comes out as its first 64 bytes plus three dots.
    std::string text = name.ToUtf8();
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            c = '?';
    if (text.size() > kLoggedNameLimit)
        text = text.substr(0, kLoggedNameLimit) + "...";
    return text;
}
} // namespace

void DownloadHandler::Release()
{
    MR_ICALL("OndrelEngine.Networking.DownloadHandler::Release()", void (*)(mr::Ref<DownloadHandler>))(mr::Ref<DownloadHandler>(this));
}

mr::String DownloadHandler::GetContentType()
{
    return MR_ICALL("OndrelEngine.Networking.DownloadHandler::GetContentType()", mr::String (*)(mr::Ref<DownloadHandler>))(
        mr::Ref<DownloadHandler>(this));
}

mr::Array<uint8_t> DownloadHandler::InternalGetByteArray()
{
    return MR_ICALL("OndrelEngine.Networking.DownloadHandler::InternalGetByteArray(OndrelEngine.Networking.DownloadHandler)",
        mr::Array<uint8_t> (*)(mr::Ref<DownloadHandler>))(mr::Ref<DownloadHandler>(this));
}

void DownloadHandler::Dispose()
{
    // The release binding frees the engine handler and clears the pointer.
    ReleaseOwnedNative([this] { Release(); });
}

void DownloadHandler::Finalize()
{
    // Runs Dispose rather than Release directly, so a handler already disposed by a script is not
    // released a second time.
    FinalizeOwnedNative(*this, [this] { Dispose(); });
}

mr::String DownloadHandler::get_contentType()
{
    return GetContentType();
}

mr::Array<uint8_t> DownloadHandler::get_data()
{
    return InternalGetByteArray();
}

// Looks for the charset parameter, isolates its value and asks the runtime for that encoding. A
// null or empty content type, no "charset", or no '=' after it gives UTF-8 without a warning.
mr::Ref<System::Text::Encoding> DownloadHandler::EncodingOfContentType(mr::String contentType)
{
    mr::Ref<System::Text::Encoding> utf8 = System::Text::Encoding::get_UTF8();
    if (!contentType || contentType.get_Length() == 0)
        return utf8;
    const int32_t parameter = contentType.IndexOf(Utf8Text("charset"), System::StringComparison::OrdinalIgnoreCase);
    if (parameter < 0)
        return utf8;
    // The search starts at the parameter, so an '=' belonging to an earlier parameter is not taken
    // for this one.
    const int32_t equals = contentType.IndexOf(u'=', parameter);
    if (equals < 0)
        return utf8;
    mr::Array<char16_t> quotes = mr::Array<char16_t>::New(2);
    quotes.Data()[0] = u'\'';
    quotes.Data()[1] = u'"';
    // The value ends at the next parameter; cut there before unquoting, so that a quoted name
    // followed by more parameters still loses both of its quotes.
    mr::String name = contentType.Substring(equals + 1, contentType.get_Length() - equals - 1);
    // For text/html; charset="utf-8"; x=1 the name is at first everything after the '='. Cutting
    // at the semicolon leaves "utf-8" in its quotes, and the trims below leave utf-8.
    const int32_t semicolon = name.IndexOf(u';');
    if (semicolon >= 0)
        name = name.Substring(0, semicolon);
    // Trimmed on both sides of the unquoting: the first Trim brings the quotes to the ends, where
    // the second can find them, and the last removes spaces that stood inside them.
    name = name.Trim().Trim(quotes).Trim();
    try
    {
        return System::Text::Encoding::GetEncoding(name);
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        // An ArgumentException is taken to mean an unusable name and ends in the UTF-8 fallback;
        // anything else is passed on. The check also has to come before the cast below, which does
        // not test the type itself.
        if (!e.Is<System::ArgumentException>())
            throw;
        auto* argument = static_cast<System::ArgumentException*>(static_cast<mr::Object*>(e.Object()));
        const std::string text = "Unknown text encoding \"" + LoggableName(name) + "\" in the response's content type (" +
                                 (argument->message ? argument->message.ToUtf8() : std::string()) + "); decoding the text as UTF-8";
        OndrelEngine::Debug::LogWarning(Utf8Text(text.c_str()));
    }
    return utf8;
}

mr::String DownloadHandler::ReadText()
{
    // ReadData is virtual and its base version returns a null array, so a handler that keeps no
    // bytes yields an empty string here, not a null one.
    mr::Array<uint8_t> bytes = ReadData();
    if (!bytes || bytes.get_Length() == 0)
        return mr::String::FromUtf8("");
    return EncodingOfContentType(GetContentType())->GetString(bytes);
}

void DownloadHandlerBuffer::ctor()
{
    // The base part is constructed first; Create then receives this wrapper, and the pointer it
    // returns is what Dispose later releases.
    Base::ctor();
    m_OwnedNativePtr = Create(mr::Ref<DownloadHandlerBuffer>(this));
}

mr::IntPtr DownloadHandlerBuffer::Create(mr::Ref<DownloadHandlerBuffer> obj)
{
    return MR_ICALL("OndrelEngine.Networking.DownloadHandlerBuffer::Create(OndrelEngine.Networking.DownloadHandlerBuffer)",
        mr::IntPtr (*)(mr::Ref<DownloadHandlerBuffer>))(obj);
}
} // namespace OndrelEngine::Networking

MR_DESCRIBE(OndrelEngine::Networking::DownloadHandler, c)
{
    // Access for scripts is set in this description, not by the C++ declarations: Release,
    // GetContentType and InternalGetByteArray are public in C++ but private here.
    c.Name(OndrelEngine::Networking::kWebRequestModuleAssembly, "OndrelEngine.Networking", "DownloadHandler").HasFinalizer();
    c.Implements<System::IDisposable>();
    MR_FIELD(c, m_OwnedNativePtr, mr::Internal);
    MR_METHOD(c, Dispose, mr::Public).Virtual();
    MR_METHOD(c, Finalize, mr::Protected).Virtual();
    MR_PROPERTY_GET(c, contentType);
    MR_PROPERTY_GET(c, data);
    MR_PROPERTY_GET(c, contentText);
    MR_METHOD(c, ReadData, mr::Protected).Virtual();
    MR_METHOD(c, ReadText, mr::Protected).Virtual();
    MR_METHOD(c, ReceiveData, mr::Protected).Virtual();
    MR_METHOD(c, ReceiveContentLength, mr::Protected).Virtual();
    MR_METHOD(c, CompleteContent, mr::Protected).Virtual();
    MR_METHOD(c, GetProgress, mr::Protected).Virtual();
    MR_STATIC_METHOD(c, EncodingOfContentType, mr::Internal);
    MR_METHOD(c, Release, mr::Private);
    MR_METHOD(c, GetContentType, mr::Private);
    MR_METHOD(c, InternalGetByteArray, mr::Private);
}
MR_DESCRIBE(OndrelEngine::Networking::DownloadHandlerBuffer, c)
{
    c.Name(OndrelEngine::Networking::kWebRequestModuleAssembly, "OndrelEngine.Networking", "DownloadHandlerBuffer");
    MR_CTOR(c, ctor);
    // Described again as virtual because the buffer overrides it; ReadText is inherited and
    // reaches this version.
    MR_METHOD(c, ReadData, mr::Protected).Virtual();
    MR_STATIC_METHOD(c, Create, mr::Private);
}
