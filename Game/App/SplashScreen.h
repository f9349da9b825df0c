// SplashScreen: covers the first frames of the game. It lets a few frames render, runs the
// application's one-time start-up and hands over to the scene flow (the last played level, else
// the first chapter), keeps an alternative splash picture (build variant 4) on screen for a
// minimum time, and then destroys its own game object. Main thread.
#pragma once

#include <string_view>

#include "Game/Singletons/Singleton.h"
#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
class SplashScreen : public Singleton<SplashScreen>
{
    MR_CLASS(SplashScreen, Singleton<SplashScreen>)
public:
    // The resource path of the alternative splash picture.
    static constexpr std::u16string_view kAlternatePicturePath = u"Splash/Alternate";

    // ---- settings (scene data)
    // Updates that pass before the hide routine starts.
    int32_t framesBeforeStart;
    // Frames the hide routine waits after the start-up calls.
    int32_t framesBeforeHide;
    // Least display time of the alternative picture, in real-time seconds.
    float minShowSeconds;
    mr::Ref<OndrelEngine::UI::SpriteGraphic> splashImage;
    mr::Ref<OndrelEngine::GameObject> objectToHide;
    // ---- state
    int32_t updateCount;
    bool alternateShown;

    void ctor()
    {
        framesBeforeStart = 2;
        framesBeforeHide = 2;
        minShowSeconds = 2.0f;
        Base::ctor();
    }

    // Variant 4: the alternative picture, when the resources have it; then the service state.
    void Start();
    // Starts the hide routine at update framesBeforeStart (counted from 0) and disables itself.
    void Update();

private:
    static mr::Enumerator HideRoutine(mr::Ref<SplashScreen> splash);
};
} // namespace Brelloq
