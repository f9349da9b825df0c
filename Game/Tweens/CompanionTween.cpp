/*
 * Holds the parts of the companion tween that do not depend on its value type: the error for a
 * repeated initialisation and the search for the companion. The template's Initialise calls both.
 */
#include "Game/Tweens/CompanionTween.h"

#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq::CompanionTweenDetail
{
void LogSecondInitialisation(mr::Ref<GameBehaviourBase> tween)
{
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"CompanionTween: initialised a second time: "_ms,
                                      ObjectUtil::GetObjectPath(tween->get_transform()))),
        mr::Ref<OndrelEngine::Object>(tween));
}

mr::Ref<TweenCompanion> BindCompanion(mr::Ref<OndrelEngine::GameObject> gameObject)
{
    mr::Ref<TweenCompanion> found = gameObject->GetComponent<TweenCompanion>();
    // An existing companion wins whether or not the marker is there; the marker counts only when
    // none was found. Binding again therefore finds the component added the first time instead of
    // adding another.
    if (found || !gameObject->GetComponent<TweenCompanionMarker>())
        return found;
    return mr::As<TweenCompanion>(mr::Ref<mr::Object>(gameObject->AddComponent(mr::TypeOf<TweenCompanion>())));
}
} // namespace Brelloq::CompanionTweenDetail

MR_DESCRIBE(Brelloq::TweenCompanion, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TweenCompanion");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnTweenReady, mr::Public).Virtual();
    MR_METHOD(c, OnTweenCompleted, mr::Public).Virtual();
}

// Has no behaviour of its own: BindCompanion only tests for its presence.
MR_DESCRIBE(Brelloq::TweenCompanionMarker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TweenCompanionMarker");
    MR_CTOR(c, ctor);
}
