// UiFadeTweener: fades what its game object shows: a float tween whose accessor reads and writes
// the opacity of the first visual component found on the object, in this order: a UI graphic
// (text and images are graphics), a canvas group, a sprite renderer. Writing changes only the
// alpha (the other colour channels stay as they are). An object with none of them logs one error
// naming it, and the tween has nothing to animate. Main thread.
#pragma once

#include "Game/Tweens/FloatTweenBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Renderer.h"
#include "Managed/OndrelEngine/UI/Graphics/UiGraphic.h"
#include "Managed/OndrelEngine/UIModule/CanvasGroup.h"

namespace Brelloq
{
class UiFadeTweener : public FloatTweenBehaviour
{
    MR_CLASS(UiFadeTweener, FloatTweenBehaviour)
public:
    // The getter and setter pair's state: the one component found (the others stay empty) and the
    // behaviour.
    class AlphaBinding : public mr::Object
    {
        MR_CLASS(AlphaBinding, mr::Object)
    public:
        mr::Ref<OndrelEngine::UI::UiGraphic> graphic;
        mr::Ref<OndrelEngine::CanvasGroup> group;
        mr::Ref<OndrelEngine::SpriteRenderer> sprite;
        mr::Ref<UiFadeTweener> behaviour;
        void ctor() { Base::ctor(); }
        float Get();
        void Set(float alpha);
    };

    void ctor() { Base::ctor(); }
    mr::Ref<Accessor> CreateAccessor() override;
    // CreateAccessor has named the object already.
    void LogMissingTarget() override {}
};
} // namespace Brelloq
