// TextInputPanel: the screen on which the player types or pastes one line (an address) and submits
// it. A text is checked against the submission service's pattern, a text submitted before is
// refused, the form is locked and the busy indicator shown while the submission runs, and the
// outcome goes to the status line in localised words: a failure unlocks the form and shows the
// service's error, a success thanks the player and closes the panel. Pasted text of any length
// leaves a bounded status line. Main thread.
#pragma once

#include <string_view>

#include "Game/UI/ScreenPanel.h"
#include "Game/UI/SubmissionService.h"
#include "Managed/OndrelEngine/UI/Controls/TextEntry/TextEntryField.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Managed/OndrelEngine/UIModule/CanvasGroup.h"

namespace Brelloq
{
class TextInputPanel : public ScreenPanel<TextInputPanel>
{
    MR_CLASS(TextInputPanel, ScreenPanel<TextInputPanel>)
public:
    static constexpr std::u16string_view kSubmittedKey = u"input.lastSubmitted";
    static constexpr std::u16string_view kAlreadySubmittedText = u"input.alreadySubmitted";
    static constexpr std::u16string_view kInvalidText = u"input.invalid";
    static constexpr std::u16string_view kEmptyText = u"input.empty";
    static constexpr std::u16string_view kRejectedText = u"input.rejected";
    static constexpr std::u16string_view kThanksText = u"input.thanks";
    static constexpr std::u16string_view kAlreadySubmittedTail = u".";
    static constexpr std::u16string_view kRejectedSeparator = u": ";
    static constexpr std::u16string_view kSubmitLog = u"TextInputPanel: submitting ";
    // A rejected paste shows at most this many characters of it.
    static constexpr int32_t kRejectedShown = 20;

    mr::Ref<OndrelEngine::GameObject> busyPanel;
    mr::Ref<OndrelEngine::UI::TextGraphic> statusText;
    mr::Ref<OndrelEngine::UI::TextEntryField> inputField;
    mr::Ref<OndrelEngine::CanvasGroup> formGroup;
    mr::Ref<SubmissionService> submission; // a SubmissionService when none is set

    void ctor() { Base::ctor(); }
    // The base's set-up; the field's submit event submits its text.
    void Awake();
    // The base's show or hide; shown: status and input cleared, the field focused a moment later.
    void SetShown(bool shown) override;
    void Show(bool visible) { SetShown(visible); }
    void ClearStatus() { SetStatus(mr::String::Empty()); }
    void ClearInput();
    void SetStatus(mr::String text);
    void FocusInput();
    // The clipboard's text goes to OnPasted (an empty clipboard is an empty paste).
    void PasteFromClipboard();
    void OnPasted(mr::String text);
    void Submit(mr::String text);
    void OnSubmitted(mr::String error);
    // A one-button dialog with the localised thanks (its {0}: the device identifier).
    static void ShowThanks();
    mr::Ref<SubmissionService> Service();
    // The text submitted last with success ("" before the first).
    static mr::String LastSubmitted();
};
} // namespace Brelloq
