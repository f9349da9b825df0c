/*
 * Keeps one flag for whether the on-screen keyboard is up, and posts notifications with its end
 * frame when text focus begins and when it is gone. Text and named keys take another path: they
 * look up the first responder at the moment of the call and edit it directly, so they work
 * whatever the flag says. The script verbs at the end are thin wrappers over these same functions.
 * The frame is worked out anew for each post from the current screen bounds and the device
 * profile.
 */
#include "Platform/UIKit/SystemKeyboard.h"

#include <vector>

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSStringUTF16.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "Platform/UIKit/EventScript.h"
#include "Platform/UIKit/HardwareKeyboard.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UITextInput.h"

namespace SystemKeyboardDetail
{
// Changed only by the began and ended calls and by the reset. It keeps a second input from
// announcing the keyboard again.
bool g_Shown = false;

UITextInputView* FirstResponderInput()
{
    // The cast gives null both when nothing is first responder and when the first responder takes
    // no text, so callers need one check for both.
    return dynamic_cast<UITextInputView*>(UIView::CurrentFirstResponder());
}

void Post(const char* name, CGRect endFrame)
{
    NSNotificationCenter::DefaultCenter().PostNotification(name, nullptr, KeyboardUserInfo(endFrame));
}

// The shown frame pushed down by its own height: with a screen 1024 high and a keyboard of 352, y
// goes from 672 to 1024 and the size stays.
CGRect HiddenFrame()
{
    CGRect frame = SystemKeyboardFrame();
    frame.origin.y = UIScreen::MainScreen()->Bounds().size.height;
    return frame;
}

// The toolbar that carries the input's Done and Cancel: its accessory, else one it sits in.
UIToolbar* InputToolbar(UITextInputView* input)
{
    if (auto* toolbar = dynamic_cast<UIToolbar*>(input->InputAccessoryView()))
        return toolbar;
    // Starts at the parent, so an input that sits inside a toolbar finds the nearest enclosing
    // one.
    for (UIView* view = input->Superview(); view != nullptr; view = view->Superview())
        if (auto* toolbar = dynamic_cast<UIToolbar*>(view))
            return toolbar;
    return nullptr;
}
} // namespace SystemKeyboardDetail

PropertyListValue KeyboardUserInfo(CGRect endFrame)
{
    // The order x, y, width, height is what KeyboardEndFrame reads back by index; change both
    // together.
    return PropertyListValue::MakeDictionary({{UIKeyboardFrameEndUserInfoKey,
        PropertyListValue::MakeArray({PropertyListValue::Double(endFrame.origin.x), PropertyListValue::Double(endFrame.origin.y),
            PropertyListValue::Double(endFrame.size.width), PropertyListValue::Double(endFrame.size.height)})}});
}

bool KeyboardEndFrame(const PropertyListValue& userInfo, CGRect& frame)
{
    const PropertyListValue* value = userInfo.Find(UIKeyboardFrameEndUserInfoKey);
    // A missing key or an array of another length leaves the caller's frame untouched.
    if (value == nullptr || value->GetArray().size() != 4)
        return false;
    const auto& a = value->GetArray();
    frame = CGRect{{a[0].GetDouble(), a[1].GetDouble()}, {a[2].GetDouble(), a[3].GetDouble()}};
    return true;
}

CGRect SystemKeyboardFrame()
{
    const CGSize screen = UIScreen::MainScreen()->Bounds().size;
    const double height = GetDeviceProfile().keyboardHeight;
    return CGRect{{0.0, screen.height - height}, {screen.width, height}};
}

bool IsSystemKeyboardShown()
{
    return SystemKeyboardDetail::g_Shown;
}

void SystemKeyboardInputBegan(UIView*)
{
    using namespace SystemKeyboardDetail;
    if (g_Shown)
        return;
    // Set before the posts, so an observer that asks sees the keyboard as shown, and one that
    // moves focus to another input does not start a second round.
    g_Shown = true;
    Post(UIKeyboardDidShowNotification, SystemKeyboardFrame());
    Post(UIKeyboardDidChangeFrameNotification, SystemKeyboardFrame());
}

void SystemKeyboardInputEnded(UIView*)
{
    using namespace SystemKeyboardDetail;
    // When focus passes straight to another text input, that input is already first responder here
    // and the keyboard stays up without a notification.
    if (!g_Shown || FirstResponderInput() != nullptr)
        return;
    // Will-hide goes out while the flag still says shown; the frame change follows once it says
    // hidden.
    Post(UIKeyboardWillHideNotification, HiddenFrame());
    g_Shown = false;
    Post(UIKeyboardDidChangeFrameNotification, HiddenFrame());
}

bool SystemKeyboardType(const std::string& utf8, bool paste)
{
    UITextInputView* input = SystemKeyboardDetail::FirstResponderInput();
    if (input == nullptr)
    {
        NSLog("keyboard: no text input is being edited; \"%s\" is not typed", utf8.c_str());
        return false;
    }
    std::u16string units;
    // The whole text is converted before the first edit, so bad UTF-8 never leaves half of it
    // typed.
    if (!UTF8ToUTF16String(utf8, units))
    {
        NSLog("keyboard: the typed text is not valid UTF-8; refused");
        return false;
    }
    // An edit can run application code that drops the input; this reference keeps it alive until
    // the last piece is in.
    NSRef<UIView> keep(input);
    if (paste)
        return input->ReplaceSelection(units);
    bool all = true;
    // The pieces are cut out first, then typed one by one, so a base letter and its combining
    // accent arrive in a single edit.
    std::vector<std::u16string> pieces;
    EnumerateComposedCharacterSequences(units, [&](size_t start, size_t length) { pieces.push_back(units.substr(start, length)); });
    // The edit stands before "&& all" so that a refusal does not stop the rest: if "b" of "abc" is
    // refused, "a" and "c" are still offered and the result is false.
    for (const std::u16string& piece : pieces)
        all = input->ReplaceSelection(piece) && all;
    return all;
}

bool SystemKeyboardKey(const std::string& key)
{
    UITextInputView* input = SystemKeyboardDetail::FirstResponderInput();
    if (input == nullptr)
        return false;
    NSRef<UIView> keep(input);
    if (key == "return")
    {
        input->Return();
        return true;
    }
    if (key == "backspace")
        return input->DeleteBackward();
    if (key == "done" || key == "cancel")
    {
        UIToolbar* toolbar = SystemKeyboardDetail::InputToolbar(input);
        // No toolbar and a toolbar without such an item end the same way: nothing is pressed and
        // the result is false.
        UIBarButtonItem* item = toolbar != nullptr ? toolbar->ItemOfKind(key == "done" ? UIBarButtonItem::kDone : UIBarButtonItem::kCancel) : nullptr;
        if (item == nullptr)
            return false;
        item->Press();
        return true;
    }
    NSLog("keyboard: unknown key \"%s\"", key.c_str());
    return false;
}

void RegisterKeyScriptVerb()
{
    // One verb for both keyboards: escape is a hardware key, the others the on-screen keyboard's.
    RegisterEventScriptVerb(
        "key", 1, 1,
        [](const std::vector<std::string>& args) {
            // Zero means the name is no hardware key, so the hardware keyboard gets the first look
            // and the rest falls to the on-screen one.
            if (const int64_t usage = HardwareKeyboard::UsageOfKeyName(args[0]))
                HardwareKeyboard::Press(usage);
            else
                SystemKeyboardKey(args[0]);
        },
        [](const std::vector<std::string>& args, std::string& reason) {
            // The names here must match those SystemKeyboardKey handles; a key added to one has to
            // be added to the other.
            if (args[0] == "return" || args[0] == "done" || args[0] == "cancel" || args[0] == "backspace" ||
                HardwareKeyboard::UsageOfKeyName(args[0]) != 0)
                return true;
            reason = "key is return, done, cancel, backspace or escape";
            return false;
        });
}

void RegisterSystemKeyboardScriptVerbs()
{
    RegisterEventScriptVerb("type", 1, 1, [](const std::vector<std::string>& args) { SystemKeyboardType(args[0], false); });
    RegisterEventScriptVerb("paste", 1, 1, [](const std::vector<std::string>& args) { SystemKeyboardType(args[0], true); });
    RegisterKeyScriptVerb();
}

void ResetSystemKeyboard()
{
    // Nothing is posted, so observers are not told that the keyboard went away.
    SystemKeyboardDetail::g_Shown = false;
}
