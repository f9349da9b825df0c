/*
 * Picks one component to fade and gives the tween base a getter and setter over its alpha.
 * CreateAccessor makes the choice once and stores it in an AlphaBinding; Get and Set then test the
 * references in the same order, so reads and writes reach the same component.
 */
#include "Game/Tweens/UiFadeTweener.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
using OndrelEngine::Color;

float UiFadeTweener::AlphaBinding::Get()
{
    if (graphic)
        return graphic->get_color().a;
    if (group)
        return group->get_alpha();
    if (sprite)
        return sprite->get_color().a;
    // Reached when none of the references tests true; Set writes nothing in that case.
    return 0.0f;
}

void UiFadeTweener::AlphaBinding::Set(float alpha)
{
    if (graphic)
    {
        // The colour is a local copy and has to be set back. Reading it afresh at each write keeps
        // colour changes made elsewhere during the fade.
        Color color = graphic->get_color();
        color.a = alpha;
        graphic->set_color(color);
    }
    else if (group)
        group->set_alpha(alpha);
    else if (sprite)
    {
        Color color = sprite->get_color();
        color.a = alpha;
        sprite->set_color(color);
    }
}

mr::Ref<UiFadeTweener::Accessor> UiFadeTweener::CreateAccessor()
{
    mr::Ref<AlphaBinding> binding = mr::New<AlphaBinding>();
    binding->behaviour = mr::Ref<UiFadeTweener>(this);
    // The assignments sit inside a short-circuit condition: the first component found ends the
    // search and the later fields stay null.
    if (!(binding->graphic = GetComponent<OndrelEngine::UI::UiGraphic>()) && !(binding->group = GetComponent<OndrelEngine::CanvasGroup>()) &&
        !(binding->sprite = GetComponent<OndrelEngine::SpriteRenderer>()))
    {
        OndrelEngine::Debug::LogError(
            mr::Ref<mr::Object>(mr::String::Concat(u"UiFadeTweener: nothing to fade (no UI graphic, canvas group or sprite renderer) on "_ms,
                get_gameObject()->get_name())),
            mr::Ref<OndrelEngine::Object>(this));
        return nullptr;
    }
    // Both delegates share one binding, so they cannot end up on different components.
    return mr::New<Accessor>(mr::New<System::Func<float>>(mr::Bind<&AlphaBinding::Get>(binding)),
        mr::New<System::Action<float>>(mr::Bind<&AlphaBinding::Set>(binding)));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::UiFadeTweener::AlphaBinding, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AlphaBinding").Sealed();
    MR_FIELD(c, graphic, mr::Private);
    MR_FIELD(c, group, mr::Private);
    MR_FIELD(c, sprite, mr::Private);
    MR_FIELD(c, behaviour, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Get, mr::Public);
    MR_METHOD(c, Set, mr::Public);
}

MR_DESCRIBE(Brelloq::UiFadeTweener, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "UiFadeTweener").Nested<Brelloq::UiFadeTweener::AlphaBinding>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, CreateAccessor, mr::Protected).Virtual();
    MR_METHOD(c, LogMissingTarget, mr::Protected).Virtual();
}
