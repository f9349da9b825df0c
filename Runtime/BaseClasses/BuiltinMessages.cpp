/*
 * Defines the built-in messages as global identifiers, each joining a method name to its delivery
 * options and, where the message carries a value, to the type of that value. Identifiers without a
 * type argument are declared without a parameter.
 */
#include "Runtime/BaseClasses/BuiltinMessages.h"

#include "Runtime/BaseClasses/ClassRegistration.h"

// Option sets of the messages below, named for this file only (batched builds share a scope).
#define ONDREL_BUILTIN_SCRIPTS MessageIdentifier::kSendToScripts
#define ONDREL_BUILTIN_SCRIPTS_MASK (MessageIdentifier::kSendToScripts | MessageIdentifier::kUseNotificationMask)
#define ONDREL_BUILTIN_ENABLED_SCRIPTS_MASK \
    (MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled | MessageIdentifier::kUseNotificationMask)

// The two animator move messages are separate identifiers: this one goes to enabled scripts and
// has no parameter, while the builtin one sets no option flags and carries RootMotionData.
MessageIdentifier kAnimatorMove("OnAnimatorMove", ONDREL_BUILTIN_ENABLED_SCRIPTS_MASK);
MessageIdentifier kAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", MessageIdentifier::kNoOptions, &MessageParameterType::RootMotionData);
MessageIdentifier kAnimatorIK("OnAnimatorIK", ONDREL_BUILTIN_ENABLED_SCRIPTS_MASK, &MessageParameterType::Int);
MessageIdentifier kParticleCollisionEvent("OnParticleCollision", ONDREL_BUILTIN_SCRIPTS, &ClassType::GameObject);
MessageIdentifier kParticleTriggerEvent("OnParticleTrigger", ONDREL_BUILTIN_SCRIPTS);
MessageIdentifier kParticleSystemStopped("OnParticleSystemStopped", ONDREL_BUILTIN_SCRIPTS);
// Enter and exit leave out the notification mask that stay uses, so the three trigger messages do
// not share one option set; the three contact messages below do.
MessageIdentifier kEnterTrigger("OnTriggerEnter", ONDREL_BUILTIN_SCRIPTS, &ClassType::Collider);
MessageIdentifier kExitTrigger("OnTriggerExit", ONDREL_BUILTIN_SCRIPTS, &ClassType::Collider);
MessageIdentifier kStayTrigger("OnTriggerStay", ONDREL_BUILTIN_SCRIPTS_MASK, &ClassType::Collider);
// Contacts pass a Collision, whereas the triggers above pass the Collider itself.
MessageIdentifier kEnterContact("OnCollisionEnter", ONDREL_BUILTIN_SCRIPTS_MASK, &MessageParameterType::Collision);
MessageIdentifier kExitContact("OnCollisionExit", ONDREL_BUILTIN_SCRIPTS_MASK, &MessageParameterType::Collision);
MessageIdentifier kStayContact("OnCollisionStay", ONDREL_BUILTIN_SCRIPTS_MASK, &MessageParameterType::Collision);
MessageIdentifier kJointBreak("OnJointBreak", ONDREL_BUILTIN_SCRIPTS, &MessageParameterType::Float);
// Leaves out kSendToScripts, unlike its neighbours, but still skips disabled receivers.
MessageIdentifier kDidVelocityChange("OnDidVelocityChange", MessageIdentifier::kDontSendToDisabled | MessageIdentifier::kUseNotificationMask,
    &MessageParameterType::Vector3f);
// Pause and focus each carry a Bool, so one message covers both directions of the change; quit has
// no parameter.
MessageIdentifier kPlayerPause("OnApplicationPause", ONDREL_BUILTIN_SCRIPTS, &MessageParameterType::Bool);
MessageIdentifier kPlayerFocus("OnApplicationFocus", ONDREL_BUILTIN_SCRIPTS, &MessageParameterType::Bool);
MessageIdentifier kPlayerQuit("OnApplicationQuit", ONDREL_BUILTIN_SCRIPTS);

#undef ONDREL_BUILTIN_SCRIPTS
#undef ONDREL_BUILTIN_SCRIPTS_MASK
#undef ONDREL_BUILTIN_ENABLED_SCRIPTS_MASK
