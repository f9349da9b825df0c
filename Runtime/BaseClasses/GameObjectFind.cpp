/*
 * Resolves a name or path through the transform hierarchy and returns the game object that owns
 * the match.
 */
#include "Runtime/BaseClasses/GameObjectFind.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

GameObject* FindGameObjectByName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    Transform* found = Transform::FindByPath(name);
    return found != nullptr ? found->GetGameObject() : nullptr;
}
