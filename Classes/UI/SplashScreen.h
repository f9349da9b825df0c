// The launch screen shown from launch until the game's first frame: the launch storyboard when
// the bundle has one, else a launch nib or the best matching launch image, turned to the right
// orientation, in the window under its own controller. Nothing is drawn (images are only found).
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "Classes/UI/OndrelViewControllerBase+iOS.h"
#include "Platform/UIKit/UIImage.h"

class SplashScreen : public UIImageView
{
public:
    explicit SplashScreen(CGRect frame) : UIImageView(frame) {}
    const char* ClassName() const override { return "SplashScreen"; }
    /// Tells the screen manager the splash's size and orientation, then shows the nib or the image
    /// of that orientation (nothing more under a storyboard).
    void UpdateOrientation(int64_t orientation);
    void LayoutSubviews() override;
    /// The splash view, or null.
    static SplashScreen* Instance();
    void FreeSubviews();
    UIImageView* ImageView() const { return m_ImageView.Get(); }
    UIView* XibView() const { return m_XibView.Get(); }

private:
    NSRef<UIImageView> m_ImageView;
    NSRef<UIView> m_XibView;
};

class SplashScreenController : public OndrelViewControllerBase
{
public:
    /// Adds the splash's rotation handlers to its class.
    SplashScreenController();
    const char* ClassName() const override { return "SplashScreenController"; }
    void Create(UIWindow* window);
    bool ShouldAutorotate() const override { return true; }
    uint64_t SupportedInterfaceOrientations() const override;
    /// The splash controller, or null.
    static UIViewController* Instance();

protected:
    const char* RotationClassName() const override { return "SplashScreenController"; }
};

/// The splash settings `Create` computes.
struct SplashSettings
{
    bool allowsPortrait = false;
    bool allowsPortraitUpsideDown = false;
    bool allowsLandscapeRight = false;
    bool allowsLandscapeLeft = false;
    bool splashIsOrientable = false;
    bool usesLaunchScreenNib = false;
    int64_t defaultSplashOrientation = 1;
};
const SplashSettings& GetSplashSettings();

/// The launch-image names tried for the orientation, in order.
std::vector<std::string> LaunchImageCandidates(int64_t orientation);
/// "-Portrait" or "-Landscape" for the orientation and the allowed orientations.
const char* LaunchImageOrientationSuffix(int64_t orientation);

void ShowSplashScreen(UIWindow* window);
void HideSplashScreen();
/// Forgets the splash and its settings (tests).
void ResetSplashScreen();
