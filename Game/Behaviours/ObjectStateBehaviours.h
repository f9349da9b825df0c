// Small rendering and object-state behaviours: a material queue setter over the renderers of an
// object and its active children, an object that sets itself active or not on waking, an enabler
// of another behaviour, a forwarder of a flag to a step, and a float tween that advances a value
// by one of its steps each time. Main thread.
#pragma once

#include "Game/Tweens/FloatTweenBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Renderer.h"

namespace Brelloq
{
// Writes an integer material property and the matching render queue (2000 - value) into the
// shared materials of the object's renderers: every object that shares them is affected.
class MaterialQueueSetup : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(MaterialQueueSetup, OndrelEngine::MonoBehaviour)
public:
    static constexpr int32_t kBaseQueue = 2000;

    int32_t value;
    mr::String propertyName;
    int32_t appliedValue;
    mr::Array<mr::Ref<OndrelEngine::Renderer>> renderers;

    void ctor();
    void Start();
    int32_t get_Value() { return appliedValue; }
    // A different value is stored and applied; the same value does nothing.
    void set_Value(int32_t v);
    // A material without the property gets one error each and is left as it is.
    void Apply(int32_t v);
};

// Draws a red sphere at the object and a line along its forward axis in the editor's gizmo pass.
class GizmoPointer : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(GizmoPointer, OndrelEngine::MonoBehaviour)
public:
    float radius;
    float length;
    void ctor()
    {
        radius = 0.05f;
        length = 0.2f;
        Base::ctor();
    }
    void OnDrawGizmos();
};

class ActiveOnAwake : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(ActiveOnAwake, OndrelEngine::MonoBehaviour)
public:
    bool active;
    // Kept for the stored shape; nothing reads it.
    bool spare;

    void ctor()
    {
        spare = true;
        Base::ctor();
    }
    void Awake() { SetActive(active); }
    void SetActive(bool flag) { get_gameObject()->SetActive(flag); }
};

class ComponentEnabler : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(ComponentEnabler, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<OndrelEngine::Behaviour> target;

    void ctor() { Base::ctor(); }
    void SetDisabled(bool flag);
};

class ReferenceSlot : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(ReferenceSlot, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<GameBehaviourBase> target;

    void ctor() { Base::ctor(); }
    // The target's state handler gets the flag; nothing without a target.
    void Forward(bool flag);
};

// Each Advance animates the value one step of 1 / steps further from where it is.
class SteppedFloatTween : public FloatTweenBehaviour
{
    MR_CLASS(SteppedFloatTween, FloatTweenBehaviour)
public:
    int32_t steps;
    float stepSize;
    float current;

    void ctor()
    {
        steps = 2;
        Base::ctor();
    }
    void Initialise() override;
    void Advance();
};
} // namespace Brelloq
