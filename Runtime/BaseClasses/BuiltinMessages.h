// The messages the animation, particle and physics integration and the player send to
// components and scripts: root motion and inverse kinematics, particle collisions and triggers,
// physics triggers and collisions, broken joints, velocity changes, and application pause, focus
// and quit. Constructed by static initialisers; the registry numbers them at start-up.
#pragma once

#include "Runtime/BaseClasses/MessageIdentifier.h"

extern MessageIdentifier kAnimatorMove;
extern MessageIdentifier kAnimatorMoveBuiltin;   // payload: RootMotionData
extern MessageIdentifier kAnimatorIK;            // payload: the layer index (int)
extern MessageIdentifier kParticleCollisionEvent; // payload: the GameObject hit
extern MessageIdentifier kParticleTriggerEvent;
extern MessageIdentifier kParticleSystemStopped;
extern MessageIdentifier kEnterTrigger;          // payload: the other Collider
extern MessageIdentifier kExitTrigger;
extern MessageIdentifier kStayTrigger;
extern MessageIdentifier kEnterContact;          // payload: Collision
extern MessageIdentifier kExitContact;
extern MessageIdentifier kStayContact;
extern MessageIdentifier kJointBreak;            // payload: the break force (float)
extern MessageIdentifier kDidVelocityChange;     // payload: Vector3f
extern MessageIdentifier kPlayerPause;           // payload: bool, true when pausing
extern MessageIdentifier kPlayerFocus;           // payload: bool, the focus state
extern MessageIdentifier kPlayerQuit;
