// ClipboardBridge: lets game scripts read and write the text of the device clipboard through the
// platform layer's two native clipboard functions, converting texts between the script runtime
// and UTF-8 and refusing empty writes. Main thread (the pasteboard is a UI object).
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
class ClipboardBridge : public mr::Object
{
    MR_CLASS(ClipboardBridge, mr::Object)
public:
    using TextCallback = System::Action<mr::String>;

    void ctor() { Base::ctor(); }

    // The clipboard's text, or null when it holds none. Invalid UTF-8 from the native side
    // becomes replacement characters; a NUL ends the text.
    static mr::String GetText();
    // Reads the clipboard the same way and hands the text to callback before returning.
    static void GetText(mr::Ref<TextCallback> callback);
    // A null or empty text is refused with an error and the clipboard keeps its content.
    static void SetText(mr::String text);

    // The two native calls as they are (the write without the empty check); the three above are
    // the ones to use.
    static mr::String NativeRead();
    static void NativeWrite(mr::String text);
};
} // namespace Brelloq
