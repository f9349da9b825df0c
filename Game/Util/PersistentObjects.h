// PersistentObjects: the game objects the game keeps across scene loads. The list only grows;
// destroyed entries simply stop matching. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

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
    };
    MR_STATICS(Statics)
public:
    static void cctor() { StaticsStorage().kept = mr::New<ObjectList>(); }
    // Marks the object to survive scene loads (DontDestroyOnLoad) and appends it to the list.
    static void Keep(mr::Ref<OndrelEngine::GameObject> gameObject);
};
} // namespace Brelloq
