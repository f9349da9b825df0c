// ObjectUtil: the game's helpers on game objects and transforms. Here the members the shared
// helpers need: get-or-add of a component by type, the lazy walk over a transform's children,
// the clone placed beside a model, the copy of a transform's pose, the path that names an object in
// log lines, the ancestor search and the int form of booleans. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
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

    // The active scene's name, "/" and the hierarchy path: what log lines name an object by.
    static mr::String GetObjectPath(mr::Ref<OndrelEngine::Transform> transform);
    // One "<sibling index>:<name>/" entry per object from the outermost ancestor down to the
    // transform; empty for a missing transform.
    static mr::String GetHierarchyPath(mr::Ref<OndrelEngine::Transform> transform);
    // The nearest proper ancestor the predicate accepts; null when the walk reaches the root.
    static mr::Ref<OndrelEngine::Transform> FindAncestor(mr::Ref<OndrelEngine::Transform> transform,
        mr::Ref<System::Func<mr::Ref<OndrelEngine::Transform>, bool>> predicate);
    // true 1, false 0; only 1 reads as true.
    static int32_t BoolToInt(bool value) { return value ? 1 : 0; }
    static bool IntToBool(int32_t value) { return value == 1; }
};
} // namespace Brelloq
