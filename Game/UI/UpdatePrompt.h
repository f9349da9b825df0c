// UpdatePrompt: tells the player once per run that a newer version of the app is available. On
// every scene-ready event (until it has been shown) it compares the app's version text with the
// latest version held in the current progress record and, when the latter is greater, shows a
// two-option dialog (later, or the store page) once the game is online. Used only through its
// class operations; the start-up registers it. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
class UpdatePrompt : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(UpdatePrompt, OndrelEngine::MonoBehaviour)
public:
    static constexpr std::u16string_view kMessageKey = u"update.message";
    static constexpr std::u16string_view kLaterKey = u"update.later";
    static constexpr std::u16string_view kUpdateKey = u"update.open";
    static constexpr float kShowDelay = 0.5f;

    struct Statics
    {
        bool shown;
        mr::Ref<System::Action<>> sceneReadyHandler;
        mr::Ref<System::Action<>> showCallback;
    };
    MR_STATICS(Statics)
public:
    void ctor() { Base::ctor(); }

    // Adds the check to the scene's flow manager's scene-ready event.
    static void Register();
    static void CheckForUpdate();
    static void Show();
};
} // namespace Brelloq
