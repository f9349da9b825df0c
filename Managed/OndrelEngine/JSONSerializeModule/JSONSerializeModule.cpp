// "OndrelEngine.JSONSerializeModule.dll", the JSON module's assembly: JsonUtility lives in the
// core module (where scripts first found it) and is forwarded from here, so either assembly name
// finds the one class.
#include "Managed/OndrelEngine/CoreModule/JsonUtility.h"
#include "Platform/ManagedRuntime/TypeForward.h"

MR_TYPE_FORWARD("OndrelEngine.JSONSerializeModule.dll", OndrelEngine::JsonUtility);
