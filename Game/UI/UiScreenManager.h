// UiScreenManager: one screen of the game's screen stack. Here the least its first callers need:
// the back-key test, which in restricted mode first switches the scene's sound toggle off. The
// stack itself comes with the screen manager's own work. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class UiScreenManager : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(UiScreenManager, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }

    // Escape went down this frame, or else mouse button 3 went up. In restricted mode a press
    // first switches the first SoundToggleAndBackKey's toggle off (with its notification).
    static bool IsBackPressed();
};
} // namespace Brelloq
