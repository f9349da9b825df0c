/*
 * Moves the start-up work out of the first frames so that the splash picture can be drawn first.
 * Start chooses the picture, Update counts frames, and HideRoutine does the work and removes the
 * object. The alternateShown flag, set in Start, is what later makes HideRoutine keep the minimum
 * display time.
 */
#include "Game/App/SplashScreen.h"

#include "Game/App/AppHelpers.h"
#include "Game/Config/GameConfig.h"
#include "Game/Scenes/SceneEntry.h"
#include "Game/Services/ServiceState.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Resources.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"

namespace Brelloq
{
void SplashScreen::Start()
{
    if (GameConfig::IsVariant4())
    {
        mr::Ref<OndrelEngine::Sprite> picture = OndrelEngine::Resources::Load<OndrelEngine::Sprite>(TextOf(kAlternatePicturePath));
        if (GameUtil::CheckAssigned(mr::Ref<mr::Object>(picture)))
        {
            if (IsLive(splashImage))
                splashImage->set_sprite(picture);
            if (IsLive(objectToHide))
                objectToHide->SetActive(false);
            alternateShown = true;
        }
    }
    ServiceState::EnsureInstance(false);
}

void SplashScreen::Update()
{
    // The count is compared before it is raised: with the default of 2, updates 0 and 1 pass and
    // the third call starts the routine. Since the count then moves past the limit, enabling the
    // component again does not start a second routine.
    if (updateCount == framesBeforeStart)
    {
        StartCoroutine(HideRoutine(mr::Ref<SplashScreen>(this)));
        set_enabled(false);
    }
    ++updateCount;
}

mr::Enumerator SplashScreen::HideRoutine(mr::Ref<SplashScreen> splash)
{
    // Taken before the start-up, so the time that work needs counts towards the minimum. With a
    // minimum of 2 seconds and 1.4 already gone, 0.6 remain; after 2.5 seconds the result is
    // negative and there is no wait.
    const float start = OndrelEngine::Time::get_realtimeSinceStartup();
    AppHelpers::RunStartup();
    SceneEntry::ContinueOrStart();
    for (int32_t frame = 0; frame < splash->framesBeforeHide; ++frame)
        co_yield nullptr;
    const float now = OndrelEngine::Time::get_realtimeSinceStartup();
    if (splash->alternateShown)
    {
        // The minimum is real time; the wait itself runs on the scaled clock.
        const float remaining = splash->minShowSeconds - (now - start);
        if (remaining > 0.0f)
        {
            mr::Ref<OndrelEngine::WaitForSeconds> wait = mr::New<OndrelEngine::WaitForSeconds>(remaining);
            co_yield wait;
        }
    }
    OndrelEngine::Object::Destroy(mr::Ref<OndrelEngine::Object>(splash->get_gameObject()));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::SplashScreen, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SplashScreen");
    MR_FIELD(c, framesBeforeStart, mr::Public);
    MR_FIELD(c, framesBeforeHide, mr::Public);
    MR_FIELD(c, minShowSeconds, mr::Public);
    MR_FIELD(c, splashImage, mr::Public);
    MR_FIELD(c, objectToHide, mr::Public);
    MR_FIELD(c, updateCount, mr::Private);
    MR_FIELD(c, alternateShown, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
}
