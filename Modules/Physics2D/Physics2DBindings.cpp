#include "Modules/Physics2D/Physics2DBindings.h"

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace Physics2DBindings
{
bool Physics2D_get_queriesHitTriggers()
{
    return GetPhysics2DSettingsValues().queriesHitTriggers;
}

Rigidbody2D* AttachedRigidbodyOf(const Collider2D& collider)
{
    if (Rigidbody2D* body = collider.GetAttachedRigidbody(false))
        return body;
    const GameObject* gameObject = collider.GetGameObject();
    return gameObject != nullptr ? static_cast<Rigidbody2D*>(gameObject->GetComponentInParent(ClassType::Rigidbody2D)) : nullptr;
}

ScriptingObjectPtr Collider2D_get_attachedRigidbody(ScriptingObjectPtr self)
{
    Rigidbody2D* body = AttachedRigidbodyOf(Scripting::NativeOrRaise<Collider2D>(self));
    return body != nullptr ? Scripting::WrapperOrNull(body) : nullptr;
}
} // namespace Physics2DBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Physics2D_get_queriesHitTriggers, "OndrelEngine.Physics2D::get_queriesHitTriggers",
    &Physics2DBindings::Physics2D_get_queriesHitTriggers);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Collider2D_get_attachedRigidbody, "OndrelEngine.Collider2D::get_attachedRigidbody",
    &Physics2DBindings::Collider2D_get_attachedRigidbody);
