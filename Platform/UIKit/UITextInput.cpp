/*
 * Edits text held in UTF-16 units and moves the selection along with it. Typing and deleting run
 * the same course: work out the range, ask ShouldChange, which fields and text views pass to their
 * delegates, then edit and leave an empty selection where the edit ended. SetText does not ask the
 * delegate. Gaining and losing first responder is reported to the system keyboard.
 */
#include "Platform/UIKit/UITextInput.h"

#include <algorithm>

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSStringUTF16.h"
#include "Platform/UIKit/SystemKeyboard.h"

void UITextInputView::SetText(const std::u16string& text)
{
    m_Text = text;
    m_Selection = NSRange{m_Text.size(), 0};
}

std::string UITextInputView::TextUTF8() const
{
    return UTF16ToUTF8String(m_Text);
}

void UITextInputView::SetSelectedRange(NSRange range)
{
    const uint64_t size = m_Text.size();
    // The location is clamped first, so the subtraction below cannot wrap around. With 5 units of
    // text, {3, 10} becomes {3, 2} and {9, 1} becomes {5, 0}.
    range.location = std::min<uint64_t>(range.location, size);
    range.length = std::min<uint64_t>(range.length, size - range.location);
    m_Selection = range;
}

bool UITextInputView::ReplaceSelection(const std::u16string& text)
{
    // Held because the delegate may release this input while it is being asked.
    NSRef<UIView> keep(this);
    const NSRange range = m_Selection;
    if (!ShouldChange(range, text))
        return false;
    m_Text.replace(range.location, range.length, text);
    m_Selection = NSRange{range.location + text.size(), 0};
    return true;
}

bool UITextInputView::DeleteBackward()
{
    NSRange range = m_Selection;
    if (range.length == 0)
    {
        if (range.location == 0)
            return false;
        // A surrogate pair takes two units and must go as a whole: with one before a caret at 5,
        // the start is 3 and the range {3, 2}.
        const size_t start = StartOfComposedCharacterSequenceBefore(m_Text, range.location);
        range = NSRange{start, range.location - start};
    }
    if (!ShouldChange(range, std::u16string()))
        return false;
    m_Text.erase(range.location, range.length);
    m_Selection = NSRange{range.location, 0};
    return true;
}

void UITextInputView::AddConstraint(NSLayoutConstraint* constraint)
{
    if (constraint != nullptr)
        m_Constraints.push_back(NSRef<NSLayoutConstraint>(constraint));
}

void UITextInputView::RemoveConstraint(NSLayoutConstraint* constraint)
{
    m_Constraints.erase(std::remove_if(m_Constraints.begin(), m_Constraints.end(),
                            [constraint](const NSRef<NSLayoutConstraint>& c) { return c.Get() == constraint; }),
        m_Constraints.end());
}

void UITextInputView::DidBecomeFirstResponder()
{
    SystemKeyboardInputBegan(this);
}

void UITextInputView::DidResignFirstResponder()
{
    SystemKeyboardInputEnded(this);
}

bool UITextField::ShouldChange(NSRange range, const std::u16string& replacement)
{
    return delegate == nullptr || delegate->TextFieldShouldChangeCharactersInRange(this, range, replacement);
}

void UITextField::Return()
{
    if (delegate != nullptr)
        delegate->TextFieldShouldReturn(this);
}

void UITextField::DidResignFirstResponder()
{
    // Held because the keyboard call or an observer may drop the field. The keyboard is told
    // before the observers are.
    NSRef<UIView> keep(this);
    UITextInputView::DidResignFirstResponder();
    NSNotificationCenter::DefaultCenter().PostNotification(UITextFieldTextDidEndEditingNotification, this);
}

bool UITextView::ShouldChange(NSRange range, const std::u16string& replacement)
{
    return delegate == nullptr || delegate->TextViewShouldChangeTextInRange(this, range, replacement);
}

void UITextView::Return()
{
    // Goes the way of typed text, so the delegate may refuse the new line.
    ReplaceSelection(u"\n");
}

bool UITextView::WillBecomeFirstResponder()
{
    return delegate == nullptr || delegate->TextViewShouldBeginEditing(this);
}

void UIToolbar::SetItems(std::vector<NSRef<UIBarButtonItem>> items)
{
    // The old views leave before the new ones enter, so an item in both lists is detached and
    // added again. A view that has since moved to another parent stays there.
    for (const NSRef<UIBarButtonItem>& item : m_Items)
        if (UIView* view = item->CustomView(); view != nullptr && view->Superview() == this)
            view->RemoveFromSuperview();
    m_Items = std::move(items);
    for (const NSRef<UIBarButtonItem>& item : m_Items)
        if (UIView* view = item->CustomView())
            AddSubview(view);
}

UIBarButtonItem* UIToolbar::ItemOfKind(int64_t kind) const
{
    for (const NSRef<UIBarButtonItem>& item : m_Items)
        if (item->SystemItemKind() == kind)
            return item.Get();
    return nullptr;
}
