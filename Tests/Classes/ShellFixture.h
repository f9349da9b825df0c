// In-process fixture for the shell: a fresh shell state, the recording engine, contexts without
// a driver, a device profile of the test's choosing and a controller made as the system makes it.
#pragma once

#include <chrono>

#include <gtest/gtest.h>

#include "Classes/ApplicationShell.h"
#include "Classes/OndrelAppController.h"
#include "Platform/Console/Console.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/RuntimeMethods.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Tests/Classes/ShellTestSupport.h"

class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedConsoleHook = GetConsolePrintHook();
        ResetShellState();
        ResetShellRenderingState();
        engine = RecordingEngine();
        SetShellEngine(&engine);
        SetEAGLBackend(&contexts);
        UseProfile("11.4");
    }
    void TearDown() override
    {
        controller.Reset();
        NSRunLoop::Main().Reset();
        ResetShellRenderingState();
        ResetShellState();
        SetShellEngine(nullptr);
        ClearCurrentContext();
        SetEAGLBackend(nullptr);
        ResetDeviceProfile();
        RuntimeMethodSlotBase::ResetAll();
        ResetDeviceInfoCaches();
        g_SystemVersionFlags = ShellSystemVersionFlags();
        SetConsolePrintHook(m_SavedConsoleHook);
    }
    /// A profile with this system version (and processor count); the shell's flags follow it.
    void UseProfile(const char* systemVersion, int processors = 4, bool metal = false)
    {
        DeviceProfile profile = DeviceProfile::Defaults();
        profile.systemVersion = systemVersion;
        profile.processorCount = processors;
        profile.metal = metal;
        UseDeviceProfile(profile);
    }
    /// The whole profile; the shell's flags follow it.
    void UseDeviceProfile(const DeviceProfile& profile)
    {
        SetDeviceProfile(profile);
        RuntimeMethodSlotBase::ResetAll();
        ResetDeviceInfoCaches();
        SetProcessStatusPath("/nonexistent/status");
        InitApplicationShell();
        SetConsolePrintHook(m_SavedConsoleHook);
    }
    OndrelAppController& MakeController()
    {
        controller = OndrelAppController::Create<OndrelAppController>();
        return static_cast<OndrelAppController&>(*controller);
    }
    static void ClearCurrentContext() { EAGLContext::SetCurrentContext(nullptr); }
    /// Turns the main run loop until `done` answers true; false after 20 s without it.
    template <class Predicate>
    static bool TurnMainLoopUntil(Predicate done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            NSRunLoop::Main().RunOnce(NSDefaultRunLoopMode, NSRunLoop::Main().Now() + 0.02);
        }
        return true;
    }

    RecordingEngine engine;
    FakeEAGLBackend contexts;
    NSRef<UIApplicationDelegate> controller;

private:
    ConsolePrintHook m_SavedConsoleHook = nullptr;
};
