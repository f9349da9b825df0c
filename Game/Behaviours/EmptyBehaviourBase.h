// EmptyBehaviourBase: an intermediate behaviour base with one empty overridable operation, for
// small scene behaviours that only supply that operation. Main thread.
#pragma once

#include "Game/Behaviours/PlainBehaviourBase.h"

namespace Brelloq
{
class EmptyBehaviourBase : public PlainBehaviourBase
{
    MR_CLASS(EmptyBehaviourBase, PlainBehaviourBase)
public:
    void ctor() { Base::ctor(); }
    // Does nothing here; subclasses override it.
    virtual void Run() {}
};
} // namespace Brelloq
