// OndrelEngine.TouchScreenKeyboard: a script's request for the system's on-screen keyboard, its
// text, visibility, done and canceled states and selection. Each managed object owns a small
// native record (its request) from construction to Destroy or finalization; the one system
// keyboard behind them all is the shell's. Main thread; the finalizer runs on the finalizer thread
// and only frees the native record.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Random.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
    Social = 9,
    Search = 10,
};

struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

class TouchScreenKeyboard : public mr::Object
{
    MR_CLASS(TouchScreenKeyboard, mr::Object)
public:
    using Arguments = TouchScreenKeyboard_InternalConstructorHelperArguments;

    mr::IntPtr m_Ptr; // the native record, 0 once destroyed

    void ctor(mr::String text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
        mr::String textPlaceholder);
    void Finalize() override;

    void Destroy();
    void TouchScreenKeyboard_InternalConstructorHelper(Arguments& arguments, mr::String text, mr::String textPlaceholder);

    static mr::Ref<TouchScreenKeyboard> Open(mr::String text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
        bool secure, bool alert, mr::String textPlaceholder);
    static mr::Ref<TouchScreenKeyboard> Open(mr::String text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
        bool secure);
    static mr::Ref<TouchScreenKeyboard> Open(mr::String text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline);

    mr::String get_text();
    void set_text(mr::String value);
    static void set_hideInput(bool value);
    bool get_active();
    void set_active(bool value);
    bool get_done();
    bool get_wasCanceled();
    bool get_canGetSelection();
    // The shell's selection, also after Destroy.
    RangeInt get_selection();
    void GetSelectionInternal(int32_t& start, int32_t& length);
    static bool get_isSupported();
};
} // namespace OndrelEngine
