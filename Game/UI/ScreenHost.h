// ScreenHost: marks the object (a canvas) that hosts a scene's screens. The scene set-up searches
// its hierarchy for screens, and a screen opened at start activates its inactive ancestors up to
// it. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class ScreenHost : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(ScreenHost, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
};
} // namespace Brelloq
