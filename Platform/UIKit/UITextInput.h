// Text inputs, toolbars and layout constraints of the UIKit stand-in. A text field or text view
// keeps its text in UTF-16 units, a placeholder, a selection in UTF-16 offsets, its input traits
// and its first-responder state; becoming first responder brings up the system keyboard, which
// types into the first responder through the delegate's permission. A toolbar holds bar-button
// items with their actions; a constraint only keeps its constant. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIView.h"

struct NSRange
{
    uint64_t location = 0;
    uint64_t length = 0;
};

inline constexpr const char* UITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

class UITextField;
class UITextView;

class UITextFieldDelegate
{
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool TextFieldShouldChangeCharactersInRange(UITextField*, NSRange, const std::u16string&) { return true; }
    virtual bool TextFieldShouldReturn(UITextField*) { return true; }
};

class UITextViewDelegate
{
public:
    virtual ~UITextViewDelegate() = default;
    virtual bool TextViewShouldBeginEditing(UITextView*) { return true; }
    virtual bool TextViewShouldChangeTextInRange(UITextView*, NSRange, const std::u16string&) { return true; }
};

/// A width constraint of a view; the stand-in lays nothing out by constraints.
class NSLayoutConstraint : public NSObject
{
public:
    explicit NSLayoutConstraint(double constant) : constant(constant) {}
    const char* ClassName() const override { return "NSLayoutConstraint"; }
    double constant;
};

/// What text fields and text views share.
class UITextInputView : public UIView
{
public:
    explicit UITextInputView(CGRect frame) : UIView(frame) {}
    bool CanBecomeFirstResponder() const override { return true; }

    const std::u16string& Text() const { return m_Text; }
    /// The selection becomes an empty range at the end, as the platform leaves it.
    void SetText(const std::u16string& text);
    std::string TextUTF8() const;
    NSRange SelectedRange() const { return m_Selection; }
    /// Clamped to the text.
    void SetSelectedRange(NSRange range);

    // Input traits.
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    int64_t autocapitalizationType = 2;
    bool secureTextEntry = false;
    int64_t keyboardAppearance = 0;
    int64_t returnKeyType = 0;
    double fontSize = 17.0;

    UIView* InputAccessoryView() const { return m_Accessory.Get(); }
    void SetInputAccessoryView(UIView* view) { m_Accessory = NSRef<UIView>(view); }

    /// Typing: replaces the selection when the delegate allows it; false when refused.
    bool ReplaceSelection(const std::u16string& text);
    /// Deletes the selection, or the composed character before the caret.
    bool DeleteBackward();
    /// The return key.
    virtual void Return() = 0;

    /// Constraints the input holds (kept only: nothing is laid out by them).
    void AddConstraint(NSLayoutConstraint* constraint);
    void RemoveConstraint(NSLayoutConstraint* constraint);
    const std::vector<NSRef<NSLayoutConstraint>>& Constraints() const { return m_Constraints; }

protected:
    virtual bool ShouldChange(NSRange range, const std::u16string& replacement) = 0;
    void DidBecomeFirstResponder() override;
    void DidResignFirstResponder() override;

private:
    std::u16string m_Text;
    NSRange m_Selection;
    NSRef<UIView> m_Accessory;
    std::vector<NSRef<NSLayoutConstraint>> m_Constraints;
};

class UITextField : public UITextInputView
{
public:
    explicit UITextField(CGRect frame) : UITextInputView(frame) {}
    const char* ClassName() const override { return "UITextField"; }
    const std::u16string& Placeholder() const { return m_Placeholder; }
    void SetPlaceholder(const std::u16string& placeholder) { m_Placeholder = placeholder; }
    int64_t borderStyle = 0;
    int64_t clearButtonMode = 0;
    /// Not retained, as the platform's delegates.
    UITextFieldDelegate* delegate = nullptr;
    void Return() override;

protected:
    bool ShouldChange(NSRange range, const std::u16string& replacement) override;
    void DidResignFirstResponder() override;

private:
    std::u16string m_Placeholder;
};

class UITextView : public UITextInputView
{
public:
    explicit UITextView(CGRect frame) : UITextInputView(frame) {}
    const char* ClassName() const override { return "UITextView"; }
    UITextViewDelegate* delegate = nullptr;
    /// A new line.
    void Return() override;

protected:
    bool ShouldChange(NSRange range, const std::u16string& replacement) override;
    bool WillBecomeFirstResponder() override;
};

class UIBarButtonItem : public NSObject
{
public:
    enum SystemItem : int64_t { kDone = 0, kCancel = 1, kFlexibleSpace = 5, kCustom = -1 };
    UIBarButtonItem(int64_t systemItem, std::function<void()> action) : m_SystemItem(systemItem), m_Action(std::move(action)) {}
    explicit UIBarButtonItem(UIView* customView) : m_SystemItem(kCustom), m_CustomView(customView) {}
    const char* ClassName() const override { return "UIBarButtonItem"; }
    int64_t SystemItemKind() const { return m_SystemItem; }
    UIView* CustomView() const { return m_CustomView.Get(); }
    void Press() const
    {
        if (m_Action)
            m_Action();
    }

private:
    int64_t m_SystemItem;
    std::function<void()> m_Action;
    NSRef<UIView> m_CustomView;
};

class UIToolbar : public UIView
{
public:
    explicit UIToolbar(CGRect frame) : UIView(frame) {}
    const char* ClassName() const override { return "UIToolbar"; }
    const std::vector<NSRef<UIBarButtonItem>>& Items() const { return m_Items; }
    /// Custom views of the items become subviews.
    void SetItems(std::vector<NSRef<UIBarButtonItem>> items);
    /// The first item of that system kind, or null.
    UIBarButtonItem* ItemOfKind(int64_t kind) const;

private:
    std::vector<NSRef<UIBarButtonItem>> m_Items;
};

