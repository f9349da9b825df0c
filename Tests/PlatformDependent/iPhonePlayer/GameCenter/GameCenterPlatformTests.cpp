// The Game Center platform: the answers without the kit, signing in on the local service (twice,
// through a sign-in screen, refused), the local player's picture, pictures that are too small or
// too large, and the kit's screens with their shared controllers.
#include "Tests/PlatformDependent/iPhonePlayer/GameCenter/GameCenterTestSupport.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Support/Managed/GameCenterFixture/GameCenterFixture.h"
#include "Tests/Support/PngBytes.h"

namespace
{
// The extra text lands between the leaderboards and the closing brace, so a non-empty one has to
// begin with a comma, as in `, "errors": {...}`.
std::string SignedInState(const std::string& signIn = "silent", const std::string& extra = "")
{
    return R"({"localPlayer": {"playerID": "G:1", "alias": "Wren", "underage": true, "signIn": ")" + signIn + R"(", "photo": ")" +
           GameCenterPhoto(4, 3) + R"("},
  "players": [{"playerID": "G:2", "alias": "Ash"}], "friends": ["G:2"],
  "leaderboards": [{"identifier": "harbour", "title": "Harbour"}])" +
           extra + "}";
}

// Reports a managed texture's size as text, such as "4x3", or "null" when the wrapper has no
// native texture behind it, so a missing texture shows up as a failed comparison instead of a
// crash.
std::string Size(ScriptingObjectPtr wrapper)
{
    Texture2D* texture = static_cast<Texture2D*>(Scripting::GetNativePtrFromWrapper(wrapper));
    return texture != nullptr ? std::to_string(texture->GetDataWidth()) + "x" + std::to_string(texture->GetDataHeight()) : "null";
}
} // namespace

TEST_F(GameCenterTest, WithoutTheKitEveryAnswerIsTheFallbackAndNothingCallsBack)
{
    UseAbsent();
    platform->Authenticate();
    // Direct: before any frame.
    EXPECT_EQ(Calls(), std::vector<std::string>{"AuthenticateCallbackWrapper 0 GameCenter is not supported"});
    EXPECT_FALSE(platform->Authenticated());
    EXPECT_FALSE(platform->Underage());
    EXPECT_EQ(platform->UserName(), "");
    EXPECT_EQ(platform->UserID(), "");
    // Without a signed-in player, each call makes another placeholder: the two have the same size
    // but are different objects.
    ScriptingObjectPtr first = platform->UserImage();
    ScriptingObjectPtr second = platform->UserImage();
    EXPECT_EQ(Size(first), "76x76");
    EXPECT_EQ(Size(second), "76x76");
    EXPECT_NE(first, second);

    {
        // The board is a live managed object, so the leaderboard calls below get a real target.
        // Loads are tried both with a null player list and with a named player, and neither may
        // call back.
        mr::Ref<GameCenterFixture::GcLeaderboard> board = mr::New<GameCenterFixture::GcLeaderboard>();
        platform->LoadFriends(Text("friends"));
        platform->LoadUsers(Texts({"G:2"}), Text("users"));
        platform->LoadAchievementDescriptions(Text("descriptions"));
        platform->LoadAchievements(Text("achievements"));
        platform->ReportProgress("lantern-lit", 60, Text("progress"));
        platform->ResetAllAchievements();
        platform->ReportScore(10, "harbour", Text("score"));
        platform->LoadScores("harbour", Text("top"));
        platform->LeaderboardLoadScores(board.ObjectStart(), "harbour", 1, 10, nullptr, 0, 2, Text("board"));
        platform->LeaderboardLoadScores(board.ObjectStart(), "harbour", 1, 10, Texts({"G:2"}), 0, 2, Text("board"));
        EXPECT_FALSE(platform->LeaderboardLoading(board.ObjectStart()));
        platform->LeaderboardDispose(board.ObjectStart());
        platform->ShowAchievementsUI();
        platform->ShowLeaderboardUI();
        EXPECT_EQ(Settle(), std::vector<std::string>{});
    }
    // The one operation that finishes without asking the kit.
    platform->LoadUsers(Texts({}), Text("nobody"));
    EXPECT_EQ(Settle(), std::vector<std::string>{"TriggerUsersCallbackWrapper nobody"});
    EXPECT_EQ(root->PresentedViewController(), nullptr);
    EXPECT_TRUE(Focus().empty());
    EXPECT_EQ(TakeProblems(), std::vector<std::string>{});
}

TEST_F(GameCenterTest, SigningInQueuesTheAnswerAndASecondCallAnswersAtOnce)
{
    UseLocal(SignedInState());
    platform->Authenticate();
    // Nothing has been pumped yet, so the first answer must still be waiting. The second call
    // further down is checked without a pump in between, which shows that it answers directly.
    EXPECT_EQ(Calls(), std::vector<std::string>{});
    EXPECT_EQ(Settle(), std::vector<std::string>{"AuthenticateCallbackWrapper 1 null"});
    EXPECT_TRUE(platform->Authenticated());
    EXPECT_TRUE(platform->Underage());
    EXPECT_EQ(platform->UserName(), "Wren");
    EXPECT_EQ(platform->UserID(), "G:1");
    platform->Authenticate();
    EXPECT_EQ(Calls(), std::vector<std::string>{"AuthenticateCallbackWrapper 1 null"});
    EXPECT_TRUE(Focus().empty());
    // The photo is the local user's picture, pixel for pixel, and stays it.
    ScriptingObjectPtr image = platform->UserImage();
    // Once the photo is in use, repeated calls return the same object, unlike the placeholder,
    // which is new each time.
    EXPECT_EQ(image, platform->UserImage());
    EXPECT_TRUE(TextureHoldsGradient(Scripting::GetInstanceIDFromWrapper(image), 4, 3));
    EXPECT_EQ(TakeProblems(), std::vector<std::string>{});
}

TEST_F(GameCenterTest, ASignInScreenTakesTheFocusAndItsEndGivesItBackOnce)
{
    UseLocal(SignedInState("screen"));
    platform->Authenticate();
    // One wait and one pump, not Settle: Settle would run on to the end of the sign-in and hide
    // the state in which the screen has taken the focus but no answer has come.
    kit->WaitUntilIdle();
    Pump();
    // The first run handed over the screen: it is shown (it signs in at once and goes), the
    // focus is lost, and the next run without a screen gives it back once.
    EXPECT_EQ(Focus(), std::vector<std::string>{"no focus"});
    // Settle carries the sign-in to its end, so the answer and the returned focus arrive together
    // here.
    EXPECT_EQ(Settle(), std::vector<std::string>{"AuthenticateCallbackWrapper 1 null"});
    EXPECT_EQ(Focus(), (std::vector<std::string>{"no focus", "focus"}));
    EXPECT_FALSE(platform->IsAuthenticationViewShown());
    EXPECT_EQ(kit->TakeRecords(), (std::vector<std::string>{"present sign-in", "dismiss sign-in"}));
    platform->Authenticate();
    EXPECT_EQ(Calls(), std::vector<std::string>{"AuthenticateCallbackWrapper 1 null"});
    // Still two entries: signing in again when already signed in shows no screen and leaves the
    // focus alone.
    EXPECT_EQ(Focus().size(), 2u);
}

TEST_F(GameCenterTest, ARefusedSignInCarriesTheKitsTextAndLeavesPlaceholders)
{
    // The refusal and its text are set separately in the state: the sign-in mode makes it fail,
    // and the errors entry supplies the message that the callback must carry unchanged.
    UseLocal(SignedInState("refused", R"(, "errors": {"authenticate": "The player declined."})"));
    platform->Authenticate();
    EXPECT_EQ(Settle(), std::vector<std::string>{"AuthenticateCallbackWrapper 0 The player declined."});
    EXPECT_FALSE(platform->Authenticated());
    // Signed out, the name and identifier are still the kit's; the picture is a new placeholder each time.
    EXPECT_EQ(platform->UserName(), "Wren");
    ScriptingObjectPtr first = platform->UserImage();
    EXPECT_NE(first, platform->UserImage());
    EXPECT_EQ(Size(first), "76x76");
}

TEST_F(GameCenterTest, PicturesWithoutPixelsOrTooLargeGiveThePlaceholder)
{
    UseAbsent();
    // One photo result as the kit could hand it over: an image, an error, both or neither, with
    // the size of the texture that must come out and whether exactly one problem is logged.
    struct Case
    {
        const char* name;
        NSRef<UIImage> image;
        NSRef<NSError> error;
        const char* size;
        bool logged;
    };
    const std::vector<uint8_t> small = PngBytes::Gradient(3, 5);
    // A valid small PNG whose size fields are overwritten below. In a PNG, the width starts at
    // byte 16 and the height at byte 20, each four bytes with the highest first: 0x000186A0 is
    // 100,000.
    std::vector<uint8_t> huge = PngBytes::Gradient(2, 2);
    // The header says 100,000 x 100,000; the image claims 8 x 8.
    for (int at : {16, 20})
    {
        huge[at] = 0x00;
        huge[at + 1] = 0x01;
        huge[at + 2] = 0x86;
        huge[at + 3] = 0xA0;
    }
    // Fractions of a size are cut off, so 3.9 x 5.2 gives 3x5. An image wins over an error that
    // comes with it, and an error without an image gives the placeholder silently, while a missing
    // image without an error is logged. Both the claimed size and the size in the PNG header can
    // rule a picture out. Bytes that are no PNG still give a texture of the claimed 8x8, without a
    // logged problem.
    const Case cases[] = {
        {"a picture", MakeNSRef<UIImage>(small, CGSize{3.9, 5.2}), nullptr, "3x5", false},
        {"no pixels", MakeNSRef<UIImage>(small, CGSize{0, 0}), nullptr, "76x76", true},
        {"no picture", nullptr, nullptr, "76x76", true},
        {"a failed photo", nullptr, MakeNSRef<NSError>(kGKErrorDomain, 1, "gone"), "76x76", false},
        {"a picture despite an error", MakeNSRef<UIImage>(small, CGSize{3, 5}), MakeNSRef<NSError>(kGKErrorDomain, 1, "late"), "3x5", false},
        {"too wide", MakeNSRef<UIImage>(PngBytes::Gradient(2, 2), CGSize{100000, 100000}), nullptr, "76x76", true},
        {"a lying header", MakeNSRef<UIImage>(huge, CGSize{8, 8}), nullptr, "76x76", true},
        {"no PNG", MakeNSRef<UIImage>(std::vector<uint8_t>{'n', 'o', 'p', 'e'}, CGSize{8, 8}), nullptr, "8x8", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Size(platform->TextureFromPhotoResult(c.image.Get(), c.error.Get())), c.size);
        // TakeProblems returns only what was logged since its last call, so each count belongs to
        // its own case.
        EXPECT_EQ(TakeProblems().size(), c.logged ? 1u : 0u);
    }
    // The size checks above say nothing of the contents, so the first picture is also compared
    // pixel by pixel, through the direct conversion.
    EXPECT_TRUE(TextureHoldsGradient(Scripting::GetInstanceIDFromWrapper(platform->TextureFromUIImage(cases[0].image.Get())), 3, 5));
}

TEST_F(GameCenterTest, ScreensShareTheirControllerUntilTheirScreenFinishes)
{
    UseLocal(SignedInState());
    // No leaderboard chosen: the time scope stays unset, with or without a null identifier.
    platform->ShowLeaderboardUI();
    LeaderboardWrapper* wrapper = platform->GetLeaderboardWrapper();
    ASSERT_NE(wrapper, nullptr);
    // This reference is the test's own. The wrapper's member is replaced by the second show, and
    // the first controller is still needed afterwards to finish its screen.
    NSRef<GKGameCenterViewController> first = wrapper->m_LeaderboardController;
    EXPECT_EQ(root->PresentedViewController(), first.Get());
    EXPECT_EQ(first->LeaderboardTimeScope(), -1);
    EXPECT_FALSE(first->LeaderboardIdentifier());
    // A second show while it is up: the same controller object, a new screen (which UIKit does not
    // present over the first one).
    platform->ShowSpecificLeaderboardUI(GKText(), 1);
    EXPECT_EQ(platform->GetLeaderboardWrapper(), wrapper);
    EXPECT_NE(wrapper->m_LeaderboardController, first);
    EXPECT_EQ(wrapper->m_LeaderboardController->LeaderboardTimeScope(), -1);
    // Each show reports the focus as lost, even the second one, whose screen never comes up.
    EXPECT_EQ(Focus(), (std::vector<std::string>{"no focus", "no focus"}));
    // Finishing the first screen drops the shared wrapper although its member already points to
    // the second controller. The focus then comes back with a single "focus".
    first->Finish();
    EXPECT_EQ(platform->GetLeaderboardWrapper(), nullptr);
    EXPECT_EQ(root->PresentedViewController(), nullptr);
    EXPECT_EQ(Focus().back(), "focus");

    platform->ShowSpecificLeaderboardUI(GKText("harbour"), 1);
    // Held by reference before finishing, because the wrapper that leads to the controller is gone
    // once its screen has finished.
    NSRef<GKGameCenterViewController> specific = platform->GetLeaderboardWrapper()->m_LeaderboardController;
    specific->Finish();
    platform->ShowAchievementsUI();
    NSRef<GKGameCenterViewController> achievements = platform->GetAchievementWrapper()->m_AchievementsView;
    EXPECT_EQ(achievements->ViewState(), 1);
    achievements->Finish();
    EXPECT_EQ(platform->GetAchievementWrapper(), nullptr);
    // Four shows leave only three present and dismiss pairs: the second leaderboard screen was not
    // presented over the first, so the kit recorded nothing for it.
    EXPECT_EQ(kit->TakeRecords(), (std::vector<std::string>{"present leaderboards none", "dismiss leaderboards none", "present leaderboards harbour scope 1",
                                      "dismiss leaderboards harbour scope 1", "present achievements", "dismiss achievements"}));
}

TEST_F(GameCenterTest, OlderKitsTakeTheLeaderboardAsACategory)
{
    // The api entry makes the local service act like a kit without leaderboard identifiers, and
    // the platform has to choose the category instead.
    UseLocal(SignedInState("silent", R"(, "api": {"leaderboardIdentifier": false})"));
    platform->ShowSpecificLeaderboardUI(GKText("harbour"), 0);
    // A plain pointer is enough here, since this screen is not finished and the wrapper keeps its
    // controller.
    GKGameCenterViewController* controller = platform->GetLeaderboardWrapper()->m_LeaderboardController.Get();
    EXPECT_FALSE(controller->LeaderboardIdentifier());
    EXPECT_EQ(controller->LeaderboardCategory(), GKText("harbour"));
    // 0 is a scope that was really set. With no leaderboard chosen it would have stayed at -1, as
    // in the test before.
    EXPECT_EQ(controller->LeaderboardTimeScope(), 0);
}
