// Game-object utilities built on the hierarchy walk: broadcasting a message to every game object,
// the main-camera lookup, component queries in the children and by script class, an object's
// transform, display text and scene hierarchy path, and the reset-and-wake of a new object.
// Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Behaviour;
class Component;
class GameObject;
class Object;
class Transform;
struct MessageData;
class MessageIdentifier;
struct TypeRecord;

inline constexpr uint16_t kMainCameraTag = 5;

// Sends the message to every game object that is still alive and active when its turn comes.
void BroadcastMessageToAllGameObjects(const MessageIdentifier& message, MessageData& data);
// The two halves of the broadcast, for a caller that sends it in slices: the ids it looks at (every
// live object's, in the order the broadcast takes), then the message to the active game objects
// of a range of them (other objects, and ones destroyed since, are skipped).
void CollectGameObjectsForBroadcast(dynamic_array<int32_t>& instanceIDs);
void SendMessageToGameObjects(const MessageIdentifier& message, MessageData& data, const int32_t* instanceIDs, size_t count);
// The Camera component of the first game object tagged "MainCamera" (tag 5), in the order the
// objects became active, whose camera is enabled; null when there is none.
Behaviour* FindMainCamera();
// The first script component whose class is klass or derives from it, or null.
Component* FindScriptComponentOfClass(const GameObject& gameObject, ScriptingClassPtr klass);
// The first component of the type; for MonoBehaviour the first script component whose class is the
// script's class or derives from it (null without a script or class).
Component* GetComponentWithScriptClass(GameObject& gameObject, const TypeRecord& type, Object* script);
// Components of the type (or derived) of the game object and then of its children, depth first;
// a game object contributes when it is active or includeInactive is set.
void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, const TypeRecord& type, dynamic_array<Component*>& result);
// A component's game object's transform, a game object's transform, else null.
Transform* GetTransformOfObject(Object* object);
// "null", or "name (OndrelEngine.Class)" (a script's own class name in place of the native one).
core::string GetObjectDisplayText(Object* object);
// "root/.../object" for a game object or component; empty for other objects.
core::string GetSceneHierarchyPath(Object* object);
// `Scene hierarchy path "root/.../object"`, or empty when there is no path.
core::string DescribeSceneHierarchyPath(Object* object);
// Reset, sibling-aware reset, then the after-load operation with mode 0.
void ResetAndAwakeObject(Object& object);
