/*
 * Holds four behaviours that do not call one another: an event relay, a coroutine host that
 * outlives scene loads, a bulk activator and a colour palette. The relay looks up its source in
 * Awake, so moving the object to another parent later does not change the step it listens to. The
 * palette getters are static and go through one shared reference, held by the palette that last
 * woke or was enabled.
 */
#include "Game/Behaviours/ParentStepRelay.h"

#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq
{
void ParentStepRelay::Awake()
{
    mr::Ref<OndrelEngine::Transform> parent = get_transform()->get_parent();
    // An object at the top of the hierarchy has no parent; its step stays null and it takes the
    // same error path as one whose parent has no step.
    parentStep = parent ? parent->GetComponent<GameBehaviourBase>() : nullptr;
    if (!IsLive(parentStep))
    {
        OndrelEngine::Debug::LogError(mr::String::Concat(u"ParentStepRelay: no step on the parent of "_ms, get_gameObject()->get_name()),
            mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    mr::Ref<ParentStepRelay> self(this);
    // The handler can still be called after the relay has been destroyed, because the step holds
    // it; the IsLive test makes such a call do nothing.
    parentStep->add_Changed(mr::New<System::Action<>>(mr::FromLambda([self] {
        if (IsLive(self))
            self->Raise();
    })));
}

bool ParentStepRelay::IsParentRunning()
{
    // Also false when no step was found or the step has been destroyed since.
    return IsLive(parentStep) && parentStep->get_IsRunning();
}

void CoroutineHost::Awake()
{
    // Keeps the whole game object, so that a scene change does not cut off coroutines started
    // through Run.
    OndrelEngine::Object::DontDestroyOnLoad(mr::Ref<OndrelEngine::Object>(get_gameObject()));
}

void ActivateObjects::ctor()
{
    Base::ctor();
    objects = mr::New<System::Collections::Generic::List<mr::Ref<OndrelEngine::GameObject>>>();
}

void ActivateObjects::Run()
{
    if (!objects)
        return;
    for (mr::Ref<OndrelEngine::GameObject> object : mr::Foreach(objects))
        if (IsLive(object))
            object->SetActive(true);
}

namespace
{
// One helper serves the four getters: the pointer to member picks the colour, so get_Color2 passes
// &ColorPalette::color2. The result is white while no palette is current or after the current one
// has been destroyed.
OndrelEngine::Color CurrentColour(OndrelEngine::Color ColorPalette::*field)
{
    mr::Ref<ColorPalette> palette = ColorPalette::S().current;
    return IsLive(palette) ? (*palette.get()).*field : OndrelEngine::Color::get_white();
}
} // namespace

OndrelEngine::Color ColorPalette::get_Color1() { return CurrentColour(&ColorPalette::color1); }
OndrelEngine::Color ColorPalette::get_Color2() { return CurrentColour(&ColorPalette::color2); }
OndrelEngine::Color ColorPalette::get_Color3() { return CurrentColour(&ColorPalette::color3); }
OndrelEngine::Color ColorPalette::get_Color4() { return CurrentColour(&ColorPalette::color4); }
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ParentStepRelay, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ParentStepRelay");
    MR_FIELD(c, triggered, mr::Private);
    MR_FIELD(c, parentStep, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, add_Triggered, mr::Public);
    MR_METHOD(c, remove_Triggered, mr::Public);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, IsParentRunning, mr::Public);
    MR_METHOD(c, Raise, mr::Public);
}

MR_DESCRIBE(Brelloq::CoroutineHost, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CoroutineHost");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, Run, mr::Public);
}

MR_DESCRIBE(Brelloq::ActivateObjects, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ActivateObjects");
    MR_FIELD(c, objects, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Run, mr::Public);
}

MR_DESCRIBE(Brelloq::ColorPalette, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ColorPalette");
    MR_FIELD(c, color1, mr::Public);
    MR_FIELD(c, color2, mr::Public);
    MR_FIELD(c, color3, mr::Public);
    MR_FIELD(c, color4, mr::Public);
    MR_STATIC_FIELD(c, current, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, OnEnable, mr::Private);
    MR_METHOD(c, MakeCurrent, mr::Public);
    MR_PROPERTY_GET(c, Color1);
    MR_PROPERTY_GET(c, Color2);
    MR_PROPERTY_GET(c, Color3);
    MR_PROPERTY_GET(c, Color4);
}
