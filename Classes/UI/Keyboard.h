// The on-screen keyboard the engine drives: one KeyboardDelegate owns a single-line text field in a
// toolbar above the system keyboard, a multi-line text view for multi-line requests and two
// toolbars with Done and Cancel, and follows the system keyboard's show, hide and frame
// notifications to place the input just above it. The Keyboard* functions are what the engine
// reaches through ShellInterface. Nothing is drawn. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UITextInput.h"

struct ShellInterface;

/// A request: UTF-8 texts (text may be null), UIKit's keyboard type, autocorrection and appearance.
struct KeyboardParams
{
    const char* text = nullptr;
    const char* placeholder = nullptr;
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    int64_t appearance = 0;
    bool multiline = false;
    bool secure = false;
};

enum KeyboardStatus : int32_t
{
    kKeyboardStatusVisible = 0,
    kKeyboardStatusDone = 1,
    kKeyboardStatusCanceled = 2,
    kKeyboardStatusLostFocus = 3,
};

class KeyboardDelegate : public NSObject, public UITextFieldDelegate, public UITextViewDelegate
{
public:
    /// A second instance is an assertion failure (it is made all the same, as the platform does).
    KeyboardDelegate();
    const char* ClassName() const override { return "KeyboardDelegate"; }

    /// Creates the one instance; reported when it exists already.
    static void Initialize();
    /// The one instance, created on first use.
    static KeyboardDelegate* Instance();
    /// The one instance, or null.
    static KeyboardDelegate* Existing();
    /// The interface turns: a system hide in between changes nothing.
    static void StartReorientation();
    static void FinishReorientation();

    void SetKeyboardParams(const KeyboardParams& params);
    void Show();
    void Hide();
    void TextInputDone();
    void TextInputCancel();
    void TextInputLostFocus();
    void SystemHideKeyboard();
    void UpdateInputHidden();
    void ShouldHideInput(bool hide);
    /// Places the input above a keyboard of frame `r` (root-view points) whose top is at `y`.
    void PositionInput(CGRect r, double x, double y);

    /// The keyboard's area, with the input above it while that shows.
    CGRect QueryArea() const;
    /// Offsets in UTF-16 units of the current input's selection.
    NSRange QuerySelection() const;
    /// The initial text after a cancel, else the input's.
    std::u16string GetText() const;
    void SetText(const std::u16string& text);
    bool Active() const { return _active; }
    int32_t Status() const { return _status; }

    // Delegates of the inputs.
    bool TextFieldShouldReturn(UITextField* field) override;
    bool TextFieldShouldChangeCharactersInRange(UITextField* field, NSRange range, const std::u16string& replacement) override;
    bool TextViewShouldBeginEditing(UITextView* view) override;
    bool TextViewShouldChangeTextInRange(UITextView* view, NSRange range, const std::u16string& replacement) override;

    // For the shell's tests.
    UITextField* TextField() const { return textField.Get(); }
    UITextView* TextView() const { return textView.Get(); }
    UIToolbar* FieldToolbar() const { return fieldToolbar.Get(); }
    UIToolbar* ViewToolbar() const { return viewToolbar.Get(); }
    UITextInputView* InputView() const { return inputView.Get(); }
    UIView* EditView() const { return editView.Get(); }
    bool InputHidden() const { return _inputHidden; }
    bool Rotating() const { return _rotating; }

protected:
    ~KeyboardDelegate() override;

private:
    NSRef<UIToolbar> CreateToolbarWithView(UIView* view);
    void KeyboardDidShow(const NSNotification& notification);
    void KeyboardWillHide(const NSNotification& notification);
    void KeyboardDidChangeFrame(const NSNotification& notification);
    /// The notification's end frame in the root view's points; false without one.
    bool EndFrameInRootView(const NSNotification& notification, CGRect& frame) const;

    NSRef<UITextView> textView;
    NSRef<UIToolbar> viewToolbar;
    NSRef<NSLayoutConstraint> widthConstraint;
    NSRef<UITextField> textField;
    NSRef<UIToolbar> fieldToolbar;
    NSRef<UITextInputView> inputView;
    NSRef<UIView> editView;
    CGRect _area;
    std::u16string initialText;
    int64_t keyboardType = 0;
    bool _multiline = false;
    bool _inputHidden = false;
    bool _active = false;
    int32_t _status = kKeyboardStatusVisible;
    bool _rotating = false;
};

/// Whether the replacement text holds an emoji (refused by the inputs).
bool StringContainsEmoji(const std::u16string& text);

// The engine's keyboard calls (through ShellInterface). Enumerated values are the engine's:
// a keyboard type of 0 to 10, flags of 0 or 1 (anything else is reported and taken as 0).
void KeyboardSetParams(int keyboardType, int autocorrection, int multiline, int secure, int alert, const char* text, const char* placeholder);
void KeyboardShow();
void KeyboardHide();
void KeyboardSetText(const char* text);
/// UTF-8, valid until the next call.
const char* KeyboardGetText();
bool KeyboardIsActive();
bool KeyboardGetStatus();
bool KeyboardWasCanceled();
void KeyboardSetInputHidden(bool hidden);
bool KeyboardCanGetSelection();
void KeyboardGetSelection(int* location, int* length);

void InstallKeyboardShellEntries(ShellInterface& shell);
/// Drops the keyboard and the hide-input request (tests).
void ResetKeyboardDelegate();
