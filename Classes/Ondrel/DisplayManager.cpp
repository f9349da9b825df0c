/*
 * Keeps a DisplayConnection for each registered screen and drives its drawing surfaces through
 * OpenGL ES or Metal. Screen notifications add and remove connections in DisplayManager, which
 * then publishes the new list to the engine. Within a connection, InitRendering allocates the
 * surface record, RecreateSurface builds the parts that changed, and Present shows the frame and
 * applies a requested resolution. The record's api field tells which concrete type to cast to, so
 * it must match the allocated type. Plain functions name a display by its UIScreen address, and
 * EnsureDisplaySurface builds a surface on first need.
 */
#include "Classes/Ondrel/DisplayManager.h"

#include <cmath>
#include <cstring>

#include "Classes/Ondrel/GlesHelper.h"
#include "Classes/Ondrel/MetalHelper.h"
#include "Classes/OndrelAppController.h"
#include "Classes/UI/OndrelRenderingView.h"
#include "Platform/CoreVideo/CoreVideo.h"
#include "Platform/Foundation/NSAssertionHandler.h"
#include "Platform/Foundation/NSLog.h"
#include "PlatformDependent/iPhonePlayer/DisplayList.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceGlue.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

namespace DisplayManagerDetail
{
// Never destroyed: the manager outlives every static it observes (the notification centre).
NSRef<DisplayManager>& g_Instance = *new NSRef<DisplayManager>();

void ConnectionAssert(const char* method, const void* object, int line, const char* description)
{
    NSAssertionHandler::CurrentHandler().HandleFailureInMethod(method, object, "Classes/Ondrel/DisplayManager.cpp", line, description);
}

// The surface must not be null; callers establish that first.
bool IsMetal(const OndrelDisplaySurfaceBase* surface)
{
    return surface->api == apiMetal;
}

// An unchecked cast, valid only once the record's api is known not to be Metal.
OndrelDisplaySurfaceGLES* AsGLES(OndrelDisplaySurfaceBase* surface)
{
    return static_cast<OndrelDisplaySurfaceGLES*>(surface);
}
} // namespace DisplayManagerDetail

// ---- DisplayConnection ----------------------------------------------------------------------------

NSRef<DisplayConnection> DisplayConnection::Init(UIScreen* screen)
{
    NSRef<DisplayConnection> connection = NSRef<DisplayConnection>::Adopt(new DisplayConnection());
    connection->_screen = NSRef<UIScreen>(screen);
    if (screen != nullptr)
    {
        // The preferred mode is selected before the size is read, so _screenSize is that mode's
        // size until a view replaces it.
        screen->SetCurrentMode(screen->PreferredMode());
        screen->SetOverscanCompensation(2);
        connection->_screenSize = screen->CurrentMode()->Size();
    }
    return connection;
}

// Keeps a window and view and derives the size in pixels from the view's layer: bounds of 375 by
// 667 at scale 2 give 750 by 1334. Without a view the earlier size stays.
void DisplayConnection::CreateWithWindowAndView(UIWindow* window, UIView* view)
{
    _window = NSRef<UIWindow>(window);
    _view = NSRef<UIView>(view);
    if (view == nullptr)
        return;
    const CGRect bounds = view->Layer()->Bounds();
    const float scale = static_cast<float>(view->ContentScaleFactor());
    // Points are rounded before scaling, so 320.4 points at scale 2 count as 640 pixels.
    _screenSize = CGSize{scale * std::roundf(static_cast<float>(bounds.size.width)), scale * std::roundf(static_cast<float>(bounds.size.height))};
}

// Serves screens other than the main one, whose window and view come in through
// CreateWithWindowAndView. A second call finds _view set and changes nothing.
void DisplayConnection::CreateView(bool useForRendering, bool showRightAway)
{
    if (_screen.Get() == UIScreen::MainScreen())
    {
        DisplayManagerDetail::ConnectionAssert("-[DisplayConnection createView:showRightAway:]", this, __LINE__,
            "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
        return;
    }
    if (_view)
        return;
    const CGRect bounds = _screen->Bounds();
    NSRef<UIWindow> window = MakeNSRef<UIWindow>(bounds);
    window->SetScreen(_screen.Get());
    NSRef<UIView> view = useForRendering ? NSRef<UIView>(MakeNSRef<OndrelRenderingView>(bounds, OndrelSelectedRenderingAPI()))
                                         : MakeNSRef<UIView>(bounds);
    // The scale must be set before CreateWithWindowAndView, which multiplies the bounds by it to
    // get _screenSize.
    view->SetContentScaleFactor(ScreenScaleFactor(_screen.Get()));
    CreateWithWindowAndView(window.Get(), view.Get());
    if (showRightAway)
    {
        window->AddSubview(view.Get());
        window->MakeKeyAndVisible();
    }
}

// Hiding also takes the window off its screen, and showing puts it back on this connection's
// screen.
void DisplayConnection::ShouldShowWindow(bool show)
{
    if (!_window)
        return;
    _window->SetHidden(!show);
    _window->SetScreen(show ? _screen.Get() : nullptr);
}

// Allocates the record for the selected interface once; later calls keep it. The surfaces
// themselves are left to RecreateSurface.
void DisplayConnection::InitRendering()
{
    if (_surface != nullptr)
        return;
    const int api = OndrelSelectedRenderingAPI();
    if (api == apiMetal)
    {
        auto* surface = new OndrelDisplaySurfaceMTL();
        // The layer is null when there is no view or when its layer is of another class, so a
        // record can exist with nothing to draw to.
        surface->layer = NSRef<CAMetalLayer>(_view ? dynamic_cast<CAMetalLayer*>(_view->Layer()) : nullptr);
        surface->device = NSRef<MTLDevice>(GetMetalDevice());
        if (surface->device)
        {
            surface->commandQueue = surface->device->NewCommandQueue();
            surface->drawableCommandQueue = surface->device->NewCommandQueue();
        }
        _surface = surface;
    }
    else
    {
        auto* surface = new OndrelDisplaySurfaceGLES();
        surface->layer = NSRef<CAEAGLLayer>(_view ? dynamic_cast<CAEAGLLayer*>(_view->Layer()) : nullptr);
        EAGLContext* shared = GetEAGLContextForShell();
        // The new context is asked to share with the shell's context if there is one, else with
        // the one from GetEAGLContext, so that objects such as textures can be used across them.
        surface->context = CreateSharedContext(shared != nullptr ? shared : GetEAGLContext());
        _surface = surface;
    }
    // IsMetal and the typed accessors rely on this field to pick the record's concrete type.
    _surface->api = api;
}

// Brings the record in line with `params` and the view's present size and rebuilds only what
// differs. It compares first, then stores the new values, then builds; the answer tells the caller
// which parts were rebuilt.
SurfaceRecreation DisplayConnection::RecreateSurface(const RenderingSurfaceParams& params)
{
    using namespace DisplayManagerDetail;
    SurfaceRecreation done;
    InitRendering();
    OndrelDisplaySurfaceBase* surface = _surface;
    if (_view)
    {
        // Read again on each call, because the view may have been resized or rescaled since the
        // last one.
        const CGRect bounds = _view->Layer()->Bounds();
        const double scale = static_cast<float>(_view->ContentScaleFactor());
        _screenSize = CGSize{bounds.size.width * scale, bounds.size.height * scale};
    }
    const bool multisample = GetGlesSurfaceCaps().multisampleSupported;
    // Fractions are cut off, 640.8 becoming 640. A size of zero or below becomes 0, since
    // converting a double such as -1 to unsigned is undefined.
    const uint32_t systemWidth = _screenSize.width > 0.0 ? static_cast<uint32_t>(_screenSize.width) : 0;
    const uint32_t systemHeight = _screenSize.height > 0.0 ? static_cast<uint32_t>(_screenSize.height) : 0;
    // Until the assignments below, the record still holds the old values; storing the new ones
    // earlier would hide the changes from these comparisons.
    const bool systemChanged = systemWidth != surface->systemWidth || systemHeight != surface->systemHeight;
    // Without multisampling support, a different requested count is no change, and the record
    // keeps 0 samples.
    const bool samplesChanged = multisample && surface->sampleCount != params.sampleCount;
    // A render size of 0 or less means the system size. It is compared with the old system size
    // here, and a new system size is caught by systemChanged. With system and target both 750 by
    // 1334, asking for 0 by 0 changes nothing, while 375 by 667 rebuilds target, depth and render
    // surfaces but leaves an existing system surface alone.
    const bool targetChanged = (params.renderWidth > 0 ? surface->targetWidth != static_cast<uint32_t>(params.renderWidth)
                                                        : surface->targetWidth != surface->systemWidth) ||
                               (params.renderHeight > 0 ? surface->targetHeight != static_cast<uint32_t>(params.renderHeight)
                                                         : surface->targetHeight != surface->systemHeight);
    const bool cacheChanged = surface->useTextureCache != params.useTextureCache;
    const bool depthChanged = surface->noDepthStencil != params.disableDepthAndStencil;

    surface->noDepthStencil = params.disableDepthAndStencil;
    surface->systemWidth = systemWidth;
    surface->systemHeight = systemHeight;
    surface->targetWidth = params.renderWidth > 0 ? static_cast<uint32_t>(params.renderWidth) : systemWidth;
    surface->targetHeight = params.renderHeight > 0 ? static_cast<uint32_t>(params.renderHeight) : systemHeight;
    surface->sampleCount = multisample ? params.sampleCount : 0;
    surface->srgbFormat = params.srgb;
    surface->wideColorFormat = params.wideColor;
    surface->useTextureCache = params.useTextureCache;

    if (IsMetal(surface))
    {
        auto* metal = static_cast<OndrelDisplaySurfaceMTL*>(surface);
        metal->framebufferOnly = params.metalFramebufferOnly;
        // A missing drawable texture forces the system part even when the sizes agree.
        done.system = systemChanged || !metal->drawableTexture;
        done.target = systemChanged || targetChanged || samplesChanged || cacheChanged;
        done.depth = systemChanged || targetChanged || samplesChanged || depthChanged;
        done.handles = done.system || done.target;
        if (done.system)
            CreateSystemSurfaceMTL(metal);
        if (done.target)
            CreateTargetSurfaceMTL(metal);
        if (done.depth)
            CreateDepthSurfaceMTL(metal);
        // The render surfaces come last, after the system, target and depth parts have been
        // brought up to date.
        if (done.handles)
            CreateRenderSurfacesMTL(metal);
        MarkDisplaySurfaceChanged(_screen.Get());
        return done;
    }
    OndrelDisplaySurfaceGLES* gles = AsGLES(surface);
    if (!gles->layer || !gles->context)
    {
        // Static, so the message is logged once per process even if calls keep arriving without a
        // layer or context.
        static bool reported = false;
        if (!reported)
            NSLog("DisplayConnection: the display has no EAGL layer or context; no surface is created");
        reported = true;
        return done;
    }
    // A framebuffer name of 0 means that none exists yet; EnsureDisplaySurface uses the same test.
    done.system = systemChanged || gles->systemFramebuffer == 0;
    done.target = systemChanged || targetChanged || samplesChanged || cacheChanged;
    done.depth = systemChanged || targetChanged || samplesChanged || depthChanged;
    done.handles = done.target || done.system;
    if (done.system)
        CreateSystemSurfaceGLES(gles);
    if (done.target)
        CreateTargetSurfaceGLES(gles);
    if (done.depth)
        CreateDepthSurfaceGLES(gles);
    if (done.handles)
        CreateRenderSurfacesGLES(gles);
    MarkDisplaySurfaceChanged(_screen.Get());
    return done;
}

// Only records the wish, so it can be called in the middle of a frame without touching the
// surfaces. Of several requests before the next Present, the last one counts.
void DisplayConnection::RequestRenderingResolution(CGSize size)
{
    _requestedRenderingSize = size;
    _needRecreateSurface = true;
}

void DisplayConnection::Present()
{
    using namespace DisplayManagerDetail;
    if (_surface == nullptr)
        return;
    if (IsMetal(_surface))
    {
        PreparePresentMTL(static_cast<OndrelDisplaySurfaceMTL*>(_surface));
        PresentMTL(static_cast<OndrelDisplaySurfaceMTL*>(_surface));
    }
    else
    {
        PreparePresentGLES(AsGLES(_surface));
        PresentGLES(AsGLES(_surface));
    }
    // The rebuild waits until the frame has been presented, because the finished image is still in
    // the old surfaces.
    if (_needRecreateSurface)
    {
        RenderingSurfaceParams params;
        // Sample count, colour and depth settings are taken over from the record. A requested size
        // is cut to whole pixels, and 0 by 0 gives the system size.
        params.sampleCount = _surface->sampleCount;
        params.renderWidth = static_cast<int32_t>(_requestedRenderingSize.width);
        params.renderHeight = static_cast<int32_t>(_requestedRenderingSize.height);
        params.srgb = _surface->srgbFormat;
        params.wideColor = _surface->wideColorFormat;
        params.metalFramebufferOnly = 0;
        params.disableDepthAndStencil = _surface->noDepthStencil;
        params.useTextureCache = _surface->videoTextureCache != nullptr ? 1 : 0;
        RecreateSurface(params);
        _needRecreateSurface = false;
        // The size really in use replaces the request, so after asking for 0 by 0 this holds the
        // system size.
        _requestedRenderingSize = CGSize{static_cast<double>(_surface->targetWidth), static_cast<double>(_surface->targetHeight)};
    }
}

// A connection without a surface gives null quietly; only a record of the other interface asserts.
OndrelDisplaySurfaceGLES* DisplayConnection::SurfaceGLES() const
{
    if (_surface != nullptr && _surface->api == apiMetal)
    {
        DisplayManagerDetail::ConnectionAssert("-[DisplayConnection surfaceGLES]", this, __LINE__, "_surface->api != apiMetal");
        return nullptr;
    }
    return static_cast<OndrelDisplaySurfaceGLES*>(_surface);
}

OndrelDisplaySurfaceMTL* DisplayConnection::SurfaceMTL() const
{
    if (_surface != nullptr && _surface->api != apiMetal)
    {
        DisplayManagerDetail::ConnectionAssert("-[DisplayConnection surfaceMTL]", this, __LINE__, "_surface->api == apiMetal");
        return nullptr;
    }
    return static_cast<OndrelDisplaySurfaceMTL*>(_surface);
}

// The destroy calls work on the record, so they run before its references are dropped and it is
// deleted. The view and window go last.
DisplayConnection::~DisplayConnection()
{
    using namespace DisplayManagerDetail;
    if (_surface != nullptr)
    {
        if (IsMetal(_surface))
        {
            auto* metal = static_cast<OndrelDisplaySurfaceMTL*>(_surface);
            DestroySystemSurfaceMTL(metal);
            DestroyTargetSurfaceMTL(metal);
            DestroyDepthSurfaceMTL(metal);
            DestroyRenderSurfacesMTL(metal);
            for (NSRef<MTLTexture>& proxy : metal->proxyTextures)
                proxy.Reset();
            metal->drawableTexture.Reset();
            metal->drawable.Reset();
            metal->commandQueue.Reset();
            metal->drawableCommandQueue.Reset();
            metal->device.Reset();
            metal->layer.Reset();
            // Deleted through the concrete type, so the derived members are destroyed whether or
            // not the base has a virtual destructor.
            delete metal;
        }
        else
        {
            OndrelDisplaySurfaceGLES* gles = AsGLES(_surface);
            // Deleting GL objects needs a context, so these calls are skipped when none was
            // created; the render surfaces are destroyed either way.
            if (gles->context)
            {
                DestroySystemSurfaceGLES(gles);
                DestroyTargetSurfaceGLES(gles);
                DestroyDepthSurfaceGLES(gles);
            }
            DestroyRenderSurfacesGLES(gles);
            gles->context.Reset();
            gles->layer.Reset();
            delete gles;
        }
        _surface = nullptr;
    }
    _view.Reset();
    _window.Reset();
}

ShellSurfaceDesc TargetSurfaceDesc(const OndrelDisplaySurfaceBase& surface)
{
    ShellSurfaceDesc desc;
    desc.width = static_cast<int32_t>(surface.targetWidth);
    desc.height = static_cast<int32_t>(surface.targetHeight);
    desc.samples = surface.sampleCount;
    return desc;
}

ShellSurfaceDesc SystemSurfaceDesc(const OndrelDisplaySurfaceBase& surface)
{
    ShellSurfaceDesc desc;
    desc.width = static_cast<int32_t>(surface.systemWidth);
    desc.height = static_cast<int32_t>(surface.systemHeight);
    // One sample whatever the record's sampleCount, which describes the target surface.
    desc.samples = 1;
    return desc;
}

// Clears the caller's pointer as well, so a second call does nothing. The check is needed because
// CFRelease must not be given null.
void ReleaseSurfaceCoreVideoObject(NSObject*& object)
{
    if (object != nullptr)
        CFRelease(object);
    object = nullptr;
}

// A positive GetTargetContentScale wins over the native scale, and 1 replaces a native scale that
// is missing, zero or NaN. A native scale of 3 gives 3 with a target of 0, and 1.5 with a target
// of 1.5.
float ScreenScaleFactor(UIScreen* screen)
{
    double scale = screen != nullptr && screen->RespondsToSelector("nativeScale") ? screen->NativeScale() : 0.0;
    if (std::isnan(scale) || scale == 0.0)
        scale = 1.0;
    const float target = GetTargetContentScale(screen);
    return target > 0.0f ? target : static_cast<float>(scale);
}

// ---- DisplayManager -------------------------------------------------------------------------------

DisplayManager::DisplayManager()
{
    // Both callbacks capture `this`, so the destructor has to remove them before the manager is
    // gone.
    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    _connectToken = center.AddObserver(UIScreenDidConnectNotification, nullptr, [this](const NSNotification& n) { ScreenDidConnect(n); });
    _disconnectToken =
        center.AddObserver(UIScreenDidDisconnectNotification, nullptr, [this](const NSNotification& n) { ScreenDidDisconnect(n); });
    // Screens that are already connected are registered directly; later ones arrive by
    // notification. The main display can be looked up only after this loop.
    for (UIScreen* screen : UIScreen::Screens())
        RegisterScreen(screen);
    _mainDisplay = NSRef<DisplayConnection>(Display(UIScreen::MainScreen()));
}

DisplayManager::~DisplayManager()
{
    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    center.RemoveObserver(_connectToken);
    center.RemoveObserver(_disconnectToken);
}

// Has to run before the first Instance() call, which creates the manager by itself. Once a manager
// exists, this asserts and keeps it.
void DisplayManager::Initialize()
{
    if (DisplayManagerDetail::g_Instance)
    {
        NSAssertionHandler::CurrentHandler().HandleFailureInMethod("+[DisplayManager Initialize]", DisplayManagerDetail::g_Instance.Get(),
            "Classes/Ondrel/DisplayManager.cpp", __LINE__, "[DisplayManager Initialize] called after creating handler");
        return;
    }
    DisplayManagerDetail::g_Instance = NSRef<DisplayManager>::Adopt(new DisplayManager());
}

DisplayManager* DisplayManager::Instance()
{
    if (!DisplayManagerDetail::g_Instance)
        DisplayManagerDetail::g_Instance = NSRef<DisplayManager>::Adopt(new DisplayManager());
    return DisplayManagerDetail::g_Instance.Get();
}

// The next Instance() or Initialize() builds a new manager and registers the connected screens
// afresh.
void DisplayManager::ResetInstance()
{
    DisplayManagerDetail::g_Instance.Reset();
}

// A screen registered again keeps its place in the list but gets a new connection, and the list
// lets go of the old one.
void DisplayManager::RegisterScreen(UIScreen* screen)
{
    NSRef<DisplayConnection> connection = DisplayConnection::Init(screen);
    for (auto& entry : _displayConnection)
        if (entry.first.Get() == screen)
        {
            entry.second = connection;
            return;
        }
    _displayConnection.emplace_back(NSRef<UIScreen>(screen), connection);
}

// Asserts for a null key or one that is not a UIScreen; a screen that is not registered gives null
// without an assertion.
DisplayConnection* DisplayManager::operator[](NSObject* key) const
{
    auto* screen = dynamic_cast<UIScreen*>(key);
    if (screen == nullptr)
    {
        NSAssertionHandler::CurrentHandler().HandleFailureInMethod("-[DisplayManager objectForKeyedSubscript:]", this,
            "Classes/Ondrel/DisplayManager.cpp", __LINE__, "DisplayManager allows only UIScreen as subscript");
        return nullptr;
    }
    for (const auto& entry : _displayConnection)
        if (entry.first.Get() == screen)
            return entry.second.Get();
    return nullptr;
}

// Unlike operator[], this compares bare addresses and does not assert, so an outdated handle just
// gives null.
DisplayConnection* DisplayManager::DisplayForHandle(const void* display) const
{
    for (const auto& entry : _displayConnection)
        if (entry.first.Get() == display)
            return entry.second.Get();
    return nullptr;
}

// Goes through operator[], so a null screen asserts here too.
bool DisplayManager::DisplayAvailable(UIScreen* screen) const
{
    return (*this)[screen] != nullptr;
}

DisplayConnection* DisplayManager::Display(UIScreen* screen) const
{
    return (*this)[screen];
}

void DisplayManager::UpdateDisplayListInOndrel()
{
    // The main screen takes slot 0, the index MainDisplayIndex answers, and the loop skips it so
    // that it is not listed twice. With two further screens, count ends at 3; screens beyond
    // kMaxDisplays are left out.
    void* screens[kMaxDisplays] = {UIScreen::MainScreen()};
    uint32_t count = 1;
    for (const auto& entry : _displayConnection)
    {
        if (count == kMaxDisplays)
            break;
        if (entry.first.Get() != UIScreen::MainScreen())
            screens[count++] = entry.first.Get();
    }
    UpdateDisplayList(screens, count);
}

void DisplayManager::EnumerateDisplaysWithBlock(const std::function<void(DisplayConnection*)>& block) const
{
    // A copy: a block may change the map (a display's surface work never does, but be safe).
    const auto connections = _displayConnection;
    // Connections without a surface are skipped, so a block may use Surface() without a null
    // check. The copied entries also hold references, which keep each connection alive until the
    // loop ends.
    for (const auto& entry : connections)
        if (entry.second->Surface() != nullptr)
            block(entry.second.Get());
}

void DisplayManager::StartFrameRendering()
{
    EnumerateDisplaysWithBlock([](DisplayConnection* connection) {
        if (connection->Surface()->api == apiMetal)
            StartFrameRenderingMTL(static_cast<OndrelDisplaySurfaceMTL*>(connection->Surface()));
        else
            StartFrameRenderingGLES(DisplayManagerDetail::AsGLES(connection->Surface()));
    });
}

void DisplayManager::EndFrameRendering()
{
    EnumerateDisplaysWithBlock([](DisplayConnection* connection) {
        if (connection->Surface()->api == apiMetal)
            EndFrameRenderingMTL(static_cast<OndrelDisplaySurfaceMTL*>(connection->Surface()));
        else
            EndFrameRenderingGLES(DisplayManagerDetail::AsGLES(connection->Surface()));
    });
}

void DisplayManager::Present()
{
    EnumerateDisplaysWithBlock([](DisplayConnection* connection) { connection->Present(); });
}

void DisplayManager::ScreenDidConnect(const NSNotification& notification)
{
    auto* screen = dynamic_cast<UIScreen*>(notification.object);
    if (screen == nullptr)
        return;
    // Registered before the list is published, so the engine's handle for the new screen can
    // already be found.
    RegisterScreen(screen);
    UpdateDisplayListInOndrel();
}

void DisplayManager::ScreenDidDisconnect(const NSNotification& notification)
{
    auto* screen = dynamic_cast<UIScreen*>(notification.object);
    if (screen == nullptr)
        return;
    // Cameras must let go of the render buffers while these still exist: erasing the entry can
    // drop the last reference to the connection, whose destructor destroys them.
    if (DisplayConnection* connection = Display(screen); connection != nullptr && connection->Surface() != nullptr)
        DropCameraTargetsOnSurfaces(connection->Surface()->renderColorBuffer, connection->Surface()->renderDepthBuffer);
    for (auto it = _displayConnection.begin(); it != _displayConnection.end(); ++it)
        if (it->first.Get() == screen)
        {
            _displayConnection.erase(it);
            break;
        }
    UpdateDisplayListInOndrel();
}

// ---- plain functions ------------------------------------------------------------------------------

int GetDisplayCount()
{
    return static_cast<int>(DisplayManager::Instance()->DisplayCount());
}

namespace DisplayManagerDetail
{
// The connection of a display handle after EnsureDisplaySurface, or null for a display that is
// not connected (any more). The handle is only compared, never used: a screen that went away may
// be gone from memory too.
OndrelDisplaySurfaceBase* EnsuredSurface(void* display)
{
    if (display == nullptr)
        return nullptr;
    DisplayConnection* connection = DisplayManager::Instance()->DisplayForHandle(display);
    if (connection == nullptr)
        return nullptr;
    // Asking for a size can therefore create a window, a view and surfaces for a connected display
    // that has none.
    EnsureDisplaySurface(connection);
    return connection->Surface();
}
} // namespace DisplayManagerDetail

// For a null or unknown display the outputs keep the values the caller put in. Either pointer may
// be null to skip that dimension.
void GetDisplaySystemSize(void* display, int* width, int* height)
{
    if (OndrelDisplaySurfaceBase* surface = DisplayManagerDetail::EnsuredSurface(display))
    {
        if (width != nullptr)
            *width = static_cast<int>(surface->systemWidth);
        if (height != nullptr)
            *height = static_cast<int>(surface->systemHeight);
    }
}

// Gives the target size, which differs from the system size after a request such as 375 by 667 on
// a 750 by 1334 display. Outputs are left alone as in GetDisplaySystemSize.
void GetDisplayRenderingSize(void* display, int* width, int* height)
{
    if (OndrelDisplaySurfaceBase* surface = DisplayManagerDetail::EnsuredSurface(display))
    {
        if (width != nullptr)
            *width = static_cast<int>(surface->targetWidth);
        if (height != nullptr)
            *height = static_cast<int>(surface->targetHeight);
    }
}

void EnsureDisplaySurface(DisplayConnection* connection)
{
    if (connection == nullptr)
        return;
    // The main screen is left out because CreateView asserts for it.
    if (connection->View() == nullptr && connection->Screen() != UIScreen::MainScreen())
        connection->CreateView(true);
    const int api = OndrelSelectedRenderingAPI();
    OndrelDisplaySurfaceBase* surface = connection->Surface();
    // InitRendering can leave a record without surfaces, so a record alone proves nothing; the
    // first proxy texture or the system framebuffer shows whether they were built.
    const bool never = surface == nullptr || (surface->api == apiMetal ? !static_cast<OndrelDisplaySurfaceMTL*>(surface)->proxyTextures[0]
                                                                       : static_cast<OndrelDisplaySurfaceGLES*>(surface)->systemFramebuffer == 0);
    if (!never)
        return;
    RenderingSurfaceParams params;
    params.disableDepthAndStencil = GetDisableDepthAndStencilBuffers() ? 1 : 0;
    connection->RecreateSurface(params);
    // The main display's context is made current before its frame is started again below.
    if (api != apiMetal)
        EAGLContext::SetCurrentContext(GetMainDisplayGLESContext());
    DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
    if (main != nullptr && main->Surface() != nullptr && main->Surface()->api != apiMetal)
        StartFrameRenderingGLES(DisplayManagerDetail::AsGLES(main->Surface()));
}

int MainDisplayIndex()
{
    return 0;
}

// Null under Metal and until the main display has a surface record. The interface is checked
// before SurfaceGLES, which would assert for a Metal record.
EAGLContext* GetMainDisplayGLESContext()
{
    DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
    if (main == nullptr || main->Surface() == nullptr || main->Surface()->api == apiMetal)
        return nullptr;
    return main->SurfaceGLES()->context.Get();
}

EAGLContext* GetEngineGLESContext()
{
    return GetMainDisplayGLESContext();
}

void StartFrameRendering()
{
    DisplayManager::Instance()->StartFrameRendering();
}

// Destroys only the render surfaces; the system, target and depth parts are not touched here. A
// connection's destructor later calls the same functions on its record again.
void StartEngineDisplaysCleanup()
{
    DisplayManager::Instance()->EnumerateDisplaysWithBlock([](DisplayConnection* connection) {
        OndrelDisplaySurfaceBase* surface = connection->Surface();
        if (surface->api == apiMetal)
            DestroyRenderSurfacesMTL(static_cast<OndrelDisplaySurfaceMTL*>(surface));
        else
            DestroyRenderSurfacesGLES(DisplayManagerDetail::AsGLES(surface));
    });
}
