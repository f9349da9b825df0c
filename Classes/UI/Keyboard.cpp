/*
 * Runs the on-screen keyboard and its text input for the engine, which calls the plain Keyboard
 * functions installed in the ShellInterface. They act on one KeyboardDelegate that owns a text
 * field, a text view and their toolbars. KeyboardSetParams chooses and fills the input,
 * KeyboardShow gives it the focus, and keyboard notifications then place and reveal it. Done,
 * cancel or lost focus changes the status, which the engine polls along with the text. Parameters
 * have to be set before showing, since until then there is no input to show.
 */
#include "Classes/UI/Keyboard.h"

#include <algorithm>
#include <cmath>

#include "Classes/ApplicationShell.h"
#include "Classes/OndrelAppController.h"
#include "Platform/Foundation/NSAssertionHandler.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSStringUTF16.h"
#include "Platform/UIKit/SystemKeyboard.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"

namespace KeyboardDetail
{
constexpr const char* kSourceFile = "Classes/UI/Keyboard.cpp";
KeyboardDelegate* g_Keyboard = nullptr; // the one instance, never destroyed but by tests
// The engine's wish is kept apart from the keyboard, so it can be set before one exists. The flag
// below marks a change that UpdateInputHidden has yet to take up.
bool g_HideInput = false;
bool g_HideInputChanged = false;
// Owns the bytes behind the pointer that KeyboardGetText returns.
std::string g_TextBuffer;

// Engine keyboard type → UIKit keyboard type (8 has no counterpart: the default keyboard).
const int64_t kKeyboardTypes[11] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 9, 10};

void AssertKeyboard(const char* method, const void* object, int line, const char* description)
{
    NSAssertionHandler::CurrentHandler().HandleFailureInMethod(method, object, kSourceFile, line, description);
}

bool IsEmojiBMP(uint32_t u)
{
    // Inclusive first and last values, searched one by one: 0x2195 matches through 0x2194 to
    // 0x2199. Plain digits are not listed, so the caller tests keycap sequences itself.
    static const uint16_t kRanges[][2] = {{0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122},
        {0x2139, 0x2139}, {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3},
        {0x23F8, 0x23FA}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2604}, {0x260E, 0x260E},
        {0x2611, 0x2611}, {0x2614, 0x2615}, {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620}, {0x2622, 0x2623}, {0x2626, 0x2626},
        {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A}, {0x2648, 0x2653}, {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666},
        {0x2668, 0x2668}, {0x267B, 0x267B}, {0x267F, 0x267F}, {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C},
        {0x26A0, 0x26A1}, {0x26AA, 0x26AB}, {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26C8, 0x26C8}, {0x26CE, 0x26CF},
        {0x26D1, 0x26D1}, {0x26D3, 0x26D4}, {0x26E9, 0x26EA}, {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702},
        {0x2705, 0x2705}, {0x2708, 0x270D}, {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716}, {0x271D, 0x271D},
        {0x2721, 0x2721}, {0x2728, 0x2728}, {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747}, {0x274C, 0x274C}, {0x274E, 0x274E},
        {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2763, 0x2764}, {0x2795, 0x2797}, {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
        {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D},
        {0x3297, 0x3297}, {0x3299, 0x3299}};
    for (const auto& range : kRanges)
        if (u >= range[0] && u <= range[1])
            return true;
    return false;
}

// An engine flag: 0 or 1; anything else is reported and taken as 0.
int CheckedFlag(int value, const char* name)
{
    if (value == 0 || value == 1)
        return value;
    NSLog("KeyboardSetParams: %s %d is not 0 or 1; 0 is used", name, value);
    return 0;
}

CGRect UnionRect(CGRect a, CGRect b)
{
    // Works on the corners: a keyboard at (0, 264) sized 320 by 216 and a toolbar at (0, 224)
    // sized 320 by 40 give (0, 224) sized 320 by 256. An all-zero rectangle is not skipped; it
    // stretches the result to the origin.
    const double x0 = std::min(a.origin.x, b.origin.x);
    const double y0 = std::min(a.origin.y, b.origin.y);
    const double x1 = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double y1 = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return CGRect{{x0, y0}, {x1 - x0, y1 - y0}};
}
} // namespace KeyboardDetail

// Looks at the start of each composed sequence: a surrogate pair in the range below, a unit
// followed directly by 0x20E3 (the keycap mark), or a first unit in the BMP table. The callback
// has no way to stop the walk, so a hit is remembered to the end.
bool StringContainsEmoji(const std::u16string& text)
{
    bool found = false;
    EnumerateComposedCharacterSequences(text, [&](size_t start, size_t length) {
        const uint32_t u0 = text[start];
        const bool high = u0 >= 0xD800 && u0 <= 0xDBFF;
        if (high && length >= 2)
        {
            const uint32_t low = text[start + 1];
            // Joins the surrogate pair: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600,
            // which lies in the range.
            const uint32_t cp = 0x10000 + ((u0 - 0xD800) << 10) + (low - 0xDC00);
            if (cp >= 0x1D000 && cp <= 0x1F9FF)
                found = true;
        }
        else if (!high && length >= 2 && text[start + 1] == 0x20E3)
            found = true;
        else if (KeyboardDetail::IsEmojiBMP(u0))
            found = true;
    });
    return found;
}

// Builds both inputs once; later parameters only choose between them. The global is not set here
// but in Initialize, after construction, which is why a global that is already set means a second
// instance.
KeyboardDelegate::KeyboardDelegate()
{
    if (KeyboardDetail::g_Keyboard != nullptr)
        KeyboardDetail::AssertKeyboard("-[KeyboardDelegate init]", this, __LINE__, "You can have only one instance of KeyboardDelegate");
    textView = MakeNSRef<UITextView>(CGRect{{0, 480}, {480, 30}});
    textView->fontSize = 18;
    textView->SetHidden(true);
    textView->delegate = this;
    textField = MakeNSRef<UITextField>(CGRect{{0, 0}, {120, 30}});
    textField->borderStyle = 3;
    textField->fontSize = 20;
    textField->clearButtonMode = 1;
    textField->delegate = this;
    // Starts at the field's own width of 120; PositionInput later changes frame and constraint
    // together.
    widthConstraint = MakeNSRef<NSLayoutConstraint>(textField->Frame().size.width);
    textField->AddConstraint(widthConstraint.Get());
    viewToolbar = CreateToolbarWithView(nullptr);
    // The field sits inside this toolbar, so it has to exist by now. The text view's toolbar holds
    // only the buttons.
    fieldToolbar = CreateToolbarWithView(textField.Get());
    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    center.AddObserver(this, UIKeyboardDidShowNotification, nullptr, [this](const NSNotification& n) { KeyboardDidShow(n); });
    center.AddObserver(this, UIKeyboardWillHideNotification, nullptr, [this](const NSNotification& n) { KeyboardWillHide(n); });
    center.AddObserver(this, UIKeyboardDidChangeFrameNotification, nullptr, [this](const NSNotification& n) { KeyboardDidChangeFrame(n); });
    // The end of editing counts as Done. TextInputDone changes the status only while it is
    // Visible, so a cancel or lost focus recorded just before is not overwritten when hiding ends
    // the editing.
    center.AddObserver(this, UITextFieldTextDidEndEditingNotification, nullptr, [this](const NSNotification&) { TextInputDone(); });
}

KeyboardDelegate::~KeyboardDelegate()
{
    // The observers above capture this object as a plain pointer, so they have to go before it
    // does.
    NSNotificationCenter::DefaultCenter().RemoveObserver(this);
    // The toolbars' buttons call this object: they go with it.
    for (UIToolbar* toolbar : {viewToolbar.Get(), fieldToolbar.Get()})
    {
        RegisterTouchView(toolbar, -1);
        toolbar->SetItems({});
    }
    // Other holders may keep the views alive longer, so their pointers back to this object are
    // cleared.
    textField->delegate = nullptr;
    textView->delegate = nullptr;
    // ResetKeyboardDelegate has already cleared the global, and a second instance must not clear
    // the first one's entry.
    if (KeyboardDetail::g_Keyboard == this)
        KeyboardDetail::g_Keyboard = nullptr;
}

NSRef<UIToolbar> KeyboardDelegate::CreateToolbarWithView(UIView* view)
{
    NSRef<UIToolbar> toolbar = MakeNSRef<UIToolbar>(CGRect{{0, 160}, {320, 40}});
    RegisterTouchView(toolbar.Get(), 0);
    toolbar->SetHidden(false);
    std::vector<NSRef<UIBarButtonItem>> items;
    // With a view the toolbar has three items, the view first; without one it has just the two
    // buttons.
    if (view != nullptr)
        items.push_back(MakeNSRef<UIBarButtonItem>(view));
    items.push_back(MakeNSRef<UIBarButtonItem>(UIBarButtonItem::kDone, [this] { TextInputDone(); }));
    items.push_back(MakeNSRef<UIBarButtonItem>(UIBarButtonItem::kCancel, [this] { TextInputCancel(); }));
    toolbar->SetItems(std::move(items));
    return toolbar;
}

void KeyboardDelegate::Initialize()
{
    if (KeyboardDetail::g_Keyboard != nullptr)
    {
        KeyboardDetail::AssertKeyboard("+[KeyboardDelegate Initialize]", nullptr, __LINE__,
            "[KeyboardDelegate Initialize] called after creating keyboard");
        return;
    }
    // Kept for the process's lifetime: this reference is never released (tests reset it).
    NSRef<KeyboardDelegate> made = MakeNSRef<KeyboardDelegate>();
    // Makes up for the release when the local reference goes out of scope. ResetKeyboardDelegate
    // gives this count back.
    made->Retain();
    KeyboardDetail::g_Keyboard = made.Get();
}

// Creates the keyboard on first use, whereas Existing never does. The functions that only ask for
// state or selection go through Existing, so a question does not build the views.
KeyboardDelegate* KeyboardDelegate::Instance()
{
    if (KeyboardDetail::g_Keyboard == nullptr)
        Initialize();
    return KeyboardDetail::g_Keyboard;
}

KeyboardDelegate* KeyboardDelegate::Existing()
{
    return KeyboardDetail::g_Keyboard;
}

void KeyboardDelegate::StartReorientation()
{
    // While this is set SystemHideKeyboard does nothing, so a hide notification during the turn
    // neither ends the session nor clears the area. An inactive keyboard is not marked.
    if (KeyboardDelegate* keyboard = Existing(); keyboard != nullptr && keyboard->_active)
        keyboard->_rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    // Cleared without looking at _active, so the mark cannot outlast the turn.
    if (KeyboardDelegate* keyboard = Existing())
        keyboard->_rotating = false;
}

void KeyboardDelegate::SetKeyboardParams(const KeyboardParams& p)
{
    // Giving up the focus can call back into other code; the extra reference keeps this object
    // alive until the method ends.
    NSRef<NSObject> keep(this);
    // The old input is taken down before the choice between field and text view changes, as Hide
    // works on the views chosen last.
    if (_active)
        Hide();
    std::u16string text;
    // A null text is an ordinary empty start and is not logged.
    if (p.text != nullptr && !UTF8ToUTF16String(p.text, text))
        NSLog("KeyboardSetParams: the text is not valid UTF-8; the keyboard starts empty");
    // Kept unedited, because GetText returns it after a cancel.
    initialText = text;
    keyboardType = p.keyboardType;
    _multiline = p.multiline;
    const int64_t capitalization = keyboardType == 3 || keyboardType == 7 || keyboardType == 10 ? 0 : 2;
    UITextInputView* input = _multiline ? static_cast<UITextInputView*>(textView.Get()) : textField.Get();
    input->SetText(initialText);
    input->keyboardType = p.keyboardType;
    input->autocorrectionType = p.autocorrectionType;
    input->secureTextEntry = p.secure;
    input->keyboardAppearance = p.appearance;
    input->autocapitalizationType = capitalization;
    if (!_multiline)
    {
        std::u16string placeholder;
        if (p.placeholder != nullptr && !UTF8ToUTF16String(p.placeholder, placeholder))
            NSLog("KeyboardSetParams: the placeholder is not valid UTF-8; none is shown");
        textField->SetPlaceholder(placeholder);
    }
    // Puts the caret behind the text, counted in UTF-16 units: "abc" gives location 3 and length
    // 0.
    input->SetSelectedRange(NSRange{input->Text().size(), 0});
    // inputView takes the typing, while editView is what gets placed on the screen. With several
    // lines both are the text view; with one line the input is the field and the edit view is the
    // toolbar around it.
    inputView = NSRef<UITextInputView>(input);
    editView = _multiline ? NSRef<UIView>(textView) : NSRef<UIView>(fieldToolbar);
    // Reads keyboardType, so it has to follow the assignment above.
    ShouldHideInput(KeyboardDetail::g_HideInput);
    // The session counts as visible from here on, before Show is called, and an earlier Done or
    // Canceled is gone.
    _status = kKeyboardStatusVisible;
    _active = true;
}

void KeyboardDelegate::Show()
{
    if (!editView || !inputView)
        return;
    // Added while hidden, because its place is not known yet. PositionInput reveals it once the
    // keyboard reports its frame.
    editView->SetHidden(true);
    if (UIView* root = GetOndrelView())
        root->AddSubview(editView.Get());
    inputView->BecomeFirstResponder();
}

void KeyboardDelegate::Hide()
{
    // Status and _active are left alone: callers set the status first, and _active follows the
    // keyboard's notifications.
    NSRef<NSObject> keep(this);
    if (inputView)
        inputView->ResignFirstResponder();
    if (editView)
    {
        editView->RemoveFromSuperview();
        editView->SetHidden(true);
    }
}

bool KeyboardDelegate::TextFieldShouldReturn(UITextField*)
{
    // The return key has the same effect as the Done button.
    TextInputDone();
    return true;
}

void KeyboardDelegate::TextInputDone()
{
    if (_status == kKeyboardStatusVisible)
        _status = kKeyboardStatusDone;
    Hide();
}

void KeyboardDelegate::TextInputCancel()
{
    // Replaces any status, even Done, and from then on GetText answers the initial text.
    _status = kKeyboardStatusCanceled;
    Hide();
}

void KeyboardDelegate::TextInputLostFocus()
{
    if (_status == kKeyboardStatusVisible)
        _status = kKeyboardStatusLostFocus;
    Hide();
}

bool KeyboardDelegate::TextViewShouldBeginEditing(UITextView* view)
{
    // The text view gets its buttons as an accessory of the keyboard. The field needs none, since
    // it already sits in a toolbar that has them.
    view->SetInputAccessoryView(viewToolbar.Get());
    return true;
}

bool KeyboardDelegate::TextFieldShouldChangeCharactersInRange(UITextField*, NSRange, const std::u16string& replacement)
{
    // One emoji refuses the whole replacement, so a pasted text is taken completely or not at all.
    return !StringContainsEmoji(replacement);
}

bool KeyboardDelegate::TextViewShouldChangeTextInRange(UITextView*, NSRange, const std::u16string& replacement)
{
    return !StringContainsEmoji(replacement);
}

CGRect KeyboardDelegate::QueryArea() const
{
    // A hidden edit view covers nothing, so then the keyboard's area alone is the answer.
    if (!editView || editView->IsHidden())
        return _area;
    return KeyboardDetail::UnionRect(_area, editView->Frame());
}

NSRange KeyboardDelegate::QuerySelection() const
{
    return inputView ? inputView->SelectedRange() : NSRange();
}

std::u16string KeyboardDelegate::GetText() const
{
    if (_status == kKeyboardStatusCanceled)
        return initialText;
    return inputView ? inputView->Text() : std::u16string();
}

void KeyboardDelegate::SetText(const std::u16string& text)
{
    // Before the first SetKeyboardParams there is no input, and the text is dropped.
    if (!inputView)
        return;
    if (!g_SystemVersionFlags.ios80orNewer)
    {
        // The older systems' workaround: select the whole document, then insert.
        inputView->SetSelectedRange(NSRange{0, inputView->Text().size()});
        inputView->ReplaceSelection(text);
    }
    // Runs on every system version, on older ones after the insertion above.
    inputView->SetText(text);
}

bool KeyboardDelegate::EndFrameInRootView(const NSNotification& notification, CGRect& frame) const
{
    UIView* root = GetOndrelView();
    // The later steps rely on these checks: true means that an input and a root view exist. Only
    // the origin is converted to the root's coordinates; the size is used as reported.
    if (notification.userInfo.IsNull() || !inputView || root == nullptr || !KeyboardEndFrame(notification.userInfo, frame))
        return false;
    frame.origin = root->ConvertPointFromWindow(frame.origin);
    return true;
}

void KeyboardDelegate::KeyboardDidShow(const NSNotification& notification)
{
    CGRect r;
    if (!EndFrameInRootView(notification, r))
        return;
    // The top edge is counted up from the bottom of the view, not taken from the frame: a view 480
    // high and a keyboard 216 high give 264.
    PositionInput(r, r.origin.x, GetOndrelView()->Frame().size.height - r.size.height);
    _active = true;
}

void KeyboardDelegate::KeyboardDidChangeFrame(const NSNotification& notification)
{
    CGRect r;
    if (!EndFrameInRootView(notification, r))
        return;
    _active = true;
    // A keyboard whose top is at or below the view's bottom edge is off the screen, for example y
    // 480 in a view 480 high. _active was set just before; SystemHideKeyboard works it out again,
    // except during a turn, when it stays true.
    if (r.origin.y >= GetOndrelView()->Bounds().size.height)
        SystemHideKeyboard();
    else
        PositionInput(r, r.origin.x, GetOndrelView()->Frame().size.height - r.size.height);
}

void KeyboardDelegate::KeyboardWillHide(const NSNotification&)
{
    SystemHideKeyboard();
}

void KeyboardDelegate::SystemHideKeyboard()
{
    if (_rotating)
        return;
    // Stays active only if the edit view itself still has the focus, which is possible for the
    // text view after the system alone has put the keyboard away.
    _active = editView && editView->IsFirstResponder();
    if (editView)
        editView->SetHidden(true);
    _area = CGRect();
}

// Places the edit view directly above the keyboard, whose top is y. Callers have made sure through
// EndFrameInRootView that an input, and with it editView, is set.
void KeyboardDelegate::PositionInput(CGRect r, double x, double y)
{
    UIView* root = GetOndrelView();
    const UIEdgeInsets insets = root != nullptr && g_SystemVersionFlags.ios110orNewer ? root->SafeAreaInsets() : UIEdgeInsets();
    const double left = static_cast<float>(insets.left);
    const double right = static_cast<float>(insets.right);
    // The usable width between the side insets: 844 with 47 on each side leaves 750.
    const double width = r.size.width - left - right;
    if (_multiline)
    {
        const double height = GetDeviceDPI() > 300.0f ? 75.0 : 100.0;
        editView->SetFrame(CGRect{{left, y - height}, {width, height}});
    }
    else
    {
        // The toolbar spans the full width, and the field within it gets the usable width less 174
        // for the rest: 750 leaves 576, and 320 without insets leaves 146.
        editView->SetFrame(CGRect{{0.0, y - 40.0}, {r.size.width, 40.0}});
        // The constraint is taken off while frame and constant change, so the two agree when it is
        // added again.
        textField->RemoveConstraint(widthConstraint.Get());
        CGRect frame = textField->Frame();
        frame.size.width = width - 174.0;
        textField->SetFrame(frame);
        widthConstraint->constant = frame.size.width;
        textField->AddConstraint(widthConstraint.Get());
    }
    // Records the keyboard alone; QueryArea adds the edit view when that is showing.
    _area = CGRect{{x, y}, r.size};
    UpdateInputHidden();
}

void KeyboardDelegate::ShouldHideInput(bool hide)
{
    const bool hasReturnKey = keyboardType == 0 || keyboardType == 1 || keyboardType == 2 || keyboardType == 3 || keyboardType == 7
                              || keyboardType == 9 || keyboardType == 10;
    // For the types not listed above, such as 4, 5 and 6, the input stays visible whatever was
    // asked, and with it the toolbar's Done and Cancel buttons.
    _inputHidden = hide && hasReturnKey;
}

void KeyboardDelegate::UpdateInputHidden()
{
    // Takes up a wish that changed after SetKeyboardParams, once per change.
    if (KeyboardDetail::g_HideInputChanged)
    {
        ShouldHideInput(KeyboardDetail::g_HideInput);
        KeyboardDetail::g_HideInputChanged = false;
    }
    textField->returnKeyType = _inputHidden ? 9 : 0;
    if (editView)
        editView->SetHidden(_inputHidden);
    // In the single-line case this is the field inside the toolbar, so both carry the same state.
    if (inputView)
        inputView->SetHidden(_inputHidden);
}

void KeyboardSetParams(int type, int autocorrection, int multiline, int secure, int alert, const char* text, const char* placeholder)
{
    using namespace KeyboardDetail;
    // The type is used as an index into the 11 entries of kKeyboardTypes, so it has to be within
    // range before that.
    if (type < 0 || type > 10)
    {
        NSLog("KeyboardSetParams: keyboard type %d is not 0 to 10; the default keyboard is used", type);
        type = 0;
    }
    KeyboardParams params;
    params.text = text;
    params.placeholder = placeholder;
    params.keyboardType = kKeyboardTypes[type];
    // The values run the other way round: flag 1 becomes 0 and flag 0 becomes 1. A bad flag such
    // as 5 is read as 0 and so becomes 1 as well.
    params.autocorrectionType = CheckedFlag(autocorrection, "autocorrection") == 0 ? 1 : 0;
    params.multiline = CheckedFlag(multiline, "multiline") != 0;
    params.secure = CheckedFlag(secure, "secure") != 0;
    params.appearance = CheckedFlag(alert, "alert") == 0 ? 0 : 1;
    KeyboardDelegate::Instance()->SetKeyboardParams(params);
}

void KeyboardShow()
{
    // Does nothing until KeyboardSetParams or another creating call has made the keyboard.
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->Show();
}

void KeyboardHide()
{
    // Hiding by the engine is recorded as lost focus, not as Done, and only if the status is still
    // Visible.
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->TextInputLostFocus();
}

void KeyboardSetText(const char* text)
{
    std::u16string units;
    // Null means empty text and clears the input, while invalid text leaves the current one in
    // place.
    if (text != nullptr && !UTF8ToUTF16String(text, units))
    {
        NSLog("KeyboardSetText: the text is not valid UTF-8; refused");
        return;
    }
    KeyboardDelegate::Instance()->SetText(units);
}

const char* KeyboardGetText()
{
    // The returned pointer is good until the next call of this function or a reset, as both change
    // the buffer.
    KeyboardDetail::g_TextBuffer = UTF16ToUTF8String(KeyboardDelegate::Instance()->GetText());
    return KeyboardDetail::g_TextBuffer.c_str();
}

bool KeyboardIsActive()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->Active();
}

bool KeyboardGetStatus()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    // True once the input has ended in some way: done, canceled or lost focus. Without a keyboard
    // the answer is false, the same as for one still visible.
    return keyboard != nullptr && keyboard->Status() != kKeyboardStatusVisible;
}

bool KeyboardWasCanceled()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->Status() == kKeyboardStatusCanceled;
}

void KeyboardSetInputHidden(bool hidden)
{
    // Stored even when no keyboard is active. SetKeyboardParams reads the value for the next
    // session, and an active keyboard is updated at once.
    KeyboardDetail::g_HideInput = hidden;
    KeyboardDetail::g_HideInputChanged = true;
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing(); keyboard != nullptr && keyboard->Active())
        keyboard->UpdateInputHidden();
}

bool KeyboardCanGetSelection()
{
    return KeyboardDelegate::Existing() != nullptr;
}

void KeyboardGetSelection(int* location, int* length)
{
    NSRange range;
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        range = keyboard->QuerySelection();
    // Positions are wider than int, so larger ones are cut to INT32_MAX instead of wrapping to a
    // negative number. Either pointer may be null.
    if (location != nullptr)
        *location = static_cast<int>(std::min<uint64_t>(range.location, INT32_MAX));
    if (length != nullptr)
        *length = static_cast<int>(std::min<uint64_t>(range.length, INT32_MAX));
}

void InstallKeyboardShellEntries(ShellInterface& shell)
{
    shell.KeyboardShow = &KeyboardShow;
    shell.KeyboardSetParams = &KeyboardSetParams;
    shell.KeyboardHide = &KeyboardHide;
    shell.KeyboardSetText = &KeyboardSetText;
    shell.KeyboardGetText = &KeyboardGetText;
    shell.KeyboardIsActive = &KeyboardIsActive;
    shell.KeyboardGetStatus = &KeyboardGetStatus;
    shell.KeyboardWasCanceled = &KeyboardWasCanceled;
    shell.KeyboardSetInputHidden = &KeyboardSetInputHidden;
    shell.KeyboardCanGetSelection = &KeyboardCanGetSelection;
    shell.KeyboardGetSelection = &KeyboardGetSelection;
}

void ResetKeyboardDelegate()
{
    if (KeyboardDelegate* keyboard = KeyboardDetail::g_Keyboard)
    {
        // Cleared before hiding, so code called back during Hide finds no keyboard. The release
        // then gives back the reference that Initialize retained.
        KeyboardDetail::g_Keyboard = nullptr;
        keyboard->Hide();
        keyboard->Release();
    }
    KeyboardDetail::g_HideInput = false;
    KeyboardDetail::g_HideInputChanged = false;
    KeyboardDetail::g_TextBuffer.clear();
}
