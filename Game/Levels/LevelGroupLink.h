// LevelGroupLink: a UI object bound to one level group; it answers whether that group is open.
// Main thread.
#pragma once

#include "Game/UI/UiBehaviourBase.h"

namespace Brelloq
{
class LevelGroupLink : public UiBehaviourBase
{
    MR_CLASS(LevelGroupLink, UiBehaviourBase)
public:
    int32_t group;

    void ctor() { Base::ctor(); }
    bool IsUnlocked();
};

} // namespace Brelloq
