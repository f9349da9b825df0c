/*
 * Routes the controller's replaceable methods through one global record of function pointers. Each
 * call reads its slot afresh, so a change also reaches controllers that already exist. An empty
 * slot falls back to UIViewController or, for the picture-in-picture setter, does nothing.
 */
#include "Platform/AVKit/AVPlayerViewController.h"

#include <cstring>

namespace
{
NSRef<AVPlayerViewController> MakeAVPlayerViewController()
{
    return MakeNSRef<AVPlayerViewController>();
}

AVPlayerViewControllerClass g_AVPlayerViewControllerClass = {&MakeAVPlayerViewController, nullptr, nullptr, nullptr};
} // namespace

AVPlayerViewControllerClass& AVPlayerViewControllerClassRecord()
{
    return g_AVPlayerViewControllerClass;
}

void ResetAVPlayerViewControllerClass()
{
    // Assigned in place, so a reference taken earlier from AVPlayerViewControllerClassRecord stays
    // valid and sees the reset.
    g_AVPlayerViewControllerClass = AVPlayerViewControllerClass{&MakeAVPlayerViewController, nullptr, nullptr, nullptr};
}

AVPlayerViewController::AVPlayerViewController()
{
    NSRef<UIView> view = MakeNSRef<UIView>();
    SetView(view.Get());
}

bool AVPlayerViewController::RespondsToSelector(const char* name) const
{
    // The answer follows the slot at the time of the call: it turns true once an implementation is
    // installed and false again after a reset. The match is exact, trailing colon included.
    if (std::strcmp(name, "setAllowsPictureInPicturePlayback:") == 0)
        return g_AVPlayerViewControllerClass.setAllowsPictureInPicturePlayback != nullptr;
    return UIViewController::RespondsToSelector(name);
}

void AVPlayerViewController::SetAllowsPictureInPicturePlayback(bool allows)
{
    if (auto method = g_AVPlayerViewControllerClass.setAllowsPictureInPicturePlayback)
        method(this, allows);
}

uint64_t AVPlayerViewController::SupportedInterfaceOrientations() const
{
    if (auto method = g_AVPlayerViewControllerClass.supportedInterfaceOrientations)
        return method(this);
    return UIViewController::SupportedInterfaceOrientations();
}

bool AVPlayerViewController::PrefersStatusBarHidden() const
{
    if (auto method = g_AVPlayerViewControllerClass.prefersStatusBarHidden)
        return method(this);
    return UIViewController::PrefersStatusBarHidden();
}
