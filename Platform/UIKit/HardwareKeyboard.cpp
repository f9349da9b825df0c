#include "Platform/UIKit/HardwareKeyboard.h"

#include <algorithm>
#include <vector>

#include "Platform/UIKit/UIView.h"

namespace
{
// The HID keyboard page's usage of the escape key.
constexpr int64_t kUsageEscape = 41;

struct HeldKey
{
    int64_t usage;
    NSRef<UIView> view; // released where it went down, even if the first responder changed since
};

std::vector<HeldKey>& Held()
{
    static std::vector<HeldKey> held;
    return held;
}
} // namespace

int64_t HardwareKeyboard::UsageOfKeyName(const std::string& name)
{
    return name == "escape" ? kUsageEscape : 0;
}

UIView* HardwareKeyboard::KeyEventTarget()
{
    if (UIView* responder = UIView::CurrentFirstResponder())
        return responder;
    UIWindow* window = UIWindow::KeyWindow();
    if (window == nullptr)
        return nullptr;
    if (UIViewController* controller = window->RootViewController())
        if (UIView* view = controller->View())
            return view;
    return window->Subviews().empty() ? static_cast<UIView*>(window) : window->Subviews().back().Get();
}

bool HardwareKeyboard::Press(int64_t usage)
{
    if (usage == 0)
        return false;
    std::vector<HeldKey>& held = Held();
    if (std::any_of(held.begin(), held.end(), [usage](const HeldKey& key) { return key.usage == usage; }))
        return false;
    UIView* target = KeyEventTarget();
    if (target == nullptr)
        return false;
    held.push_back(HeldKey{usage, NSRef<UIView>(target)});
    target->PressesBegan({UIPress{usage}});
    return true;
}

void HardwareKeyboard::AfterTick()
{
    // Presses arrive between ticks, so every key held now went down before this tick.
    std::vector<HeldKey> release;
    release.swap(Held());
    for (HeldKey& key : release)
        key.view->PressesEnded({UIPress{key.usage}});
}

void HardwareKeyboard::Reset()
{
    Held().clear();
}
