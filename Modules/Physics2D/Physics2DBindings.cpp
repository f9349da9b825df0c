// The natives of the 2D physics module's internal calls: the queries' trigger setting and the
// rigid body a 2D collider belongs to. Main thread.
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

// The body of the collider's first shape when it belongs to a Rigidbody2D; else the first
// Rigidbody2D on the collider's game object or above it.
ScriptingObjectPtr Collider2D_get_attachedRigidbody(ScriptingObjectPtr self)
{
    Collider2D& collider = Scripting::NativeOrRaise<Collider2D>(self);
    Rigidbody2D* body = collider.GetAttachedRigidbody(false);
    if (body == nullptr && collider.GetGameObject() != nullptr)
        body = static_cast<Rigidbody2D*>(collider.GetGameObject()->GetComponentInParent(ClassType::Rigidbody2D));
    return body != nullptr ? Scripting::WrapperOrNull(body) : nullptr;
}
} // namespace Physics2DBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Physics2D_get_queriesHitTriggers, "OndrelEngine.Physics2D::get_queriesHitTriggers",
    &Physics2DBindings::Physics2D_get_queriesHitTriggers);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Collider2D_get_attachedRigidbody, "OndrelEngine.Collider2D::get_attachedRigidbody",
    &Physics2DBindings::Collider2D_get_attachedRigidbody);
