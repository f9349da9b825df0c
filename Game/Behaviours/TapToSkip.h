// TapToSkip: a click (mouse button 0 going down) finishes another behaviour's running step at
// once; without a target it reports once and disables itself. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"

namespace Brelloq
{
class TapToSkip : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(TapToSkip, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<GameBehaviourBase> target;

    void ctor() { Base::ctor(); }
    // Without a target: an error, and the component disables itself.
    void Start();
    // A press of mouse button 0 this frame skips the target's running step.
    void Update();
};
} // namespace Brelloq
