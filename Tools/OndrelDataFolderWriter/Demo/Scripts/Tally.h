// The demo's falling marble: counts the collisions it starts and the triggers it enters and
// leaves, reports the first collision as its argument shows it (the other object, the points, the
// first point's normal, which faces the marble), and at its end the counts and the height it came
// to rest at. Main thread.
#pragma once

#include "Managed/OndrelEngine/PhysicsModule/Collider.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Tally : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Tally, OndrelEngine::MonoBehaviour)
public:
    int32_t m_CollisionEnters;
    int32_t m_TriggerEnters;
    int32_t m_TriggerExits;

    void ctor() { Base::ctor(); }
    void OnCollisionEnter(mr::Ref<OndrelEngine::Collision> collision);
    void OnTriggerEnter(mr::Ref<OndrelEngine::Collider> other);
    void OnTriggerExit(mr::Ref<OndrelEngine::Collider> other);
    void OnDestroy();
};
} // namespace Brelloq::Demo
