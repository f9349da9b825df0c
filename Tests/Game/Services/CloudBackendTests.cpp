// The cloud backends over the local game-centre service: the ready event once for two successful
// sign-ins, an achievement without a record (flag kept, then logged), a resubmission without a
// flag, the device backend's unsupported sign-in, the controller's services backend, its
// cloud-bound values across a restart, and the debug panel's random text.
#include <string>
#include <vector>

#include "Game/Services/CloudDebugPanel.h"
#include "Game/Services/CloudSyncController.h"
#include "Tests/Game/Online/OnlineTestSupport.h"

namespace
{
using namespace Brelloq;
using OnlineTestSupport::OnlineTest;

// Drives the cloud backends against a local game-centre service whose player comes from the JSON
// below. SetUp installs that state and then opens the cloud over it; a test makes its own backend
// or asks the controller for one. Sign-ins and submissions finish during Settle, so what depends
// on them is checked after it. Results are read from the shared unlock flags, the kit's records,
// the log and the callbacks.
const char* const kState = R"({"localPlayer": {"playerID": "G:1", "alias": "Wren"}})";

class CloudBackendTest : public OnlineTest
{
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        UseLocal(kState);
        OpenCloud();
    }
    // Writes every answer as a word into the caller's vector, so one comparison checks both the
    // number of answers and their values. The action keeps a plain pointer, so the vector must
    // outlive it.
    mr::Ref<System::Action<bool>> Heard(std::vector<std::string>& into)
    {
        std::vector<std::string>* target = &into;
        return mr::New<System::Action<bool>>(mr::FromLambda([target](bool ok) { target->push_back(ok ? "true" : "false"); }));
    }
    // The default is false, so an identifier that was never flagged reads the same as one whose
    // flag was cleared.
    static bool Flagged(mr::String id) { return CloudBackend::S().unlockFlags->GetFlag(id, false); }
};

TEST_F(CloudBackendTest, ReadyIsRaisedOnceForTwoSuccessfulSignIns)
{
    mr::Ref<GameServicesBackend> backend = mr::New<GameServicesBackend>();
    int ready = 0;
    int* count = &ready;
    // Subscribed before Init, so that the event of the first sign-in cannot be missed.
    backend->add_Ready(mr::New<System::Action<>>(mr::FromLambda([count] { ++*count; })));
    backend->Init();
    Settle();
    EXPECT_TRUE(backend->IsSignedIn());
    // A sign-out followed by a sign-in is a second success for the same backend, and the count
    // must stay at 1.
    CloudService::get_Events()->RaiseSignedInChanged(false);
    CloudService::get_Events()->RaiseSignedInChanged(true);
    EXPECT_EQ(ready, 1);
}

TEST_F(CloudBackendTest, AnAchievementWithoutARecordKeepsItsFlagThenLogs)
{
    mr::Ref<GameServicesBackend> backend = mr::New<GameServicesBackend>();
    backend->Init();
    Settle();
    backend->ReportAchievement(u"brelloq.nowhere"_ms);
    EXPECT_TRUE(Flagged(u"brelloq.nowhere"_ms));
    EXPECT_EQ(CountLog("No achievement is known by the identifier brelloq.nowhere"), 1);

    // A record this device never reached is not submitted again; one it reached is.
    mr::Ref<GameAchievement> harbour = AchievementCatalog::get_HarbourFound();
    // The harbour achievement has no flag yet, so the call must leave both the flags and the kit's
    // records untouched.
    backend->ResubmitAchievement(harbour);
    Settle();
    EXPECT_FALSE(Flagged(harbour->get_PlatformId()));
    EXPECT_TRUE(KitRecords().empty());
    // With the flag set, the same achievement goes out at 100 percent. The unknown identifier was
    // flagged above as well, yet the records must hold the harbour entry alone.
    CloudBackend::S().unlockFlags->SetFlag(harbour->get_PlatformId(), true);
    backend->ResubmitAll();
    Settle();
    EXPECT_EQ(KitRecords(), std::vector<std::string>{"report achievement " + harbour->get_PlatformId().ToUtf8() + " 100"});
}

TEST_F(CloudBackendTest, TheDeviceBackendSupportsNoSignIn)
{
    mr::Ref<CloudBackend> backend = mr::New<CloudBackend>();
    std::vector<std::string> heard;
    // The refusal arrives during the call, so no Settle is needed before the answer is read.
    backend->SignIn(Heard(heard));
    // A null callback is accepted: the refusal is still logged, which makes the second of the two
    // entries.
    backend->NotSupported(nullptr);
    EXPECT_EQ(heard, std::vector<std::string>{"false"});
    EXPECT_EQ(CountLog("Cloud services are not supported on the platform "), 2);
    EXPECT_FALSE(backend->IsSignedIn());
    EXPECT_FALSE(backend->IsAvailable());
    // Neither call may add an error, so the count stays at the two from above.
    backend->ShowClientView();
    backend->ResubmitAll();
    EXPECT_EQ(CountLogOfType(LogType_Error), 2) << "the platform operations do nothing on the device";
}

TEST_F(CloudBackendTest, TheControllerMakesTheServicesBackendWhoseValuesOutliveARestart)
{
    CloudSyncController::EnsureInstance(false);
    mr::Ref<CloudBackend> backend = CloudSyncController::GetCurrent();
    // An assertion that stops the test, since the rest relies on this backend.
    ASSERT_TRUE(mr::Is<GameServicesBackend>(mr::Ref<mr::Object>(backend)));
    Settle();
    EXPECT_TRUE(backend->IsSignedIn());
    backend->CreateIntValue(u"progress"_ms, 1, true)->set_Value(3);
    backend->CreateStringValue(u"last"_ms, u""_ms, 0)->set_Value(u"01.0.Level1"_ms);
    Restart();
    // The same backend is asked again after the restart. Getting 3 and not the default 1 shows
    // that the value came from what was saved.
    EXPECT_EQ(backend->CreateIntValue(u"progress"_ms, 1, true)->get_Value(), 3);
    EXPECT_EQ(backend->CreateStringValue(u"last"_ms, u""_ms, 0)->get_Value().ToUtf8(), "01.0.Level1");
    // A name that was never written still gives its default, so the 3 above belongs to its own
    // name.
    EXPECT_EQ(backend->CreateIntValue(u"other"_ms, 1, true)->get_Value(), 1);
}

TEST_F(CloudBackendTest, TheDebugPanelsRandomTextsHaveTheirLengthFromTheAlphabet)
{
    // Zero and negative lengths both give an empty text and do not throw.
    EXPECT_EQ(CloudDebugPanel::RandomText(0).ToUtf8(), "");
    EXPECT_EQ(CloudDebugPanel::RandomText(-3).ToUtf8(), "");
    const std::string text = CloudDebugPanel::RandomText(CloudDebugPanel::kRandomTextLength).ToUtf8();
    EXPECT_EQ(text.size(), 50u);
    // The text is random, so its characters are checked against the alphabet; npos means that none
    // falls outside it.
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
}
} // namespace
