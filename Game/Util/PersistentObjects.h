// PersistentObjects: the game objects the game keeps across scene loads, and the test whether an
// object belongs to one of them (behaviours use it to choose the task runner that survives scene
// changes). The list only grows; destroyed entries simply stop matching. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Component.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
class PersistentObjects : public mr::Object
{
    MR_CLASS(PersistentObjects, mr::Object)
public:
    using ObjectList = System::Collections::Generic::List<mr::Ref<OndrelEngine::GameObject>>;
    struct Statics
    {
        mr::Ref<ObjectList> kept;
        // The list test of one ancestor, made on first use.
        mr::Ref<System::Func<mr::Ref<OndrelEngine::Transform>, bool>> listHolds;
    };
    MR_STATICS(Statics)
public:
    static void cctor() { StaticsStorage().kept = mr::New<ObjectList>(); }
    // Marks the object to survive scene loads (DontDestroyOnLoad) and appends it to the list.
    static void Keep(mr::Ref<OndrelEngine::GameObject> gameObject);
    // The list holds the live object, or one of its proper ancestors passes the same test; false
    // for a missing or destroyed object.
    static bool IsKept(mr::Ref<OndrelEngine::GameObject> gameObject);
    static bool IsKept(mr::Ref<OndrelEngine::Component> component);
    // The list holds this live object itself.
    static bool Holds(mr::Ref<OndrelEngine::GameObject> gameObject);
    static bool HoldsTransform(mr::Ref<OndrelEngine::Transform> transform) { return Holds(transform->get_gameObject()); }
};
} // namespace Brelloq
