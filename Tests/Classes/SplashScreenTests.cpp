// The splash screen and the loading indicator through device profiles and bundles: candidate
// launch images, the two lookup passes, orientability, the allowed orientations, launch nibs and
// storyboards, and the indicator's style from the Info.plist.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/UI/ActivityIndicator.h"
#include "Classes/UI/SplashScreen.h"
#include "Platform/UIKit/InterfaceRotation.h"
#include "Platform/UIKit/UIScreen.h"
#include "Tests/Classes/ShellFixture.h"
#include "Tests/Classes/ViewTestSupport.h"

namespace
{
const char* const kSplashPortraitEntry = "<string>UIInterfaceOrientationPortrait</string>";
const char* const kSplashLandscapeRightEntry = "<string>UIInterfaceOrientationLandscapeRight</string>";
const char* const kSplashLandscapeLeftEntry = "<string>UIInterfaceOrientationLandscapeLeft</string>";

// Builds an Info.plist fragment, a key with its array, which tests can join to other key and value
// pairs. The order of the names is kept.
std::string Orientations(std::initializer_list<const char*> names)
{
    std::string entries = "<key>UISupportedInterfaceOrientations</key><array>";
    for (const char* name : names)
        entries += name;
    return entries + "</array>";
}

// Each test describes a device and a bundle through Show and then inspects the splash state, which
// is global. A test that calls Show again resets that state first with ResetSplashScreen, so that
// one device's result is not mistaken for the next one's.
class SplashScreenTest : public ShellFixture
{
protected:
    void TearDown() override
    {
        // The window and the bundle go before the base fixture takes down the state they were made
        // under.
        window.Reset();
        bundle.reset();
        ShellFixture::TearDown();
    }
    /// The device and the bundle, then the splash in a new window.
    void Show(double width, double height, double scale, int idiom, const char* system, const std::string& entries,
        std::initializer_list<const char*> files = {})
    {
        // The profile comes first because the window further down takes its size from the main
        // screen.
        UseDeviceProfile(MakeViewProfile(width, height, scale, idiom, system));
        bundle.reset(); // its end resets the main bundle: before the next one
        bundle = std::make_unique<ScopedTestBundle>(entries);
        // The files have to exist before the splash is shown, since showing it is what looks them
        // up. Their names are what these tests depend on.
        for (const char* file : files)
            bundle->Touch(file);
        window = MakeNSRef<UIWindow>(UIScreen::MainScreen()->Bounds());
        ShowSplashScreen(window.Get());
    }

    std::unique_ptr<ScopedTestBundle> bundle;
    NSRef<UIWindow> window;
};

TEST_F(SplashScreenTest, CandidateImagesFollowTheDevice)
{
    Show(375, 667, 2, 0, "11.4", Orientations({kSplashPortraitEntry}));
    // The list is in lookup order, from the name made for this device down to the plain one. The
    // argument is an interface orientation: 1 is portrait, 3 landscape right and 4 landscape left.
    EXPECT_EQ(LaunchImageCandidates(1),
        (std::vector<std::string>{"LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage@2x", "LaunchImage"}));
    ResetSplashScreen();
    Show(768, 1024, 2, 1, "9.3", Orientations({kSplashLandscapeLeftEntry, kSplashLandscapeRightEntry}));
    EXPECT_EQ(LaunchImageCandidates(3), (std::vector<std::string>{"LaunchImage-700-Landscape@2x~ipad", "LaunchImage"}));
    EXPECT_STREQ(LaunchImageOrientationSuffix(1), "-Landscape") << "no portrait allowed";
    ResetSplashScreen();
    Show(414, 736, 3, 0, "11.4", Orientations({kSplashPortraitEntry}));
    // At scale 3 the first name carries both the orientation and @3x, while the general fallback
    // is still the @2x one.
    EXPECT_EQ(LaunchImageCandidates(1),
        (std::vector<std::string>{"LaunchImage-800-Portrait-736h@3x", "LaunchImage~736h", "LaunchImage@2x", "LaunchImage"}));
    ResetSplashScreen();
    Show(320, 568, 1, 0, "6.1", Orientations({kSplashPortraitEntry}));
    // At scale 1 the general @2x fallback drops out, yet the first name keeps its @2x.
    EXPECT_EQ(LaunchImageCandidates(1), (std::vector<std::string>{"LaunchImage-700-568h@2x", "LaunchImage~568h", "LaunchImage"}))
        << "every system the shell runs on is 7.0 or newer";
}

TEST_F(SplashScreenTest, TheFirstFoundImageWinsAndNoneLeavesTheViewEmpty)
{
    Show(375, 667, 2, 0, "11.4", Orientations({kSplashPortraitEntry}));
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    // Without any image file the splash view still exists; it just has no image view inside.
    EXPECT_EQ(SplashScreen::Instance()->ImageView(), nullptr);
    ResetSplashScreen();
    // Of the four candidates for this device the second and the fourth exist. LaunchImage~667h
    // comes earlier in the candidate list and wins, although LaunchImage.png is named first here.
    Show(375, 667, 2, 0, "11.4", Orientations({kSplashPortraitEntry}), {"LaunchImage.png", "LaunchImage~667h.png"});
    ASSERT_NE(SplashScreen::Instance()->ImageView(), nullptr);
    const std::string path = SplashScreen::Instance()->ImageView()->Image()->Path();
    // Compares the file name alone, because the folder in front of it belongs to the test bundle.
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "LaunchImage~667h.png");
    EXPECT_EQ(window->RootViewController(), SplashScreenController::Instance());
    EXPECT_EQ(SplashScreen::Instance()->Superview(), window.Get());

    HideSplashScreen();
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(SplashScreenController::Instance(), nullptr);
}

TEST_F(SplashScreenTest, OrientabilityAndTheAllowedOrientations)
{
    // The two 320 x 568 rows differ in nothing but the system, 11.0 against 10.3, and give
    // opposite answers. The 414 x 736 phone and the iPad are orientable on 10.3 already.
    const struct
    {
        double width, height;
        int idiom;
        const char* system;
        bool orientable;
    } rows[] = {{414, 736, 0, "10.3", true}, {768, 1024, 1, "10.3", true}, {320, 568, 0, "11.0", true}, {320, 568, 0, "10.3", false},
        {375, 667, 0, "9.0", false}};
    for (const auto& row : rows)
    {
        ResetSplashScreen();
        Show(row.width, row.height, 2, row.idiom, row.system, Orientations({kSplashPortraitEntry, kSplashLandscapeLeftEntry, kSplashLandscapeRightEntry}));
        EXPECT_EQ(GetSplashSettings().splashIsOrientable, row.orientable) << row.height << " " << row.system;
        // A mask with one bit per orientation, 1 << value: portrait 1 << 1 = 2, landscape right 1
        // << 3 = 8 and landscape left 1 << 4 = 16, so all three allowed make 26 and portrait alone
        // makes 2.
        EXPECT_EQ(SplashScreenController::Instance()->SupportedInterfaceOrientations(), row.orientable ? 26u : 2u)
            << "a fixed phone splash allows portrait only";
    }
}

TEST_F(SplashScreenTest, ALaunchNibWithOnlyLandscapeLeftTurnsTheSplashToFour)
{
    // The nib is found by the name under the storyboard key plus ".nib". This phone on 10.3 has a
    // fixed splash, so the turn checked below comes from the allowed orientations and not from an
    // orientable splash.
    Show(320, 568, 2, 0, "10.3", "<key>UILaunchStoryboardName</key><string>LaunchScreen-iPhone</string>" + Orientations({kSplashLandscapeLeftEntry}),
        {"LaunchScreen-iPhone.nib"});
    const SplashSettings& settings = GetSplashSettings();
    EXPECT_TRUE(settings.usesLaunchScreenNib);
    EXPECT_FALSE(settings.splashIsOrientable);
    EXPECT_EQ(settings.defaultSplashOrientation, 4);
    // The nib's view takes the place of the launch image: one is set and the other stays null.
    EXPECT_NE(SplashScreen::Instance()->XibView(), nullptr);
    EXPECT_EQ(SplashScreen::Instance()->ImageView(), nullptr);
}

TEST_F(SplashScreenTest, AnOrientableSmallPhoneWithoutNibIsAppliedInPortrait)
{
    // Only landscape right is allowed: the interface turns to 3 when the splash controller comes.
    Show(320, 568, 2, 0, "11.0", Orientations({kSplashLandscapeRightEntry}));
    EXPECT_TRUE(GetSplashSettings().splashIsOrientable);
    EXPECT_EQ(CurrentInterfaceOrientation(), 3);
    EXPECT_FALSE(CGAffineTransformIsIdentity(SplashScreen::Instance()->Transform())) << "applied in portrait, turned from 3";
    ResetSplashScreen();
    // The first Show left the interface turned to 3. Without this reset the larger phone would
    // start from that orientation instead of from a fresh one.
    ResetInterfaceRotation();
    Show(414, 736, 2, 0, "11.0", Orientations({kSplashLandscapeRightEntry}));
    EXPECT_TRUE(CGAffineTransformIsIdentity(SplashScreen::Instance()->Transform())) << "applied in the interface's orientation";
}

TEST_F(SplashScreenTest, TheLaunchStoryboardsInitialControllerIsTheSplash)
{
    // The bundle has no launch storyboard key; the compiled storyboard is picked up by its file
    // name alone.
    Show(375, 667, 2, 0, "11.4", Orientations({kSplashPortraitEntry}), {"LaunchScreen.storyboardc"});
    ASSERT_NE(SplashScreenController::Instance(), nullptr);
    // The instance is now the storyboard's own plain controller. No splash view is made for it,
    // which is why SplashScreen::Instance() is null below although a splash is up.
    EXPECT_STREQ(SplashScreenController::Instance()->ClassName(), "UIViewController");
    EXPECT_EQ(window->RootViewController(), SplashScreenController::Instance());
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    EXPECT_TRUE(window->IsKeyWindow());
}

TEST_F(SplashScreenTest, TheIndicatorTakesThePlistStyleAndShowsOnce)
{
    const struct
    {
        // A string is read as a leading integer: " 12abc" skips the space and stops at the letter,
        // giving 12, while "abc" has no digits and gives 0, which is still a valid style. "-3"
        // gives a negative number and so no indicator, the same as a missing key. A true value
        // counts as 1.
        const char* entry; // the key's value, or null for a missing key
        int style;         // -1: no indicator
    } rows[] = {{nullptr, -1}, {"<integer>2</integer>", 2}, {"<string> 12abc</string>", 12}, {"<string>abc</string>", 0},
        {"<string>-3</string>", -1}, {"<true/>", 1}};
    for (const auto& row : rows)
    {
        // The rows share one test and the shell's state is global, so each row starts from a
        // cleared shell.
        ResetShellState();
        UseDeviceProfile(MakeViewProfile(375, 667, 2));
        ScopedTestBundle plist(row.entry != nullptr ? std::string("<key>Ondrel_LoadingActivityIndicatorStyle</key>") + row.entry : std::string());
        OndrelAppController& app = MakeController();
        app.SelectRenderingAPI();
        // The indicator has to appear as part of the launch itself; the test does not show it by
        // hand.
        app.ApplicationDidFinishLaunching(nullptr, PropertyListValue());
        ActivityIndicator* indicator = ActivityIndicator::Instance();
        if (row.style < 0)
        {
            EXPECT_EQ(indicator, nullptr) << (row.entry != nullptr ? row.entry : "missing");
            continue;
        }
        ASSERT_NE(indicator, nullptr) << row.entry;
        EXPECT_EQ(indicator->ActivityIndicatorViewStyle(), row.style) << row.entry;
        EXPECT_TRUE(indicator->IsAnimating());
        EXPECT_EQ(indicator->Parent(), SplashScreen::Instance());
        // Asks for a different style, so a second call that replaced the indicator would be
        // noticed by the changed instance.
        ShowActivityIndicator(SplashScreen::Instance(), 5);
        EXPECT_EQ(ActivityIndicator::Instance(), indicator) << "a second show does nothing";
        HideActivityIndicator();
        EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
        controller.Reset();
    }
}
} // namespace
