// OndrelEngine.TouchScreenKeyboard's members and descriptions.
#include "Managed/OndrelEngine/CoreModule/TouchScreenKeyboard.h"

#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using KeyboardRef = mr::Ref<TouchScreenKeyboard>;

void TouchScreenKeyboard::ctor(mr::String text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure,
    bool alert, mr::String textPlaceholder)
{
    Base::ctor();
    Arguments arguments{};
    arguments.keyboardType = static_cast<uint32_t>(keyboardType);
    arguments.autocorrection = autocorrection ? 1u : 0u;
    arguments.multiline = multiline ? 1u : 0u;
    arguments.secure = secure ? 1u : 0u;
    arguments.alert = alert ? 1u : 0u;
    TouchScreenKeyboard_InternalConstructorHelper(arguments, text, textPlaceholder);
}

void TouchScreenKeyboard::Finalize()
{
    // The base finaliser runs also when Destroy throws; the exception goes on.
    try
    {
        Destroy();
    }
    catch (const mr::MirrakExceptionWrapper&)
    {
        Base::Finalize();
        throw;
    }
    Base::Finalize();
}

void TouchScreenKeyboard::Destroy()
{
    MR_ICALL("OndrelEngine.TouchScreenKeyboard::Destroy()", void (*)(KeyboardRef))(KeyboardRef(this));
}

void TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(Arguments& arguments, mr::String text, mr::String textPlaceholder)
{
    MR_ICALL("OndrelEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper("
             "OndrelEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)",
        void (*)(KeyboardRef, Arguments&, mr::String, mr::String))(KeyboardRef(this), arguments, text, textPlaceholder);
}

mr::Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(mr::String text, TouchScreenKeyboardType keyboardType, bool autocorrection,
    bool multiline, bool secure, bool alert, mr::String textPlaceholder)
{
    return mr::New<TouchScreenKeyboard>(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
}

mr::Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(mr::String text, TouchScreenKeyboardType keyboardType, bool autocorrection,
    bool multiline, bool secure)
{
    return Open(text, keyboardType, autocorrection, multiline, secure, false, mr::String::FromUtf8(""));
}

mr::Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(mr::String text, TouchScreenKeyboardType keyboardType, bool autocorrection,
    bool multiline)
{
    return Open(text, keyboardType, autocorrection, multiline, false, false, mr::String::FromUtf8(""));
}

mr::String TouchScreenKeyboard::get_text()
{
    return MR_ICALL("OndrelEngine.TouchScreenKeyboard::get_text()", mr::String (*)(KeyboardRef))(KeyboardRef(this));
}

void TouchScreenKeyboard::set_text(mr::String value)
{
    MR_ICALL("OndrelEngine.TouchScreenKeyboard::set_text(System.String)", void (*)(KeyboardRef, mr::String))(KeyboardRef(this), value);
}

void TouchScreenKeyboard::set_hideInput(bool value)
{
    MR_ICALL("OndrelEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)", void (*)(bool))(value);
}

bool TouchScreenKeyboard::get_active()
{
    return MR_ICALL("OndrelEngine.TouchScreenKeyboard::get_active()", bool (*)(KeyboardRef))(KeyboardRef(this));
}

void TouchScreenKeyboard::set_active(bool value)
{
    MR_ICALL("OndrelEngine.TouchScreenKeyboard::set_active(System.Boolean)", void (*)(KeyboardRef, bool))(KeyboardRef(this), value);
}

bool TouchScreenKeyboard::get_done()
{
    return MR_ICALL("OndrelEngine.TouchScreenKeyboard::get_done()", bool (*)(KeyboardRef))(KeyboardRef(this));
}

bool TouchScreenKeyboard::get_wasCanceled()
{
    return MR_ICALL("OndrelEngine.TouchScreenKeyboard::get_wasCanceled()", bool (*)(KeyboardRef))(KeyboardRef(this));
}

bool TouchScreenKeyboard::get_canGetSelection()
{
    return MR_ICALL("OndrelEngine.TouchScreenKeyboard::get_canGetSelection()", bool (*)(KeyboardRef))(KeyboardRef(this));
}

void TouchScreenKeyboard::GetSelectionInternal(int32_t& start, int32_t& length)
{
    MR_ICALL("OndrelEngine.TouchScreenKeyboard::GetSelectionInternal(System.Int32&,System.Int32&)",
        void (*)(KeyboardRef, int32_t&, int32_t&))(KeyboardRef(this), start, length);
}

RangeInt TouchScreenKeyboard::get_selection()
{
    int32_t start = 0;
    int32_t length = 0;
    GetSelectionInternal(start, length);
    return RangeInt{start, length};
}

bool TouchScreenKeyboard::get_isSupported()
{
    switch (Application::get_platform())
    {
        case 8: case 11: case 23: case 26: case 30: case 31: case 32:
            return true;
        default:
            return false;
    }
}
} // namespace OndrelEngine

MR_DESCRIBE_ENUM(OndrelEngine::TouchScreenKeyboardType, c)
{
    using T = OndrelEngine::TouchScreenKeyboardType;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "TouchScreenKeyboardType");
    c.Value("Default", T::Default)
        .Value("ASCIICapable", T::ASCIICapable)
        .Value("NumbersAndPunctuation", T::NumbersAndPunctuation)
        .Value("URL", T::URL)
        .Value("NumberPad", T::NumberPad)
        .Value("PhonePad", T::PhonePad)
        .Value("NamePhonePad", T::NamePhonePad)
        .Value("EmailAddress", T::EmailAddress)
        .Value("Social", T::Social)
        .Value("Search", T::Search);
}

MR_DESCRIBE_VALUE(OndrelEngine::TouchScreenKeyboard_InternalConstructorHelperArguments, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "TouchScreenKeyboard_InternalConstructorHelperArguments");
    MR_FIELD(c, keyboardType, mr::Public);
    MR_FIELD(c, autocorrection, mr::Public);
    MR_FIELD(c, multiline, mr::Public);
    MR_FIELD(c, secure, mr::Public);
    MR_FIELD(c, alert, mr::Public);
}

MR_DESCRIBE(OndrelEngine::TouchScreenKeyboard, c)
{
    using OndrelEngine::TouchScreenKeyboard;
    using OndrelEngine::TouchScreenKeyboardType;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "TouchScreenKeyboard").HasFinalizer();
    MR_FIELD(c, m_Ptr, mr::Internal);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Destroy, mr::Private);
    MR_METHOD(c, TouchScreenKeyboard_InternalConstructorHelper, mr::Private);
    MR_STATIC_METHOD_SIG(c, Open, mr::Public,
        mr::Ref<TouchScreenKeyboard>(mr::String, TouchScreenKeyboardType, bool, bool, bool, bool, mr::String));
    MR_STATIC_METHOD_SIG(c, Open, mr::Public, mr::Ref<TouchScreenKeyboard>(mr::String, TouchScreenKeyboardType, bool, bool, bool));
    MR_STATIC_METHOD_SIG(c, Open, mr::Public, mr::Ref<TouchScreenKeyboard>(mr::String, TouchScreenKeyboardType, bool, bool));
    MR_PROPERTY(c, text);
    c.Property("hideInput", nullptr, MR_STATIC_METHOD(c, set_hideInput, mr::Public).Info());
    MR_PROPERTY(c, active);
    MR_PROPERTY_GET(c, done);
    MR_PROPERTY_GET(c, wasCanceled);
    MR_PROPERTY_GET(c, canGetSelection);
    MR_PROPERTY_GET(c, selection);
    MR_METHOD(c, GetSelectionInternal, mr::Private);
    MR_PROPERTY_GET(c, isSupported);
}
