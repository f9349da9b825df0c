// CurrentItemMarker: tells whether the scene entry it names is the current one. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"

namespace Brelloq
{
class CurrentItemMarker : public GameBehaviourBase
{
    MR_CLASS(CurrentItemMarker, GameBehaviourBase)
public:
    // The id of the entry (SceneEntry::id).
    mr::String id;

    void ctor() { Base::ctor(); }
    // The current entry exists and has this id.
    bool IsCurrent();
};
} // namespace Brelloq
