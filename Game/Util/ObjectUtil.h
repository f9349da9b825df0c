// ObjectUtil: the game's helpers on game objects and transforms. Here the members the shared
// helpers need: get-or-add of a component by type, the lazy walk over a transform's children,
// the clone placed beside a model and the copy of a transform's pose. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Enumerables.h"

namespace Brelloq
{
class ObjectUtil : public mr::Object
{
    MR_CLASS(ObjectUtil, mr::Object)
public:
    using TransformSequence = System::Collections::Generic::IEnumerable<mr::Ref<OndrelEngine::Transform>>;

    // The object's component of the type, or a newly added one when it has none.
    static mr::Ref<OndrelEngine::Component> GetOrAddComponent(mr::Ref<OndrelEngine::GameObject> gameObject, mr::Ref<System::Type> type);

    // The root's children, lazily and depth-first in pre-order: each direct child in sibling
    // order and, when recursive, its own children right after it. A child whose own active flag
    // is off is skipped with everything below it, unless includeInactive is set.
    static mr::Ref<TransformSequence> GetChildren(mr::Ref<OndrelEngine::Transform> root, bool recursive, bool includeInactive);

    // A clone of the model under parent (or, without one, under the model's parent) with the
    // keep-world flag, then given the model's world position, world rotation and local scale.
    static mr::Ref<OndrelEngine::GameObject> InstantiateLike(mr::Ref<OndrelEngine::GameObject> model, bool keepWorld,
        mr::Ref<OndrelEngine::Transform> parent);
    // The target's world position, world rotation and local scale become the source's.
    static void CopyTransform(mr::Ref<OndrelEngine::Transform> target, mr::Ref<OndrelEngine::Transform> source);
};
} // namespace Brelloq
