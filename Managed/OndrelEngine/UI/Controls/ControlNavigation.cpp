// The navigation record's default, its equality and its description.
#include "Managed/OndrelEngine/UI/Controls/ControlNavigation.h"

#include "Managed/OndrelEngine/UI/Controls/InteractiveControl.h"

namespace OndrelEngine::UI
{
// Gives a control's navigation record its default value and its equality, and describes the enum
// and the record to the runtime's reflection. The boxed Equals checks the type, unboxes and hands
// over to the typed Equals, so both follow one rule. Nothing here changes a record or keeps shared
// state.
ControlNavigation ControlNavigation::get_DefaultNavigation()
{
    // The braces null the four targets, so only mode is left to set; its value 3 is both axis
    // bits, 1 | 2.
    ControlNavigation n{};
    n.mode = NavigationMode::AutoNavigation;
    return n;
}

bool ControlNavigation::Equals(const ControlNavigation& other) const
{
    // The targets count in every mode: two AutoNavigation records with different selectOnUp are
    // unequal, although only ExplicitNavigation uses the targets.
    return mode == other.mode && Object::op_Equality(selectOnUp, other.selectOnUp) && Object::op_Equality(selectOnDown, other.selectOnDown) &&
           Object::op_Equality(selectOnLeft, other.selectOnLeft) && Object::op_Equality(selectOnRight, other.selectOnRight);
}

bool ControlNavigation::Equals(mr::Ref<mr::Object> other) const
{
    // The type test must come first, because Unbox expects a boxed ControlNavigation.
    if (!mr::Is<ControlNavigation>(other))
        return false;
    return Equals(mr::Unbox<ControlNavigation>(other));
}
} // namespace OndrelEngine::UI

MR_DESCRIBE_ENUM(OndrelEngine::UI::NavigationMode, c)
{
    using M = OndrelEngine::UI::NavigationMode;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "NavigationMode");
    c.Value("NoNavigation", M::NoNavigation).Value("HorizontalNavigation", M::HorizontalNavigation);
    c.Value("VerticalNavigation", M::VerticalNavigation).Value("AutoNavigation", M::AutoNavigation);
    c.Value("ExplicitNavigation", M::ExplicitNavigation);
}

MR_DESCRIBE_VALUE(OndrelEngine::UI::ControlNavigation, c)
{
    using OndrelEngine::UI::ControlNavigation;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ControlNavigation").Serializable();
    MR_FIELD(c, mode, mr::Private);
    MR_FIELD(c, selectOnUp, mr::Private);
    MR_FIELD(c, selectOnDown, mr::Private);
    MR_FIELD(c, selectOnLeft, mr::Private);
    MR_FIELD(c, selectOnRight, mr::Private);
    MR_PROPERTY(c, mode);
    MR_PROPERTY(c, selectOnUp);
    MR_PROPERTY(c, selectOnDown);
    MR_PROPERTY(c, selectOnLeft);
    MR_PROPERTY(c, selectOnRight);
    MR_PROPERTY_GET(c, DefaultNavigation);
    // Equals is overloaded, so the cast picks the boxed form by its exact signature.
    c.Method<static_cast<bool (ControlNavigation::*)(mr::Ref<mr::Object>) const>(&ControlNavigation::Equals)>("Equals", mr::Public);
}
