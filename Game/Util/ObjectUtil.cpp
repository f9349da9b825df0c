/*
 * Walks and edits the scene's transform hierarchy: downward through a lazy generator that nests
 * one enumerator per level, upward by following parent links until there is none. Cloning builds
 * on the transform copy, and the object path builds on the hierarchy path. Nothing is cached here,
 * so results reflect the scene at the moment of the call or, for the lazy walk, of each step.
 */
#include "Game/Util/ObjectUtil.h"

#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
namespace
{
// The root is neither yielded nor tested for being active. The child count is read again on every
// pass, so adding or removing children during the walk shifts what later indices reach.
mr::Generator<mr::Ref<OndrelEngine::Transform>> WalkChildren(mr::Ref<OndrelEngine::Transform> root, bool recursive, bool includeInactive)
{
    for (int32_t index = 0; index < root->get_childCount(); ++index)
    {
        mr::Ref<OndrelEngine::Transform> child = root->GetChild(index);
        // Decided before the yield, so a caller that deactivates the child it just received still
        // gets the objects below it.
        const bool shown = includeInactive || child->get_gameObject()->get_activeSelf();
        if (shown)
            co_yield child;
        if (recursive && shown)
        {
            mr::Ref<System::Collections::Generic::IEnumerator<mr::Ref<OndrelEngine::Transform>>> inner =
                ObjectUtil::GetChildren(child, true, includeInactive)->GetEnumeratorTyped();
            // Disposes the nested walk also when the caller abandons this one halfway, at whatever
            // depth it stopped.
            mr::Finally dispose([inner] { inner->Dispose(); });
            while (inner->MoveNext())
            {
                mr::Ref<OndrelEngine::Transform> below = inner->get_CurrentTyped();
                co_yield below;
            }
        }
    }
}
} // namespace

mr::Ref<OndrelEngine::Component> ObjectUtil::GetOrAddComponent(mr::Ref<OndrelEngine::GameObject> gameObject, mr::Ref<System::Type> type)
{
    mr::Ref<OndrelEngine::Component> found = gameObject->GetComponent(type);
    return found ? found : gameObject->AddComponent(type);
}

mr::Ref<ObjectUtil::TransformSequence> ObjectUtil::GetChildren(mr::Ref<OndrelEngine::Transform> root, bool recursive, bool includeInactive)
{
    return mr::MakeSequence<&WalkChildren>(root, recursive, includeInactive);
}

mr::Ref<OndrelEngine::GameObject> ObjectUtil::InstantiateLike(mr::Ref<OndrelEngine::GameObject> model, bool keepWorld,
    mr::Ref<OndrelEngine::Transform> parent)
{
    mr::Ref<OndrelEngine::GameObject> clone = OndrelEngine::Object::Instantiate(model);
    mr::Ref<OndrelEngine::Transform> modelTransform = model->get_transform();
    // Parent first, pose second: the copy sets world position and rotation, which a later change
    // of parent could disturb. Scale is copied as a local value, so the clone's world size can
    // differ under a differently scaled parent.
    clone->get_transform()->SetParent(parent ? parent : modelTransform->get_parent(), keepWorld);
    CopyTransform(clone->get_transform(), modelTransform);
    return clone;
}

void ObjectUtil::CopyTransform(mr::Ref<OndrelEngine::Transform> target, mr::Ref<OndrelEngine::Transform> source)
{
    target->set_position(source->get_position());
    target->set_rotation(source->get_rotation());
    target->set_localScale(source->get_localScale());
}

mr::String ObjectUtil::GetObjectPath(mr::Ref<OndrelEngine::Transform> transform)
{
    return mr::String::Concat(OndrelEngine::Application::GetActiveSceneName(), u"/"_ms, GetHierarchyPath(transform));
}

mr::String ObjectUtil::GetHierarchyPath(mr::Ref<OndrelEngine::Transform> transform)
{
    if (!transform)
        return mr::String::Empty();
    mr::String path = mr::String::Empty();
    for (mr::Ref<OndrelEngine::Transform> at = transform; at; at = at->get_parent())
    {
        mr::String entry = mr::String::Concat(mr::String::FromUtf8(std::to_string(at->GetSiblingIndex()).c_str()), u":"_ms, at->get_name());
        // The walk goes upward, so each entry is put in front. For "Arm" at index 2 under the root
        // "Body" at index 0, path is first "2:Arm/", then "0:Body/2:Arm/".
        path = mr::String::Concat(entry, u"/"_ms, path);
    }
    return path;
}

mr::Ref<OndrelEngine::Transform> ObjectUtil::FindAncestor(mr::Ref<OndrelEngine::Transform> transform,
    mr::Ref<System::Func<mr::Ref<OndrelEngine::Transform>, bool>> predicate)
{
    // Starts at the parent, so the transform itself is never offered to the predicate.
    for (mr::Ref<OndrelEngine::Transform> at = transform->get_parent(); at; at = at->get_parent())
        if (predicate->Invoke(at))
            return at;
    return nullptr;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ObjectUtil, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ObjectUtil");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, GetOrAddComponent, mr::Public);
    MR_STATIC_METHOD(c, GetChildren, mr::Public);
    MR_STATIC_METHOD(c, InstantiateLike, mr::Public);
    MR_STATIC_METHOD(c, CopyTransform, mr::Public);
    MR_STATIC_METHOD(c, GetObjectPath, mr::Public);
    MR_STATIC_METHOD(c, GetHierarchyPath, mr::Public);
    MR_STATIC_METHOD(c, FindAncestor, mr::Public);
    MR_STATIC_METHOD(c, BoolToInt, mr::Public);
    MR_STATIC_METHOD(c, IntToBool, mr::Public);
}
