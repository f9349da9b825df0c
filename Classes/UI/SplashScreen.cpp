/*
 * Puts up the launch screen, keeps it turned the right way while the device rotates, and takes it
 * down. ShowSplashScreen uses the storyboard when one can be loaded; otherwise
 * SplashScreenController::Create computes the settings, builds the view and orients it. Rotation
 * then reaches the view through the handlers in SplashScreenDetail, which either refresh its
 * content or put its fixed orientation back. Settings, view and controller are shared globals; the
 * storyboard path makes no view and HideSplashScreen drops it, so the handlers check it before
 * use.
 */
#include "Classes/UI/SplashScreen.h"

#include <algorithm>
#include <cstdio>

#include "Classes/ApplicationShell.h"
#include "Classes/Ondrel/DisplayManager.h"
#include "Classes/UI/OndrelView.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UINib.h"
#include "Platform/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

namespace SplashScreenDetail
{
SplashSettings g_Settings;
NSRef<SplashScreen> g_SplashView;
// Holds either the storyboard's initial controller or a SplashScreenController, hence the base
// type.
NSRef<UIViewController> g_SplashController;

bool HasLaunchStoryboard()
{
    return BundleHasResource(NSBundle::MainBundle(), "LaunchScreen", "storyboardc");
}

int64_t Idiom()
{
    return UIDevice::CurrentDevice()->UserInterfaceIdiom();
}

// Tests both sides because the bounds may be reported in either orientation: 568 matches 320 by
// 568 and 568 by 320.
bool ScreenSideIs(double points)
{
    const CGSize size = UIScreen::MainScreen()->Bounds().size;
    return size.width == points || size.height == points;
}

// Arguments beyond the format's %s count are ignored, so shorter patterns can leave b and c out. A
// result longer than 127 characters is cut off.
std::string Format(const char* format, const char* a, const char* b = "", const char* c = "")
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

void SplashWillRotate(UIViewController* self, int64_t toOrientation, double duration)
{
    if (g_Settings.splashIsOrientable && g_SplashView)
        g_SplashView->UpdateOrientation(ToInterfaceOrientation(ToScreenOrientation(toOrientation)));
    // The qualified call runs UIViewController's own version directly; a virtual call could come
    // back to this handler.
    self->UIViewController::WillRotateToInterfaceOrientation(toOrientation, duration);
}

// A splash with a fixed orientation is turned back once the rotation is over, because its
// transform is relative to the interface orientation on 8.0 and newer, and that has just changed.
void SplashDidRotate(UIViewController* self, int64_t fromOrientation)
{
    if (!g_Settings.splashIsOrientable && g_SplashView)
        ApplyOrientationToView(self, g_SplashView.Get(), g_Settings.defaultSplashOrientation);
    self->UIViewController::DidRotateFromInterfaceOrientation(fromOrientation);
}

void SplashWillTransition(UIViewController* self, CGSize size, UIViewControllerTransitionCoordinator* coordinator)
{
    // Without a coordinator the zero transform reads as a rotation of 0 degrees, so target is the
    // current orientation.
    const CGAffineTransform transform = coordinator != nullptr ? coordinator->TargetTransform() : CGAffineTransform{0, 0, 0, 0, 0, 0};
    const int64_t target = OrientationAfterTransform(CurrentScreenOrientation(self), transform);
    if (g_Settings.splashIsOrientable && g_SplashView)
        g_SplashView->UpdateOrientation(target);
    // The controller is held until the completion has run. The splash may have been hidden by
    // then, so the view is looked up again there rather than captured.
    if (coordinator != nullptr)
        coordinator->AnimateAlongsideTransition(nullptr, [keep = NSRef<UIViewController>(self)] {
            if (!g_Settings.splashIsOrientable && g_SplashView)
                ApplyOrientationToView(keep.Get(), g_SplashView.Get(), g_Settings.defaultSplashOrientation);
        });
    self->UIViewController::ViewWillTransitionToSize(size, coordinator);
}
} // namespace SplashScreenDetail

const SplashSettings& GetSplashSettings()
{
    return SplashScreenDetail::g_Settings;
}

// The allowed orientations win over the requested one: 3 in a portrait-only app gives "-Portrait".
// With no orientation allowed the result is "-Landscape".
const char* LaunchImageOrientationSuffix(int64_t orientation)
{
    const SplashSettings& s = SplashScreenDetail::g_Settings;
    const bool portrait = s.allowsPortrait || s.allowsPortraitUpsideDown;
    const bool landscape = s.allowsLandscapeRight || s.allowsLandscapeLeft;
    if ((orientation == 1 || orientation == 2) && portrait)
        return "-Portrait";
    if ((orientation == 3 || orientation == 4) && landscape)
        return "-Landscape";
    return portrait ? "-Portrait" : "-Landscape";
}

// The order is the priority, from names made for this screen down to the plain "LaunchImage",
// which is present for every device. An iPad at scale 2 in landscape on 7.0 or newer starts with
// "LaunchImage-700-Landscape@2x~ipad".
std::vector<std::string> LaunchImageCandidates(int64_t orientation)
{
    using SplashScreenDetail::Format;
    std::vector<std::string> names;
    const double scale = UIScreen::MainScreen()->Scale();
    const char* ios7 = g_SystemVersionFlags.ios70orNewer ? "-700" : "";
    const char* suffix = LaunchImageOrientationSuffix(orientation);
    if (SplashScreenDetail::Idiom() == 1)
        names.push_back(Format("LaunchImage%s%s%s~ipad", ios7, suffix, std::min(scale, 2.0) > 1.0 ? "@2x" : ""));
    else
    {
        if (SplashScreenDetail::ScreenSideIs(568))
        {
            names.push_back(Format("LaunchImage%s-568h@2x", ios7));
            names.push_back("LaunchImage~568h");
        }
        if (SplashScreenDetail::ScreenSideIs(667))
        {
            if (scale < 2.0)
                names.push_back("LaunchImage-800-667h");
            names.push_back("LaunchImage-800-667h@2x");
            names.push_back("LaunchImage~667h");
        }
        // This size and the next carry the orientation suffix in their names, unlike 568 and 667.
        // Below scale 3 the name without "@3x" goes first, so at scale 2 in portrait
        // "LaunchImage-800-Portrait-736h" precedes its "@3x" form.
        if (SplashScreenDetail::ScreenSideIs(736))
        {
            if (scale < 3.0)
                names.push_back(Format("LaunchImage-800%s-736h", suffix));
            names.push_back(Format("LaunchImage-800%s-736h@3x", suffix));
            names.push_back("LaunchImage~736h");
        }
        if (SplashScreenDetail::ScreenSideIs(812))
        {
            if (scale < 3.0)
                names.push_back(Format("LaunchImage-1100%s-2436h", suffix));
            names.push_back(Format("LaunchImage-1100%s-2436h@3x", suffix));
        }
        if (scale > 1.0)
            names.push_back("LaunchImage@2x");
    }
    names.push_back("LaunchImage");
    return names;
}

void SplashScreen::UpdateOrientation(int64_t orientation)
{
    // Holds a reference so that the view lives to the end of the method even if one of the calls
    // below drops the global one.
    NSRef<UIView> keep(this);
    const CGSize size = Bounds().size;
    const double scale = ScreenScaleFactor(UIScreen::MainScreen());
    // The size is reported in pixels: 320 by 568 points at scale 2 gives 640 by 1136. max keeps a
    // negative value from reaching the unsigned cast, where it would be undefined.
    OnScreenOrientationChanged(static_cast<unsigned>(std::max(0.0, size.width * scale)), static_cast<unsigned>(std::max(0.0, size.height * scale)),
        static_cast<int>(orientation));
    ReportSafeArea(this);
    if (SplashScreenDetail::HasLaunchStoryboard())
        return;
    const int64_t idiom = SplashScreenDetail::Idiom();
    const char* nibName = idiom == 1 ? "LaunchScreen-iPad" : idiom == 0 ? "LaunchScreen-iPhone" : nullptr;
    if (nibName != nullptr && SplashScreenDetail::g_Settings.usesLaunchScreenNib)
        if (NSRef<UINib> nib = UINib::NibWithName(nibName, nullptr))
        {
            // The nib is instantiated once and its first view kept, so later rotations reuse it.
            // Once the nib itself is found, launch images are not tried, even if it holds no view.
            if (!m_XibView)
            {
                std::vector<NSRef<UIView>> objects = nib->InstantiateWithOwner(nullptr);
                if (!objects.empty())
                {
                    m_XibView = objects.front();
                    AddSubview(m_XibView.Get());
                }
            }
            return;
        }
    const std::vector<std::string> names = LaunchImageCandidates(orientation);
    NSRef<UIImage> image;
    for (const std::string& name : names)
        if ((image = UIImage::ImageNamed(name)))
            break;
    // Runs when the first pass found nothing, and adds a lookup of each name as a png file in the
    // bundle.
    for (size_t i = 0; !image && i < names.size(); ++i)
    {
        image = UIImage::ImageNamed(names[i]);
        if (!image)
            image = UIImage::ImageWithContentsOfFile(NSBundle::MainBundle()->PathForResource(names[i], "png"));
    }
    // With no image found, whatever was shown before stays.
    if (!image)
        return;
    if (!m_ImageView)
    {
        m_ImageView = MakeNSRef<UIImageView>(image.Get());
        AddSubview(m_ImageView.Get());
    }
    else
        m_ImageView->SetImage(image.Get());
}

// The nib's view takes precedence, as in UpdateOrientation. Filling the bounds here makes the
// content follow when ApplyOrientationToView swaps the sides.
void SplashScreen::LayoutSubviews()
{
    if (m_XibView)
        m_XibView->SetFrame(Bounds());
    else if (m_ImageView)
        m_ImageView->SetFrame(Bounds());
}

SplashScreen* SplashScreen::Instance()
{
    return SplashScreenDetail::g_SplashView.Get();
}

// A superview holds its subviews, so resetting the references alone would leave them on screen.
void SplashScreen::FreeSubviews()
{
    if (m_ImageView)
        m_ImageView->RemoveFromSuperview();
    if (m_XibView)
        m_XibView->RemoveFromSuperview();
    m_ImageView.Reset();
    m_XibView.Reset();
}

SplashScreenController::SplashScreenController()
{
    AddViewControllerRotationHandling("SplashScreenController", &SplashScreenDetail::SplashWillRotate, &SplashScreenDetail::SplashDidRotate,
        &SplashScreenDetail::SplashWillTransition);
}

// Uses the same 1 << orientation bits as EnabledAutorotationOrientationMask: portrait and
// landscape right give 2 | 8 = 10. Create may already have cleared the landscape flags for a fixed
// splash.
uint64_t SplashScreenController::SupportedInterfaceOrientations() const
{
    const SplashSettings& s = SplashScreenDetail::g_Settings;
    return (s.allowsPortrait ? 2u : 0u) | (s.allowsPortraitUpsideDown ? 4u : 0u) | (s.allowsLandscapeRight ? 8u : 0u)
           | (s.allowsLandscapeLeft ? 16u : 0u);
}

UIViewController* SplashScreenController::Instance()
{
    return SplashScreenDetail::g_SplashController.Get();
}

void SplashScreenController::Create(UIWindow* window)
{
    using namespace SplashScreenDetail;
    SplashSettings& s = g_Settings;
    // Starts from defaults because the flags below are gathered with |= and would otherwise carry
    // over from an earlier call.
    s = SplashSettings();
    if (const PropertyListValue* list = NSBundle::MainBundle()->ObjectForInfoDictionaryKey("UISupportedInterfaceOrientations"))
        for (const PropertyListValue& item : list->GetArray())
        {
            if (item.GetKind() != PropertyListValue::Kind::kString)
                continue;
            const std::string& name = item.GetString();
            s.allowsPortrait |= name == "UIInterfaceOrientationPortrait";
            s.allowsPortraitUpsideDown |= name == "UIInterfaceOrientationPortraitUpsideDown";
            s.allowsLandscapeRight |= name == "UIInterfaceOrientationLandscapeRight";
            s.allowsLandscapeLeft |= name == "UIInterfaceOrientationLandscapeLeft";
        }
    const int64_t idiom = Idiom();
    s.splashIsOrientable = ScreenSideIs(736) || idiom != 0 || g_SystemVersionFlags.ios110orNewer;
    const char* storyboard = GetLaunchStoryboardName();
    // The null test has to come first, since building a std::string from a null pointer is
    // undefined.
    s.usesLaunchScreenNib = storyboard != nullptr && g_SystemVersionFlags.ios80orNewer
                            && std::string(storyboard) == (idiom != 0 ? "LaunchScreen-iPad" : "LaunchScreen-iPhone");
    s.defaultSplashOrientation = s.usesLaunchScreenNib && !s.allowsPortrait && !s.allowsPortraitUpsideDown ? 3 : 1;

    UIScreen* screen = UIScreen::MainScreen();
    g_SplashView = MakeNSRef<SplashScreen>(screen->Bounds());
    g_SplashView->SetContentScaleFactor(screen->Scale());
    if (s.splashIsOrientable)
    {
        g_SplashView->SetAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        g_SplashView->SetAutoresizesSubviews(true);
    }
    else
    {
        // A fixed splash needs one direction, so portrait wins over landscape. For a nib without
        // portrait, both landscapes reduce to right with the default left at 3, and left alone
        // makes the default 4.
        if (s.allowsPortrait || s.allowsPortraitUpsideDown)
            s.allowsLandscapeRight = s.allowsLandscapeLeft = false;
        if (s.allowsLandscapeLeft && s.usesLaunchScreenNib)
        {
            if (s.allowsLandscapeRight)
                s.allowsLandscapeLeft = false;
            else
                s.defaultSplashOrientation = 4;
        }
    }
    SetView(g_SplashView.Get());
    if (window != nullptr)
    {
        window->SetRootViewController(this);
        window->AddSubview(g_SplashView.Get());
        window->BringSubviewToFront(g_SplashView.Get());
    }
    const int64_t o = CurrentScreenOrientation(this);
    // Comes before the view is turned, because UpdateOrientation reports the bounds and
    // ApplyOrientationToView may swap them.
    g_SplashView->UpdateOrientation(o);
    int64_t apply = s.splashIsOrientable ? o : s.defaultSplashOrientation;
    // The images for these two phone sizes exist without an orientation suffix, so the splash is
    // laid out as portrait instead of following the interface.
    if (s.splashIsOrientable && idiom == 0 && !s.usesLaunchScreenNib && (ScreenSideIs(568) || ScreenSideIs(667)))
        apply = 1;
    ApplyOrientationToView(this, g_SplashView.Get(), apply);
}

void ShowSplashScreen(UIWindow* window)
{
    using namespace SplashScreenDetail;
    if (NSRef<UIStoryboard> storyboard = HasLaunchStoryboard() ? UIStoryboard::StoryboardWithName("LaunchScreen", nullptr) : nullptr)
    {
        g_SplashController = storyboard->InstantiateInitialViewController();
        if (window != nullptr)
            window->SetRootViewController(g_SplashController.Get());
    }
    else
    {
        NSRef<SplashScreenController> controller = MakeNSRef<SplashScreenController>();
        // Stored before Create runs, so that SplashScreenController::Instance already answers
        // during the calls Create makes.
        g_SplashController = controller;
        controller->Create(window);
    }
    if (window != nullptr)
        window->MakeKeyAndVisible();
}

// Does nothing harmful when no splash is up, and leaves the window's root view controller as it
// is. The settings survive; ResetSplashScreen clears them too.
void HideSplashScreen()
{
    using namespace SplashScreenDetail;
    if (g_SplashView)
    {
        g_SplashView->RemoveFromSuperview();
        g_SplashView->FreeSubviews();
    }
    g_SplashView.Reset();
    g_SplashController.Reset();
}

void ResetSplashScreen()
{
    HideSplashScreen();
    SplashScreenDetail::g_Settings = SplashSettings();
}
