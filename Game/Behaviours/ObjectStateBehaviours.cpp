/*
 * Implements small scene behaviours that change material queues, draw a pointer gizmo, pass flags
 * to another behaviour and move a tween on in steps. MaterialQueueSetup gathers its renderers in
 * Start and writes to their materials from there and from set_Value. SteppedFloatTween needs
 * Initialise before Advance, because Initialise works out the step size and the starting point.
 */
#include "Game/Behaviours/ObjectStateBehaviours.h"

#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Gizmos.h"

namespace Brelloq
{
void MaterialQueueSetup::ctor()
{
    value = 1;
    propertyName = u"_QueueOffset"_ms;
    renderers = mr::Array<mr::Ref<OndrelEngine::Renderer>>::New(0);
    Base::ctor();
}

void MaterialQueueSetup::Start()
{
    // The false argument leaves inactive children out, and the search is made once, so renderers
    // added later are not covered. A value set before Start meets the empty array from the ctor
    // and is only stored; the Apply call below then writes it.
    renderers = GetComponentsInChildren<OndrelEngine::Renderer>(false);
    Apply(appliedValue);
}

void MaterialQueueSetup::set_Value(int32_t v)
{
    if (v == appliedValue)
        return;
    appliedValue = v;
    value = v;
    Apply(v);
}

void MaterialQueueSetup::Apply(int32_t v)
{
    for (int32_t r = 0; renderers && r < renderers.get_Length(); ++r)
    {
        mr::Ref<OndrelEngine::Renderer> renderer = renderers[r].Get();
        // The array is kept from Start, so a renderer in it may have been destroyed since.
        if (!IsLive(renderer))
            continue;
        // Renderers that share a material write the same two values to it again, which changes
        // nothing further.
        mr::Array<mr::Ref<OndrelEngine::Material>> materials = renderer->get_sharedMaterials();
        for (int32_t m = 0; materials && m < materials.get_Length(); ++m)
        {
            mr::Ref<OndrelEngine::Material> material = materials[m].Get();
            if (!IsLive(material))
                continue;
            if (!material->HasProperty(propertyName))
            {
                OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"MaterialQueueSetup: the material has no property "_ms, propertyName)),
                    mr::Ref<OndrelEngine::Object>(this));
                continue;
            }
            material->SetInt(propertyName, v);
            // A higher value gives a lower queue number: 3 gives 1997, and -2 gives 2002.
            material->set_renderQueue(kBaseQueue - v);
        }
    }
}

void GizmoPointer::OnDrawGizmos()
{
    const OndrelEngine::Vector3 at = get_transform()->get_position();
    OndrelEngine::Gizmos::set_color(OndrelEngine::Color(1.0f, 0.0f, 0.0f, 1.0f));
    OndrelEngine::Gizmos::DrawSphere(at, radius);
    // The forward axis has length one, so the line ends length units from the centre, 0.2 by
    // default.
    OndrelEngine::Gizmos::DrawLine(at, at + get_transform()->get_forward() * length);
}

void ComponentEnabler::SetDisabled(bool flag)
{
    if (!IsLive(target))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"ComponentEnabler: no behaviour to enable"_ms), mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    // The flag is inverted: true switches the target off.
    target->set_enabled(!flag);
}

void ReferenceSlot::Forward(bool flag)
{
    if (IsLive(target))
        target->set_State(flag);
}

void SteppedFloatTween::Initialise()
{
    Base::Initialise();
    // The cast keeps this a float division: the default of 2 steps gives 0.5, where an integer
    // division would give 0.
    stepSize = 1.0f / static_cast<float>(steps);
    current = target ? target->get_Value() : 0.0f;
}

void SteppedFloatTween::Advance()
{
    // The animation starts from the value the target has now, even in the middle of an earlier
    // step, while its end comes from current, which grows by exact steps. With 4 steps from 0, the
    // ends are 0.25, 0.5 and so on. Without a target, from keeps its last value.
    from = target ? target->get_Value() : from;
    current += stepSize;
    to = current;
    // The tween's curve runner plays the step (Toggle is only the step activation's gate here).
    if (Toggle())
        Play();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::MaterialQueueSetup, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MaterialQueueSetup");
    MR_FIELD(c, value, mr::Public);
    MR_FIELD(c, propertyName, mr::Public);
    MR_FIELD(c, appliedValue, mr::Public);
    MR_FIELD(c, renderers, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_PROPERTY(c, Value);
    MR_METHOD(c, Apply, mr::Public);
}

MR_DESCRIBE(Brelloq::GizmoPointer, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GizmoPointer");
    MR_FIELD(c, radius, mr::Public);
    MR_FIELD(c, length, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnDrawGizmos, mr::Private);
}

MR_DESCRIBE(Brelloq::ActiveOnAwake, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ActiveOnAwake");
    MR_FIELD(c, active, mr::Public);
    MR_FIELD(c, spare, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, SetActive, mr::Public);
}

MR_DESCRIBE(Brelloq::ComponentEnabler, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ComponentEnabler");
    MR_FIELD(c, target, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, SetDisabled, mr::Public);
}

MR_DESCRIBE(Brelloq::ReferenceSlot, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ReferenceSlot");
    MR_FIELD(c, target, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Forward, mr::Public);
}

MR_DESCRIBE(Brelloq::SteppedFloatTween, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SteppedFloatTween");
    MR_FIELD(c, steps, mr::Public);
    MR_FIELD(c, stepSize, mr::Private);
    MR_FIELD(c, current, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Initialise, mr::Public).Virtual();
    MR_METHOD(c, Advance, mr::Public);
}
