// OndrelEngine.Networking.WebForm: named text fields that turn into a URL-encoded request body
// ("a=1&b=x+y") with its content type. Main thread.
//
// Note for game code and its tests: making a form draws 40 values from the engine's shared
// random sequence (OndrelEngine.Random), so every new form moves that sequence by 40 draws.
#pragma once

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/Corlib/Text/Encoding.h"

namespace OndrelEngine::Networking
{
/// The media type of form bodies, shared with the simple fetch.
inline constexpr const char* kFormContentType = "application/x-www-form-urlencoded";

class WebForm : public mr::Object
{
    MR_CLASS(WebForm, mr::Object)
public:
    using NameList = System::Collections::Generic::List<mr::String>;
    using DataList = System::Collections::Generic::List<mr::Array<uint8_t>>;
    using HeaderMap = System::Collections::Generic::Dictionary<mr::String, mr::String>;
    static constexpr int32_t kRandomDraws = 40;

    mr::Ref<NameList> fieldNames;
    mr::Ref<DataList> fieldData; // each value already in the bytes of its field's encoding

    void ctor();
    /// A field whose value is sent as UTF-8.
    void AppendField(mr::String name, mr::String value);
    void AppendField(mr::String name, mr::String value, mr::Ref<System::Text::Encoding> encoding);
    /// The URL-encoded body; empty without fields.
    mr::Array<uint8_t> get_bodyBytes();
    /// A new dictionary each read, holding only "Content-Type".
    mr::Ref<HeaderMap> get_bodyHeaders();
};
} // namespace OndrelEngine::Networking
