/*
 * Answers the platform's questions to a view controller, turns its callbacks into notifications
 * and routes rotation through handlers kept in a shared table by class name. Constructing a
 * controller makes sure the base entry exists; each rotation callback then looks up its class,
 * falls back to the base entry and, if no handler is found, calls the platform's own method. The
 * default handlers bracket a turn, telling the application controller and the keyboard when it
 * begins and when it ends. Listeners are subscribed through a second table that ties each
 * notification to a selector and a member function.
 */
#include "Classes/UI/OndrelViewControllerBase+iOS.h"

#include <cstring>
#include <string>
#include <vector>

#include "Classes/ApplicationShell.h"
#include "Classes/OndrelAppController.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/Foundation/NSAssertionHandler.h"
#include "Platform/Foundation/NSBundle.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

namespace OndrelViewControllerDetail
{
constexpr const char* kSourceFile = "Classes/UI/OndrelViewControllerBase+iOS.cpp";

// The handlers of one class. AddViewControllerRotationHandling fills either willTransition or the
// will/did pair, not both, so a null pointer marks the form that is not in use.
struct RotationHandling
{
    std::string className;
    ViewControllerWillRotateHandler willRotate = nullptr;
    ViewControllerDidRotateHandler didRotate = nullptr;
    ViewControllerWillTransitionHandler willTransition = nullptr;
};
// FindRotationHandling returns pointers into this vector, so they hold only until the next entry
// is added or the table is cleared.
std::vector<RotationHandling> g_RotationHandling;

int g_StatusBarHidden = -1; // -1: not read yet
int g_StatusBarStyle = -1;

const RotationHandling* FindRotationHandling(const char* className)
{
    for (const RotationHandling& handling : g_RotationHandling)
        if (handling.className == className)
            return &handling;
    return nullptr;
}

const RotationHandling* HandlingFor(const char* className)
{
    // A class without an entry of its own shares the base's. The result is null only when neither
    // exists, as after ResetViewControllerState until another controller is constructed.
    const RotationHandling* handling = FindRotationHandling(className);
    return handling != nullptr ? handling : FindRotationHandling("OndrelViewControllerBase");
}

// A property-list value read as the platform's boolValue: numbers by their truth, strings by a
// leading "Y", "y", "T", "t" or a digit 1-9 after blanks.
bool InfoBoolValue(const PropertyListValue& value)
{
    if (value.IsNumber())
        return value.GetBool();
    if (value.GetKind() != PropertyListValue::Kind::kString)
        return false;
    for (char c : value.GetString())
    {
        if (c == ' ' || c == '\t' || c == '\n')
            continue;
        // The first character that is not blank decides: " Yes" is true and "no" is false. An
        // empty or all-blank string never gets here and is false.
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}

void ViewControllerWillRotate(UIViewController* self, int64_t toOrientation, double duration)
{
    // Animations stay on during the turn only if the system does the autorotation.
    // ViewControllerDidRotate switches them back on in either case.
    UIView::SetAnimationsEnabled(GetUseOSAutorotation());
    if (AppController != nullptr)
        AppController->InterfaceWillChangeOrientationTo(toOrientation);
    KeyboardDelegate::StartReorientation();
    PostRootViewControllerNotification(kOndrelInterfaceWillChangeOrientation);
    // The qualified name calls the platform's method directly. A plain virtual call would land in
    // OndrelViewControllerBase, which would find this handler again and recurse without end.
    self->UIViewController::WillRotateToInterfaceOrientation(toOrientation, duration);
}

void ViewControllerDidRotate(UIViewController* self, int64_t fromOrientation)
{
    // Laying out at once gives the view its new size before the application controller hears that
    // the turn is over. For an OndrelView this is also what marks the surface stale.
    if (UIView* view = self->View())
        view->LayoutSubviews();
    if (AppController != nullptr)
        AppController->InterfaceDidChangeOrientationFrom(fromOrientation);
    KeyboardDelegate::FinishReorientation();
    UIView::SetAnimationsEnabled(true);
    PostRootViewControllerNotification(kOndrelInterfaceDidChangeOrientation);
    self->UIViewController::DidRotateFromInterfaceOrientation(fromOrientation);
}

void ViewControllerWillTransitionToSize(UIViewController* self, CGSize size, UIViewControllerTransitionCoordinator* coordinator)
{
    const int64_t from = CurrentScreenOrientation(self);
    const CGAffineTransform transform = coordinator != nullptr ? coordinator->TargetTransform() : CGAffineTransform{0, 0, 0, 0, 0, 0};
    // The callback brings a size but no orientation, so the target is worked out from the current
    // orientation and the transform of the transition.
    const int64_t to = OrientationAfterTransform(from, transform);
    // The mask has bit n set for orientation n. A turn to 3 tests 1 << 3 = 8; a controller that
    // allows only orientation 1 has mask 2, and 8 & 2 is 0, so the turn is not announced. The
    // platform's method below still runs.
    if (self->SupportedInterfaceOrientations() & (uint64_t{1} << ToScreenOrientation(to)))
    {
        UIView::SetAnimationsEnabled(GetUseOSAutorotation());
        KeyboardDelegate::StartReorientation();
        if (AppController != nullptr)
            AppController->InterfaceWillChangeOrientationTo(ToScreenOrientation(to));
        if (coordinator != nullptr)
        {
            // Runs when the transition completes, after this function has returned. The captured
            // reference keeps the controller alive until then, and the old orientation is captured
            // by value because it could no longer be read from the screen.
            coordinator->AnimateAlongsideTransition(nullptr, [keep = NSRef<UIViewController>(self), from] {
                if (UIView* view = keep->View())
                    view->SetNeedsLayout();
                if (AppController != nullptr)
                    AppController->InterfaceDidChangeOrientationFrom(ToScreenOrientation(from));
                KeyboardDelegate::FinishReorientation();
                UIView::SetAnimationsEnabled(true);
            });
        }
    }
    self->UIViewController::ViewWillTransitionToSize(size, coordinator);
}

void AssertViewController(const char* method, const void* object, int line, const char* description)
{
    NSAssertionHandler::CurrentHandler().HandleFailureInMethod(method, object, kSourceFile, line, description);
}
} // namespace OndrelViewControllerDetail

OndrelViewControllerBase::OndrelViewControllerBase()
{
    // Runs for each controller, but only the first finds no entry and adds one. The name is a
    // literal, so a subclass with a different RotationClassName must add its own handlers or share
    // these.
    AddViewControllerDefaultRotationHandling("OndrelViewControllerBase");
}

// The rotation overrides exist on each instance, so the answer comes from the handler table
// instead. With the default handling on 8.0 and newer the transition selector is answered yes and
// the older pair no.
bool OndrelViewControllerBase::RespondsToSelector(const char* name) const
{
    const OndrelViewControllerDetail::RotationHandling* handling = OndrelViewControllerDetail::HandlingFor(RotationClassName());
    if (std::strcmp(name, "viewWillTransitionToSize:withTransitionCoordinator:") == 0)
        return handling != nullptr && handling->willTransition != nullptr;
    if (std::strcmp(name, "willRotateToInterfaceOrientation:duration:") == 0 || std::strcmp(name, "didRotateFromInterfaceOrientation:") == 0)
        return handling != nullptr && handling->willRotate != nullptr;
    return UIViewController::RespondsToSelector(name);
}

bool OndrelViewControllerBase::PrefersStatusBarHidden() const
{
    using namespace OndrelViewControllerDetail;
    // A negative value means not read yet; once it is 0 or 1 the property list is not consulted
    // again until ResetViewControllerState.
    if (g_StatusBarHidden < 0)
    {
        const PropertyListValue* value = NSBundle::MainBundle()->ObjectForInfoDictionaryKey("UIStatusBarHidden");
        g_StatusBarHidden = value == nullptr || InfoBoolValue(*value) ? 1 : 0;
    }
    return g_StatusBarHidden != 0;
}

int64_t OndrelViewControllerBase::PreferredStatusBarStyle() const
{
    using namespace OndrelViewControllerDetail;
    if (g_StatusBarStyle < 0)
    {
        const PropertyListValue* value = NSBundle::MainBundle()->ObjectForInfoDictionaryKey("UIStatusBarStyle");
        // The kind is checked before the string is read; a missing key or a value of another kind
        // gives 0.
        g_StatusBarStyle = value != nullptr && value->GetKind() == PropertyListValue::Kind::kString
                                   && value->GetString() == "UIStatusBarStyleLightContent"
                               ? 1
                               : 0;
    }
    return g_StatusBarStyle;
}

uint64_t OndrelViewControllerBase::PreferredScreenEdgesDeferringSystemGestures() const
{
    // Keeps the four edge bits (top 1, left 2, bottom 4, right 8) and drops the rest, so 21
    // becomes 5, top and bottom.
    return static_cast<uint64_t>(GetDeferSystemGesturesEdges()) & 15u;
}

bool OndrelViewControllerBase::PrefersHomeIndicatorAutoHidden() const
{
    return GetHideHomeButton();
}

void OndrelViewControllerBase::ViewWillLayoutSubviews()
{
    UIViewController::ViewWillLayoutSubviews();
    // Posted after the platform's own handling, so listeners run once that is done. The five
    // callbacks below keep the same order.
    PostRootViewControllerNotification(kOndrelViewWillLayoutSubviews);
}

void OndrelViewControllerBase::ViewDidLayoutSubviews()
{
    UIViewController::ViewDidLayoutSubviews();
    PostRootViewControllerNotification(kOndrelViewDidLayoutSubviews);
}

void OndrelViewControllerBase::ViewWillAppear(bool animated)
{
    UIViewController::ViewWillAppear(animated);
    PostRootViewControllerNotification(kOndrelViewWillAppear);
}

void OndrelViewControllerBase::ViewDidAppear(bool animated)
{
    UIViewController::ViewDidAppear(animated);
    PostRootViewControllerNotification(kOndrelViewDidAppear);
}

void OndrelViewControllerBase::ViewWillDisappear(bool animated)
{
    UIViewController::ViewWillDisappear(animated);
    PostRootViewControllerNotification(kOndrelViewWillDisappear);
}

void OndrelViewControllerBase::ViewDidDisappear(bool animated)
{
    UIViewController::ViewDidDisappear(animated);
    PostRootViewControllerNotification(kOndrelViewDidDisappear);
}

void OndrelViewControllerBase::ViewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator)
{
    const OndrelViewControllerDetail::RotationHandling* handling = OndrelViewControllerDetail::HandlingFor(RotationClassName());
    // The handler calls out to the application controller and the keyboard, and either could drop
    // the last other reference to this controller. Holding one here keeps it alive until the call
    // returns; the two rotation callbacks below do the same.
    NSRef<UIViewController> keep(this);
    if (handling != nullptr && handling->willTransition != nullptr)
        handling->willTransition(this, size, coordinator);
    else
        UIViewController::ViewWillTransitionToSize(size, coordinator);
}

void OndrelViewControllerBase::WillRotateToInterfaceOrientation(int64_t orientation, double duration)
{
    const OndrelViewControllerDetail::RotationHandling* handling = OndrelViewControllerDetail::HandlingFor(RotationClassName());
    NSRef<UIViewController> keep(this);
    // With the default handling on 8.0 and newer this pointer is null, because only the transition
    // handler was stored, and the platform's method runs instead.
    if (handling != nullptr && handling->willRotate != nullptr)
        handling->willRotate(this, orientation, duration);
    else
        UIViewController::WillRotateToInterfaceOrientation(orientation, duration);
}

void OndrelViewControllerBase::DidRotateFromInterfaceOrientation(int64_t fromOrientation)
{
    const OndrelViewControllerDetail::RotationHandling* handling = OndrelViewControllerDetail::HandlingFor(RotationClassName());
    NSRef<UIViewController> keep(this);
    if (handling != nullptr && handling->didRotate != nullptr)
        handling->didRotate(this, fromOrientation);
    else
        UIViewController::DidRotateFromInterfaceOrientation(fromOrientation);
}

uint64_t OndrelDefaultViewController::SupportedInterfaceOrientations() const
{
    // The failure is reported rather than returned: if the assertion handler comes back, the
    // caller still gets the mask.
    if (!IsAutoRotationRequested())
        OndrelViewControllerDetail::AssertViewController("-[OndrelDefaultViewController supportedInterfaceOrientations]", this, __LINE__,
            "OndrelDefaultViewController should be used only if ondrel is set to autorotate");
    return EnabledAutorotationOrientationMask();
}

template<int64_t kOrientation>
void OndrelFixedOrientationViewController<kOrientation>::ViewWillAppear(bool animated)
{
    // Comes before the base call, which posts kOndrelViewWillAppear, so listeners of that
    // notification run after the orientation has been reported.
    if (AppController != nullptr)
        AppController->UpdateAppOrientation(kOrientation);
    OndrelViewControllerBase::ViewWillAppear(animated);
}

// The member template is defined in this source file, so each orientation used elsewhere has to be
// instantiated here. A controller class for a further value would not link without its own line.
template class OndrelFixedOrientationViewController<1>;
template class OndrelFixedOrientationViewController<2>;
template class OndrelFixedOrientationViewController<3>;
template class OndrelFixedOrientationViewController<4>;

void AddViewControllerRotationHandling(const char* className, ViewControllerWillRotateHandler willRotate,
    ViewControllerDidRotateHandler didRotate, ViewControllerWillTransitionHandler willTransition)
{
    using namespace OndrelViewControllerDetail;
    if (FindRotationHandling(className) != nullptr)
        return; // the runtime refuses a method the class has
    RotationHandling handling;
    handling.className = className;
    if (willTransition != nullptr && g_SystemVersionFlags.ios80orNewer)
        handling.willTransition = willTransition;
    else
    {
        handling.willRotate = willRotate;
        handling.didRotate = didRotate;
    }
    g_RotationHandling.push_back(handling);
}

void AddViewControllerDefaultRotationHandling(const char* className)
{
    using namespace OndrelViewControllerDetail;
    AddViewControllerRotationHandling(className, &ViewControllerWillRotate, &ViewControllerDidRotate, &ViewControllerWillTransitionToSize);
}

void ResetViewControllerState()
{
    OndrelViewControllerDetail::g_RotationHandling.clear();
    OndrelViewControllerDetail::g_StatusBarHidden = -1;
    OndrelViewControllerDetail::g_StatusBarStyle = -1;
}

namespace OndrelViewControllerDetail
{
// Ties one notification to the selector an object must answer and the function to call. The
// pointers name virtual functions, so a call through them reaches the listener's override.
struct ListenerRow
{
    const char* notification;
    const char* selector;
    void (ViewControllerListener::*handler)(const NSNotification&);
};
// Registering and unregistering both walk this table, so a notification added here is covered by
// both.
const ListenerRow kListenerRows[] = {
    {kOndrelViewWillLayoutSubviews, "viewWillLayoutSubviews:", &ViewControllerListener::ViewWillLayoutSubviews},
    {kOndrelViewDidLayoutSubviews, "viewDidLayoutSubviews:", &ViewControllerListener::ViewDidLayoutSubviews},
    {kOndrelViewWillDisappear, "viewWillDisappear:", &ViewControllerListener::ViewWillDisappear},
    {kOndrelViewDidDisappear, "viewDidDisappear:", &ViewControllerListener::ViewDidDisappear},
    {kOndrelViewWillAppear, "viewWillAppear:", &ViewControllerListener::ViewWillAppear},
    {kOndrelViewDidAppear, "viewDidAppear:", &ViewControllerListener::ViewDidAppear},
    {kOndrelInterfaceWillChangeOrientation, "interfaceWillChangeOrientation:", &ViewControllerListener::InterfaceWillChangeOrientation},
    {kOndrelInterfaceDidChangeOrientation, "interfaceDidChangeOrientation:", &ViewControllerListener::InterfaceDidChangeOrientation},
};
} // namespace OndrelViewControllerDetail

void RegisterViewControllerListener(NSObject* object)
{
    // The two types are unrelated bases, so the cast has to be checked at run time. It gives null
    // for a null object as well as for one that is not a listener.
    auto* listener = dynamic_cast<ViewControllerListener*>(object);
    if (listener == nullptr)
        return;
    // The callback holds a bare pointer and does not itself keep the object alive, so the object
    // must be unregistered before it is destroyed. The null argument accepts the notification from
    // whichever object posts it.
    for (const OndrelViewControllerDetail::ListenerRow& row : OndrelViewControllerDetail::kListenerRows)
        if (object->RespondsToSelector(row.selector))
            NSNotificationCenter::DefaultCenter().AddObserver(object, row.notification, nullptr,
                [listener, handler = row.handler](const NSNotification& n) { (listener->*handler)(n); });
}

void UnregisterViewControllerListener(NSObject* object)
{
    // Asks neither for the listener type nor for the selectors, so removal does not depend on what
    // the object answers now.
    for (const OndrelViewControllerDetail::ListenerRow& row : OndrelViewControllerDetail::kListenerRows)
        NSNotificationCenter::DefaultCenter().RemoveObserver(object, row.notification);
}

void RefreshAutorotationOrientations()
{
    // Without an application controller the request is dropped, not kept for later.
    if (AppController != nullptr)
        AppController->ForceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded();
}
