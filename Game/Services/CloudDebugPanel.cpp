/*
 * Draws a column of five test buttons and carries out the one pressed. OnGUI takes each caption
 * from ButtonText and hands the index of a pressed button to Press, so that index ties caption and
 * action together. Press reaches the cloud through the accessors held by LevelGroup and SceneEntry
 * and through the controller's current backend, and skips whichever is null.
 */
#include "Game/Services/CloudDebugPanel.h"

#include "Game/App/AppFlowManager.h"
#include "Game/App/AppHelpers.h"
#include "Game/Scenes/LevelGroup.h"
#include "Game/Services/CloudSyncController.h"
#include "Game/Services/DebugTools.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Random.h"
#include "Managed/OndrelEngine/CoreModule/Screen.h"
#include "Managed/OndrelEngine/IMGUIModule/GUI.h"
#include "Managed/OndrelEngine/IMGUIModule/GUILayoutUtility.h"
#include "Platform/ManagedRuntime/Corlib/Random.h"

namespace Brelloq
{
void CloudDebugPanel::Boot()
{
    // The controller comes first, so that it is there when the start-up operations run.
    CloudSyncController::EnsureInstance(false);
    AppHelpers::RunStartup();
}

bool CloudDebugPanel::HasAppManager()
{
    return AppFlowManager::SingletonExists();
}

mr::String CloudDebugPanel::ButtonText(int32_t button)
{
    // The order must match the cases in Press: index 4 is Synchronise here and SyncNow there.
    static constexpr std::u16string_view kTexts[kButtonCount] = {
        u"Log progress", u"Random progress", u"Log last played", u"Random last played", u"Synchronise"};
    return button >= 0 && button < kButtonCount ? mr::String::FromUtf16(kTexts[button].data(), kTexts[button].size()) : u""_ms;
}

void CloudDebugPanel::OnGUI()
{
    const float width = 0.4f * static_cast<float>(OndrelEngine::Screen::get_width());
    // Integer division: a screen height of 1000 gives 166, and five buttons take 830, leaving
    // about a sixth free.
    const float height = static_cast<float>(OndrelEngine::Screen::get_height() / 6);
    for (int32_t button = 0; button < kButtonCount; ++button)
    {
        OndrelEngine::LayoutOptions options = OndrelEngine::LayoutOptions::New(2);
        options[0] = OndrelEngine::GUILayoutUtility::FixedWidthOption(width);
        options[1] = OndrelEngine::GUILayoutUtility::FixedHeightOption(height);
        if (OndrelEngine::GUI::LayoutButton(ButtonText(button), options))
            Press(button);
    }
}

void CloudDebugPanel::Press(int32_t button)
{
    // Both accessors are fetched afresh at each press, so values created after the panel appeared
    // are picked up.
    mr::Ref<ValueAccessor<int32_t>> progress = LevelGroup::S().progressValue;
    mr::Ref<ValueAccessor<mr::String>> lastPlayed = SceneEntry::S().lastPlayedCloud;
    switch (button)
    {
    case 0:
        if (progress)
            OndrelEngine::Debug::Log(mr::String::Format(u"Cloud progress: {0}"_ms, progress->get_Value()));
        break;
    case 1:
    {
        const int32_t value = OndrelEngine::Random::Range(0, 2147483647);
        // The log line is written even when there is no accessor to take the value.
        OndrelEngine::Debug::Log(mr::String::Format(u"Cloud progress set to {0}"_ms, value));
        if (progress)
            progress->set_Value(value);
        break;
    }
    case 2:
        if (lastPlayed)
            DebugTools::LogLong(lastPlayed->get_Value());
        break;
    case 3:
    {
        mr::String text = RandomText(kRandomTextLength);
        OndrelEngine::Debug::Log(mr::String::Concat(u"Cloud last played set to "_ms, text));
        if (lastPlayed)
            lastPlayed->set_Value(text);
        break;
    }
    case 4:
        if (mr::Ref<CloudBackend> backend = CloudSyncController::GetCurrent())
            backend->SyncNow();
        break;
    default:
        break;
    }
}

mr::String CloudDebugPanel::RandomText(int32_t length)
{
    // Turns away a negative length before the cast to size_t, which would make it a huge size for
    // reserve.
    if (length <= 0)
        return u""_ms;
    mr::Ref<System::Random> random = mr::New<System::Random>();
    std::u16string text;
    text.reserve(static_cast<size_t>(length));
    // Next excludes its bound: with 62 characters in the alphabet the index runs from 0 to 61.
    for (int32_t i = 0; i < length; ++i)
        text.push_back(kAlphabet[static_cast<size_t>(random->Next(static_cast<int32_t>(kAlphabet.size())))]);
    return mr::String::FromUtf16(text.data(), text.size());
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::CloudDebugPanel, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CloudDebugPanel");
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Boot, mr::Public);
    MR_STATIC_METHOD(c, HasAppManager, mr::Public);
    MR_METHOD(c, OnGUI, mr::Private);
    MR_STATIC_METHOD(c, Press, mr::Public);
    MR_STATIC_METHOD(c, ButtonText, mr::Public);
    MR_STATIC_METHOD(c, RandomText, mr::Public);
}
