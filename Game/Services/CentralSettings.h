// CentralSettings: the scene's one holder of game-wide designer settings. Here the least its
// first callers need: the ease types whose inverse tables are built ahead of first use, and the
// debug text. Main thread.
#pragma once

#include "Game/Ease/EaseType.h"
#include "Game/Singletons/Singleton.h"

namespace Brelloq
{
class CentralSettings : public Singleton<CentralSettings>
{
    MR_CLASS(CentralSettings, Singleton<CentralSettings>)
public:
    mr::Array<EaseType> prewarmEaseTypes;
    mr::String debugText;

    void ctor()
    {
        prewarmEaseTypes = mr::Array<EaseType>::New(0);
        debugText = u""_ms;
        Base::ctor();
    }
    mr::String DebugText() { return debugText; }
};
} // namespace Brelloq
