// OndrelEngine.MonoBehaviour: the base of script components, and OndrelEngine.ScriptableObject,
// the base of script objects without a game object. Base chain and constructor. Attached threads.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Component.h"

namespace OndrelEngine
{
class MonoBehaviour : public Behaviour
{
    MR_CLASS(MonoBehaviour, Behaviour)
public:
    void ctor() { Base::ctor(); }
};

class ScriptableObject : public Object
{
    MR_CLASS(ScriptableObject, Object)
public:
    void ctor() { Base::ctor(); }
};
} // namespace OndrelEngine
