// GameUtil: the game's shared helpers on components, loaded objects and resources. Here the
// generic component look-ups, the type-wide preparation call, the safe destroy, the typed resource
// load, the connectivity check, the screen aspect and the version parse. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Game/Util/ListUtil.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Component.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Resources.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Platform/ManagedRuntime/Corlib/Version.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
// What ForEachObjectOfType calls on each loaded object of a type: its one preparation step.
class IPreparable : public virtual mr::Interface
{
public:
    virtual void Prepare() = 0;
};

class GameUtil : public mr::Object
{
    MR_CLASS(GameUtil, mr::Object)
public:
    template <class T>
    using ComponentList = System::Collections::Generic::List<mr::Ref<T>>;

    // The object's T, added when missing (ObjectUtil's get-or-add), or null when the result is
    // not a T. A missing game object raises NullReferenceException.
    template <class T>
    static mr::Ref<T> GetOrAddComponent(mr::Ref<OndrelEngine::GameObject> gameObject)
    {
        return mr::As<T>(mr::Ref<mr::Object>(ObjectUtil::GetOrAddComponent(gameObject, mr::TypeOf<T>())));
    }

    // The T components of the root (when includeSelf) and then of each transform that
    // ObjectUtil::GetChildren(root, recursive, includeInactive) yields, in that order.
    template <class T>
    static mr::Ref<ComponentList<T>> GetComponentsInHierarchy(mr::Ref<OndrelEngine::Transform> root, bool recursive, bool includeInactive,
        bool includeSelf)
    {
        mr::Ref<ComponentList<T>> found = mr::New<ComponentList<T>>();
        if (includeSelf)
            found->AddRange(root->template GetComponents<T>());
        for (mr::Ref<OndrelEngine::Transform> child : mr::Foreach(ObjectUtil::GetChildren(root, recursive, includeInactive)))
            found->AddRange(child->template GetComponents<T>());
        return found;
    }
    // The first of GetComponentsInHierarchy, or null.
    template <class T>
    static mr::Ref<T> GetComponentInHierarchy(mr::Ref<OndrelEngine::Transform> root, bool recursive, bool includeInactive, bool includeSelf)
    {
        return ListUtil::FirstOrDefault(GetComponentsInHierarchy<T>(root, recursive, includeInactive, includeSelf));
    }
    // The T components of the component's direct children that are active in the hierarchy, in
    // child order. A missing component raises NullReferenceException.
    template <class T>
    static mr::Ref<ComponentList<T>> GetComponentsInActiveChildren(mr::Ref<OndrelEngine::Component> component)
    {
        mr::Ref<ComponentList<T>> found = mr::New<ComponentList<T>>();
        mr::Ref<OndrelEngine::Transform> transform = component->get_transform();
        const int32_t count = transform->get_childCount();
        for (int32_t i = 0; i < count; ++i)
        {
            mr::Ref<OndrelEngine::Transform> child = transform->GetChild(i);
            if (child->get_gameObject()->get_activeInHierarchy())
                found->AddRange(child->template GetComponents<T>());
        }
        return found;
    }

    // Prepare on every loaded T, in the order of the engine's object search.
    template <class T>
        requires std::is_base_of_v<IPreparable, T>
    static void ForEachObjectOfType()
    {
        ListUtil::ForEach(OndrelEngine::Object::FindObjectsOfType<T>(),
            mr::Ref<System::Action<mr::Ref<T>>>(mr::New<System::Action<mr::Ref<T>>>(mr::FromLambda([](mr::Ref<T> item) { item->Prepare(); }))));
    }

    // The engine's deferred destroy while the application plays, immediate destruction otherwise.
    static void DestroySafe(mr::Ref<OndrelEngine::Object> target);

    // The resource of type T at path (Resources.Load), or null.
    template <class T>
    static mr::Ref<T> LoadResource(mr::String path)
    {
        return OndrelEngine::Resources::Load<T>(path);
    }

    // Reports to callback whether the address answers. Without GameConfig.checkUrlsOnline the
    // check is simulated: after one second (a scene-runner task) it reports true in about nine
    // cases of ten. A missing callback does nothing.
    static void CheckUrl(mr::String url, mr::Ref<System::Action<bool>> callback, bool persistent, float timeout);

    // Screen height over width (a portrait screen gives more than 1).
    static float GetScreenAspect();
    // Clears version; false for an empty or missing text, else the dotted version number
    // (major.minor[.build[.revision]]) in version. Never raises.
    static bool TryParseVersion(mr::String text, mr::Ref<System::Version>& version);
};
} // namespace Brelloq
