// The platform services over the recorded stand-ins (the StoreKit review request and the URL
// opener) with the device profile's system version, the links in restricted mode, and the
// platform-dependent visibility table.
#include <string>
#include <vector>

#include "Game/Behaviours/PlatformVisibility.h"
#include "Game/Config/GameConfig.h"
#include "Game/Progress/ProgressRecord.h"
#include "Game/Services/PlatformServices.h"
#include "Platform/StoreKit/SKStoreReviewController.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "Platform/UIKit/UIApplication.h"
#include "Tests/Game/GameTestSupport.h"

namespace
{
using Brelloq::GameConfig;
using Brelloq::IosPlatformServices;
using Brelloq::PlatformServices;
using Brelloq::PlatformVisibility;
using Brelloq::ProgressRecord;
using Fake = ScriptingTestHarness::FakeInternalCall;

// The fakes answer from static values, since their captureless lambdas cannot reach the fixture. A
// test changes the platform, the device type or the playing state by assigning the static, and the
// next call sees it.
class PlatformServicesTest : public GameTestSupport::GameTest
{
protected:
    static inline int32_t s_Platform = 8;
    static inline int32_t s_DeviceType = 1;
    static inline bool s_Playing = true;
    Fake playing{"OndrelEngine.Application::get_isPlaying()", +[]() { return s_Playing; }};
    Fake platform{"OndrelEngine.Application::get_platform()", +[]() { return s_Platform; }};
    Fake deviceType{"OndrelEngine.SystemInfo::get_deviceType()", +[]() { return s_DeviceType; }};
    mr::Ref<GameConfig> config;

    void SetUp() override
    {
        GameTest::SetUp();
        // Statics keep their values from one test to the next: without this reset, a test that
        // sets platform 13 would leave 13 for its successor.
        s_Platform = 8;
        s_DeviceType = 1;
        s_Playing = true;
        config = LoadConfig();
        // With the slot empty, the first get_Instance of the test has to build the services anew.
        PlatformServices::StaticsStorage().instance = nullptr;
        // Made after LoadConfig because a new record copies its review delay from the config.
        ProgressRecord::S().current = mr::New<ProgressRecord>();
        SKStoreReviewController::Reset();
        UIApplication::ResetOpenedURLs();
    }
    void TearDown() override
    {
        // The slots are static and outlive the test, so they are cleared here too; the replacement
        // record is made while the base fixture is still up.
        PlatformServices::StaticsStorage().instance = nullptr;
        ProgressRecord::S().current = mr::New<ProgressRecord>();
        SKStoreReviewController::Reset();
        UIApplication::ResetOpenedURLs();
        // Undoes UseSystemVersion, so a chosen version does not reach the next test.
        ResetDeviceProfile();
        GameTest::TearDown();
    }
    // Starts from the defaults each time, so only the system version differs and a second call
    // fully replaces the first.
    static void UseSystemVersion(const char* version)
    {
        DeviceProfile profile = DeviceProfile::Defaults();
        profile.systemVersion = version;
        SetDeviceProfile(profile);
    }
    // The id is joined as given, without escaping; a row whose id needs escaping must pass the
    // escaped form it expects.
    static std::string StorePage(const std::string& id) { return "itms-apps://apps.apple.com/app/" + id; }
};

TEST_F(PlatformServicesTest, TheInstanceIsTheDevicesServicesAndIsNeverReplaced)
{
    mr::Ref<Brelloq::IPlatformServices> first = PlatformServices::get_Instance();
    ASSERT_TRUE(first);
    // get_Instance returns an interface reference, so the object is wrapped again as a plain
    // managed object before its class is tested.
    EXPECT_TRUE(mr::As<IosPlatformServices>(mr::Ref<mr::Object>::FromObject(first.ObjectStart())));
    // Compares addresses: the second call must give the very same object, not an equal one.
    EXPECT_EQ(PlatformServices::get_Instance().ObjectStart(), first.ObjectStart());
    EXPECT_TRUE(first->IsReviewAvailable());
}

// The system dialog exists from iOS 10.3, so 10.3 and 10.2 sit on either side of the limit, and
// 11.4 shows that a higher major version passes too. Below the limit the store page opens instead,
// and with an empty id nothing happens at all.
TEST_F(PlatformServicesTest, TheReviewRequestTakesTheSystemDialogOrElseTheStorePage)
{
    struct Row
    {
        const char* version;
        const char* storePageId;
        int reviews;
        std::vector<std::string> opened;
    };
    const Row rows[] = {
        {"10.3", "id42", 1, {}},
        {"11.4", "id42", 1, {}},
        {"10.2", "id42", 0, {StorePage("id42")}},
        {"10.2", "", 0, {}},
        // Reserved characters are passed on as composed; spaces and plus signs are made safe.
        {"10.2", "id 4+2", 0, {StorePage("id%204%2B2")}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.version) + " '" + row.storePageId + "'");
        // The recorders add up over calls; without a reset the second row would count 2 reviews
        // instead of 1.
        SKStoreReviewController::Reset();
        UIApplication::ResetOpenedURLs();
        UseSystemVersion(row.version);
        ProgressRecord::get_Current()->storePageId = mr::String::FromUtf8(row.storePageId);
        // The slot is not cleared between rows, so one instance serves them all and must read the
        // version and the page id at each request.
        PlatformServices::get_Instance()->RequestReview();
        EXPECT_EQ(SKStoreReviewController::RequestCount(), row.reviews);
        EXPECT_EQ(UIApplication::OpenedURLs(), row.opened);
    }
    // Covers all the rows together, including the one with the empty id: having no page to open is
    // not logged as an error.
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}

TEST_F(PlatformServicesTest, RestrictedModeRefusesEveryLinkWithOneErrorEach)
{
    config->restrictedMode = true;
    // An old version is needed so that RequestReview falls back to the store page and so tries a
    // link. On 10.3 it would take the dialog, and only two of the three calls would be refused.
    UseSystemVersion("10.2");
    PlatformServices::get_Instance()->OpenStorePage();
    PlatformServices::get_Instance()->RequestReview();
    PlatformServices::OpenUrl(u"https://example.org/a b"_ms);
    EXPECT_TRUE(UIApplication::OpenedURLs().empty());
    EXPECT_EQ(CountLog("PlatformServices: links are not opened in restricted mode"), 3);

    // The same services are used again, so the flag has to be read at each call and not once at
    // creation.
    config->restrictedMode = false;
    PlatformServices::OpenUrl(u"https://example.org/a b"_ms);
    // A string without content is refused with a message of its own, so the opened list still
    // holds just the one link, its space written as %20.
    PlatformServices::OpenUrl(mr::String());
    EXPECT_EQ(UIApplication::OpenedURLs(), std::vector<std::string>{"https://example.org/a%20b"});
    EXPECT_EQ(CountLog("PlatformServices: no link to open"), 1);
}

TEST_F(PlatformServicesTest, TheDefaultServicesOnlyLogTheStorePageWithThePlatform)
{
    // Differs from the 8 of SetUp, so the number in the message shows that the platform was really
    // asked for.
    s_Platform = 13;
    // Made directly, because get_Instance gives the iOS services here.
    mr::Ref<Brelloq::DefaultPlatformServices> services = mr::New<Brelloq::DefaultPlatformServices>();
    EXPECT_FALSE(services->TryNativeReview());
    services->RequestReview();
    EXPECT_EQ(CountLog("PlatformServices: this platform has no store page to open; platform 13"), 1);
    EXPECT_EQ(SKStoreReviewController::RequestCount(), 0);
    EXPECT_TRUE(UIApplication::OpenedURLs().empty());
}

TEST_F(PlatformServicesTest, ANewProgressRecordCopiesTheReviewDelayAndHasNoLatestVersion)
{
    config->reviewDelaySeconds = 10;
    mr::Ref<ProgressRecord> record = mr::New<ProgressRecord>();
    EXPECT_EQ(record->reviewDelaySeconds, 10);
    // The first record took 10. Changing the config before making another shows that the delay is
    // read when a record is constructed: the new one takes 25.
    config->reviewDelaySeconds = 25;
    EXPECT_EQ(mr::New<ProgressRecord>()->reviewDelaySeconds, 25);
    // An assertion, because the lines below go through versionInfo.
    ASSERT_TRUE(record->versionInfo);
    EXPECT_FALSE(record->versionInfo->GetLatestVersion());
    EXPECT_EQ(GameTestSupport::Utf8(record->storePageId), "id1000000000");
    EXPECT_EQ(GameTestSupport::Utf8(record->ToString()), "");
    EXPECT_EQ(GameTestSupport::Utf8(record->versionInfo->ToString()), "");
}

// ---- visibility

struct VisibilityCase
{
    const char* name;
    // In the rows, 3 is a desktop and 1 a phone.
    int32_t deviceType;
    bool desktopOnly, mobileOnly;
    // In the rows, mode 0 hides the object on a listed platform, while 1 and 2 show it there. An
    // empty list counts as not listed, so mode 0 shows and mode 1 hides.
    int32_t listMode;
    std::vector<int32_t> platforms;
    // The first two are the state of the game's config, the other two the component's flags.
    // Hiding takes a matching pair: release with hideInRelease, or restricted with
    // hideInRestricted.
    bool release, restricted, hideInRelease, hideInRestricted;
    bool visible;
};

class PlatformVisibilityTest : public PlatformServicesTest
{
protected:
    // Gives back an object that is still inactive, with its fields filled from the row. The caller
    // activates it through holder and steps the harness once, which runs Start and applies the
    // rule.
    mr::Ref<PlatformVisibility> Make(const VisibilityCase& row, GameObject*& holder, mr::Ref<OndrelEngine::Behaviour>& partner)
    {
        // Inactive from the start, so that Start cannot run before the fields are set.
        GameObject& object = harness.NewGameObject(row.name, false);
        holder = &object;
        mr::Ref<PlatformVisibility> visibility = mr::Ref<PlatformVisibility>::FromObject(static_cast<mr::Object*>(harness.AddScript<PlatformVisibility>(object)->GetInstance()));
        // The partner sits on an object of its own, so its enabled flag changes only when the
        // component sets it, not because the holder was switched off.
        GameObject& other = harness.NewGameObject("Partner");
        partner = mr::Ref<OndrelEngine::Behaviour>::FromObject(static_cast<mr::Object*>(harness.AddScript<GameFixture::StepProbe>(other)->GetInstance()));
        visibility->desktopOnly = row.desktopOnly;
        visibility->mobileOnly = row.mobileOnly;
        visibility->listMode = row.listMode;
        for (int32_t p : row.platforms)
            visibility->platforms->Add(p);
        visibility->hideInRelease = row.hideInRelease;
        visibility->hideInRestrictedMode = row.hideInRestricted;
        visibility->behaviours = mr::Array<mr::Ref<OndrelEngine::Behaviour>>::New(2);
        visibility->behaviours[0] = partner; // the second entry stays empty
        return visibility;
    }
};

// The rows also fix the order of the rules. A device class flag decides alone: "mobile only on a
// phone" stays visible although 8 is listed in mode 0 and both hide pairs match. Desktop only is
// asked before mobile only. Without either flag, the list and the hide pairs decide.
TEST_F(PlatformVisibilityTest, TheRuleTable)
{
    // The game's platform number and the engine's value are both 8 (the iPhone player), except in
    // the row that lists 31: there the game is not playing, so the game's number stays 8 while
    // the engine's value is 31, and the second lookup finds it.
    const VisibilityCase rows[] = {
        {"desktop only on a desktop", 3, true, false, 0, {}, false, false, false, false, true},
        {"desktop only on a phone", 1, true, false, 0, {}, false, false, false, false, false},
        {"desktop only wins over mobile only", 3, true, true, 0, {}, false, false, false, false, true},
        {"desktop only wins on a phone too", 1, true, true, 0, {}, false, false, false, false, false},
        {"mobile only on a phone", 1, false, true, 0, {8}, true, true, true, true, true},
        {"mobile only on a desktop", 3, false, true, 0, {}, false, false, false, false, false},
        {"empty list, mode 0", 1, false, false, 0, {}, false, false, false, false, true},
        {"empty list, mode 1", 1, false, false, 1, {}, false, false, false, false, false},
        {"listed by the game's number, mode 0", 1, false, false, 0, {8}, false, false, false, false, false},
        {"listed by the game's number, mode 1", 1, false, false, 1, {2, 8}, false, false, false, false, true},
        {"listed by the engine's value", 1, false, false, 2, {31}, false, false, false, false, true},
        {"not listed, mode 1", 1, false, false, 1, {2, 13}, false, false, false, false, false},
        {"release hides", 1, false, false, 0, {}, true, false, true, false, false},
        {"release without the flag", 1, false, false, 0, {}, true, false, false, true, true},
        {"flag without release", 1, false, false, 0, {}, false, false, true, false, true},
        {"restricted hides", 1, false, false, 0, {}, false, true, false, true, false},
        {"restricted without the flag", 1, false, false, 0, {}, false, true, true, false, true},
    };
    for (const VisibilityCase& row : rows)
    {
        SCOPED_TRACE(row.name);
        s_DeviceType = row.deviceType;
        const bool engineValueRow = row.platforms.size() == 1 && row.platforms[0] == 31;
        // Both values are set for every row, so the rows after the one that lists 31 are back at
        // platform 8 and playing.
        s_Platform = engineValueRow ? 31 : 8;
        s_Playing = !engineValueRow;
        // Must be set before the step below, since Start is where the rule reads the config.
        config->releaseMode = row.release;
        config->restrictedMode = row.restricted;
        GameObject* holder = nullptr;
        mr::Ref<OndrelEngine::Behaviour> partner;
        mr::Ref<PlatformVisibility> visibility = Make(row, holder, partner);
        holder->Activate();
        harness.Step(1.0f / 60.0f); // Start
        EXPECT_EQ(visibility->get_gameObject()->get_activeSelf(), row.visible);
        EXPECT_EQ(partner->get_enabled(), row.visible);
    }
}

// The row is desktop only on device type 3, so the rule itself says visible throughout.
// Refresh(false) must hide the object against that answer, and Refresh(true) must ask the rule
// again and bring it back.
TEST_F(PlatformVisibilityTest, RefreshFalseHidesWithoutAskingAndEmptyEntriesAreSkipped)
{
    const VisibilityCase row{"shown", 3, true, false, 0, {}, false, false, false, false, true};
    s_DeviceType = 3;
    GameObject* holder = nullptr;
    mr::Ref<OndrelEngine::Behaviour> partner;
    mr::Ref<PlatformVisibility> visibility = Make(row, holder, partner);
    holder->Activate();
    harness.Step(1.0f / 60.0f);
    // If the object were not visible here, the check that Refresh(false) hides it would prove
    // nothing.
    ASSERT_TRUE(visibility->get_gameObject()->get_activeSelf());
    EXPECT_EQ(CountLogOfType(LogType_Warning), 1); // the empty second entry, once per refresh

    visibility->Refresh(false);
    EXPECT_FALSE(visibility->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(partner->get_enabled());
    // Called on an object that is inactive by now; a direct call still works and has to switch
    // both the object and the partner on again.
    visibility->Refresh(true);
    EXPECT_TRUE(visibility->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(partner->get_enabled());
    // The argument true asks for a desktop and false for a mobile device; the device type is still
    // 3.
    EXPECT_TRUE(PlatformVisibility::DeviceClassIs(true));
    EXPECT_FALSE(PlatformVisibility::DeviceClassIs(false));
}

TEST_F(PlatformVisibilityTest, AddFixedPlatformsLogsAndAppendsTheFourNumbers)
{
    const VisibilityCase row{"fixed", 1, false, false, 1, {5}, false, false, false, false, false};
    GameObject* holder = nullptr;
    mr::Ref<OndrelEngine::Behaviour> partner;
    mr::Ref<PlatformVisibility> visibility = Make(row, holder, partner);
    // Set after Make but before Activate, in time for Start, which does the appending.
    visibility->addFixedPlatforms = true;
    holder->Activate();
    harness.Step(1.0f / 60.0f);
    EXPECT_EQ(CountLog("PlatformVisibility: addFixedPlatforms appends the four fixed platforms; list them in platforms instead"), 1);
    std::vector<int32_t> listed;
    for (int32_t i = 0; i < visibility->platforms->get_Count(); ++i)
        listed.push_back(visibility->platforms->get_Item(i));
    // The entry from the row stays in front and the fixed numbers follow it. In mode 1 an unlisted
    // platform hides the object, and the platform is still 8.
    EXPECT_EQ(listed, (std::vector<int32_t>{5, 0, 2, 13, 17}));
    EXPECT_FALSE(visibility->get_gameObject()->get_activeSelf()); // 8 is not among them
}
} // namespace
