// The Game Center tests' world: the script harness with the managed test classes of the Game
// Center module, a fresh platform installed as the process-wide one, a root view controller and a
// focus recorder, the callback queue restarted, and the kit's service chosen per test (absent or
// the local one from a JSON text). Settle runs the kit and the pump until nothing is left.
// Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/GameKit/LocalGameKit.h"
#include "PlatformDependent/iPhonePlayer/GameCenter/GameCenterPlatform.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

class GameCenterTest : public ::testing::Test
{
public:
    /// What the platform reported of the application's focus ("focus", "no focus").
    static std::vector<std::string>& Focus();

protected:
    void SetUp() override;
    void TearDown() override;

    /// The local service from a state text (problems must not occur unless `allowProblems`).
    void UseLocal(const std::string& state, bool allowProblems = false);
    void UseAbsent();
    /// Authenticates (the state must sign in silently) and drops the calls it made.
    void SignIn();

    /// One frame's pump.
    void Pump();
    /// Lets the kit run, then pumps, until the kit is idle and nothing is queued or posted;
    /// the calls recorded meanwhile, in order.
    std::vector<std::string> Settle();
    std::vector<std::string> Calls();
    /// The warnings and errors logged since the last take.
    std::vector<std::string> TakeProblems();

    ScriptingObjectPtr Text(const char* text);
    /// A managed string array of the texts.
    ScriptingArrayPtr Texts(const std::vector<std::string>& texts);

    std::unique_ptr<ScriptHarness::Harness> harness;
    std::unique_ptr<GameCenterPlatform> platform;
    std::shared_ptr<LocalGameKit> kit;
    NSRef<UIViewController> root;

private:
    size_t m_LogSeen = 0;
};

/// A base64 PNG of the test gradient.
std::string GameCenterPhoto(int width, int height);
/// The pixels of a texture the engine knows by instance id equal the test gradient's.
::testing::AssertionResult TextureHoldsGradient(int32_t instanceID, int width, int height);
