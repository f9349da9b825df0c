// OndrelEngine.GUIElement and GUILayer (the hit test of a camera's GUI elements) and
// GUIStateObjects, the per-control state objects the immediate-mode GUI keeps. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Component.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"

namespace OndrelEngine
{
class GUIElement : public Behaviour
{
    MR_CLASS(GUIElement, Behaviour)
public:
    void ctor() { Base::ctor(); }
};

class GUILayer : public Behaviour
{
    MR_CLASS(GUILayer, Behaviour)
public:
    void ctor() { Base::ctor(); }

    // The element under the screen position, or null.
    mr::Ref<GUIElement> HitTest(Vector3 screenPosition) { return INTERNAL_CALL_HitTest(mr::Ref<GUILayer>(this), screenPosition); }
    static mr::Ref<GUIElement> INTERNAL_CALL_HitTest(mr::Ref<GUILayer> self, Vector3& screenPosition);
};

class GUIStateObjects : public mr::Object
{
    MR_CLASS(GUIStateObjects, mr::Object)
public:
    using StateCache = System::Collections::Generic::Dictionary<int32_t, mr::Ref<mr::Object>>;

private:
    struct Statics
    {
        mr::Ref<StateCache> s_StateCache;
    };
    MR_STATICS(Statics)

public:
    static void cctor() { StaticsStorage().s_StateCache = mr::New<StateCache>(); }

    // The cached object of the control when its runtime type is exactly `t`; otherwise a new
    // instance of `t` (its default constructor) that replaces it.
    static mr::Ref<mr::Object> GetStateObject(mr::Ref<System::Type> t, int32_t controlID);
};
} // namespace OndrelEngine
