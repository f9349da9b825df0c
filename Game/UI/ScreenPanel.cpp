#include "Game/UI/ScreenPanel.h"

namespace Brelloq::ScreenPanelDetail
{
void LogNoPanel(mr::Ref<OndrelEngine::Object> controller)
{
    OndrelEngine::Debug::LogError(u"Screen controller without a screen on its object; it cannot be opened or closed"_ms, controller);
}

void WarnEmptySlot(mr::Ref<OndrelEngine::Object> controller, const char16_t* list, int32_t index)
{
    OndrelEngine::Debug::LogWarning(
        mr::String::Format(u"Screen controller list {0} has an empty slot at {1}; it is skipped"_ms, mr::String::FromUtf16(list, std::char_traits<char16_t>::length(list)), index),
        controller);
}
} // namespace Brelloq::ScreenPanelDetail
