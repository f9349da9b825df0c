// ConnectionPointToggle: a step behaviour whose every activation switches a connection point on or
// off. Without a point (set, or on its own object) it reports itself and disables itself at start.
// Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Pieces/ConnectionPoint.h"

namespace Brelloq
{
class ConnectionPointToggle : public GameBehaviourBase
{
    MR_CLASS(ConnectionPointToggle, GameBehaviourBase)
public:
    mr::Ref<ConnectionPoint> point;

    void ctor() { Base::ctor(); }
    void Start();
    // Flips the point's enabled flag; every activation goes ahead.
    bool CanActivate() override;
};
} // namespace Brelloq
