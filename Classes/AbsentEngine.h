// The engine entry points of a program built without the player: every call does nothing and
// the answers are those of an idle engine (running, OpenGL ES 2 preferred). The shell runs on
// it alone, so its lifecycle can be watched before the player exists. Main thread.
#pragma once

#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"

class AbsentEngineEntryPoints : public EngineEntryPoints
{
public:
    void InitStartupTime() override {}
    void InitRuntime(int, char**) override {}
    void InitEngineNoGraphics(const char*) override {}
    void InitEngineGraphics() override {}
    void LoadFirstScene() override {}
    void PlayerLoopStep(bool) override {}
    void SetPlayerFocus(bool) override {}
    void HandleLowMemory() override {}
    void OndrelPause(int) override {}
    bool IsPlayerPaused() override { return false; }
    void WillPause() override {}
    void WillResume() override {}
    void UpdateInputForFrame() override {}
    void DeliverDeferredUIRequests() override {}
    int GetRenderingAPIPreferences(int maximum, int* out) override
    {
        if (maximum < 1 || out == nullptr)
            return 0;
        out[0] = 2;
        return 1;
    }
    void CleanupEngine() override {}
    void SetPlayerState(int) override {}
};
