/*
 * Passes text between managed strings and the two native clipboard calls. Both forms of GetText go
 * through NativeRead and so give the same result, while SetText filters its input before
 * NativeWrite.
 */
#include "Game/Platform/ClipboardBridge.h"

#include <cstdlib>
#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "PlatformDependent/iPhonePlayer/Clipboard.h"

namespace Brelloq
{
mr::String ClipboardBridge::NativeRead()
{
    char* native = OndrelGetClipboardText();
    if (!native)
        return nullptr;
    mr::String text = mr::String::FromUtf8(native);
    // The native buffer is this function's to release, and only after the managed text has been
    // made from it.
    std::free(native);
    return text;
}

void ClipboardBridge::NativeWrite(mr::String text)
{
    // The named string keeps the bytes alive while the native call reads them.
    const std::string bytes = text.ToUtf8();
    OndrelSetClipboardText(bytes.c_str());
}

mr::String ClipboardBridge::GetText()
{
    return NativeRead();
}

void ClipboardBridge::GetText(mr::Ref<TextCallback> callback)
{
    mr::String text = NativeRead();
    // The callback receives null when the clipboard holds no text.
    if (callback)
        callback->Invoke(text);
}

void ClipboardBridge::SetText(mr::String text)
{
    if (mr::String::IsNullOrEmpty(text))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"ClipboardBridge: an empty text is not copied to the clipboard"_ms));
        return;
    }
    NativeWrite(text);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ClipboardBridge, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ClipboardBridge");
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD_SIG(c, GetText, mr::Public, mr::String());
    MR_STATIC_METHOD_SIG(c, GetText, mr::Public, void(mr::Ref<Brelloq::ClipboardBridge::TextCallback>));
    MR_STATIC_METHOD(c, SetText, mr::Public);
    MR_STATIC_METHOD(c, NativeRead, mr::Private);
    MR_STATIC_METHOD(c, NativeWrite, mr::Private);
}
