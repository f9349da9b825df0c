// OndrelEngine.Component and OndrelEngine.Behaviour: wrappers of engine components. Their members
// arrive with the script API; here they carry the base chain and the constructor. Attached threads.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Object.h"

namespace OndrelEngine
{
class Component : public Object
{
    MR_CLASS(Component, Object)
public:
    void ctor() { Base::ctor(); }
};

class Behaviour : public Component
{
    MR_CLASS(Behaviour, Component)
public:
    void ctor() { Base::ctor(); }
};
} // namespace OndrelEngine
