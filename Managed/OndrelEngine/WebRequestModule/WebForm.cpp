#include "Managed/OndrelEngine/WebRequestModule/WebForm.h"

#include "Managed/OndrelEngine/CoreModule/Random.h"
#include "Managed/OndrelEngine/WebRequestModule/FormTextCodec.h"
#include "Managed/OndrelEngine/WebRequestModule/WebRequestModuleAssembly.h"
#include "Platform/ManagedRuntime/Corlib/IO/MemoryStream.h"

namespace OndrelEngine::Networking
{
namespace
{
constexpr int32_t kBodyCapacity = 1024;
// The range of the draws a new form makes.
constexpr int32_t kDrawMin = 48;
constexpr int32_t kDrawMax = 110;
} // namespace

void WebForm::ctor()
{
    Base::ctor();
    fieldNames = mr::New<NameList>();
    fieldData = mr::New<DataList>();
    // Part of the form's contract: the shared sequence moves by kRandomDraws (see the header).
    for (int32_t i = 0; i < kRandomDraws; ++i)
        OndrelEngine::Random::Range(kDrawMin, kDrawMax);
}

void WebForm::AppendField(mr::String name, mr::String value)
{
    AppendField(name, value, System::Text::Encoding::get_UTF8());
}

void WebForm::AppendField(mr::String name, mr::String value, mr::Ref<System::Text::Encoding> encoding)
{
    fieldNames->Add(name);
    fieldData->Add(encoding->GetBytes(value));
}

mr::Array<uint8_t> WebForm::get_bodyBytes()
{
    mr::Ref<System::IO::MemoryStream> stream = mr::New<System::IO::MemoryStream>(kBodyCapacity);
    mr::Ref<System::Text::Encoding> utf8 = System::Text::Encoding::get_UTF8();
    const int32_t count = fieldNames->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Array<uint8_t> name = FormTextCodec::UrlEncodeBytes(utf8->GetBytes(fieldNames->get_Item(i)));
        mr::Array<uint8_t> value = FormTextCodec::UrlEncodeBytes(fieldData->get_Item(i));
        if (i > 0)
            stream->WriteByte('&');
        stream->Write(name, 0, name.get_Length());
        stream->WriteByte('=');
        stream->Write(value, 0, value.get_Length());
    }
    return stream->ToArray();
}

mr::Ref<WebForm::HeaderMap> WebForm::get_bodyHeaders()
{
    mr::Ref<HeaderMap> headers = mr::New<HeaderMap>();
    headers->Add(mr::String::FromUtf8("Content-Type"), mr::String::FromUtf8(kFormContentType));
    return headers;
}
} // namespace OndrelEngine::Networking

MR_DESCRIBE(OndrelEngine::Networking::WebForm, c)
{
    using OndrelEngine::Networking::WebForm;
    c.Name(OndrelEngine::Networking::kWebRequestModuleAssembly, "OndrelEngine.Networking", "WebForm");
    MR_FIELD(c, fieldNames, mr::Private);
    MR_FIELD(c, fieldData, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD_SIG(c, AppendField, mr::Public, void(mr::String, mr::String));
    MR_METHOD_SIG(c, AppendField, mr::Public, void(mr::String, mr::String, mr::Ref<System::Text::Encoding>));
    MR_PROPERTY_GET(c, bodyBytes);
    MR_PROPERTY_GET(c, bodyHeaders);
}
