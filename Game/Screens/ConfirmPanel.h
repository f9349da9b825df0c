// ConfirmPanel: a panel whose button asks for a confirmation in a two-option message dialog
// (confirm first, then cancel); confirming closes the panel. Main thread.
#pragma once

#include <string_view>

#include "Game/Screens/ForwardScreenPanel.h"

namespace Brelloq
{
class ConfirmPanel : public ForwardScreenPanel<ConfirmPanel>
{
    MR_CLASS(ConfirmPanel, ForwardScreenPanel<ConfirmPanel>)
public:
    static constexpr std::u16string_view kMessageKey = u"confirm.message";
    static constexpr std::u16string_view kConfirmKey = u"confirm.yes";
    static constexpr std::u16string_view kCancelKey = u"confirm.no";

    struct Statics
    {
        mr::Ref<System::Action<>> confirmCallback; // created on first use
    };
    MR_STATICS(Statics)
public:
    void ctor() { Base::ctor(); }

    // The confirmation dialog, not closable by back: confirm (OnConfirmed) and cancel (nothing).
    static void ShowConfirm();
    // The panel's button.
    void OnConfirmClicked() { ShowConfirm(); }
    // The confirm option: the panel's screen closes.
    static void OnConfirmed();
};
} // namespace Brelloq
