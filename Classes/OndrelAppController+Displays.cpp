// The application controller's displays: the display manager with the main screen's connection,
// the engine's display list, the surface code once graphics are ready, the main display's surface and its present. Main thread only.
#include "Classes/Ondrel/DisplayManager.h"
#include "Classes/Ondrel/GlesHelper.h"
#include "Classes/Ondrel/MetalHelper.h"
#include "Classes/OndrelAppController.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/UI/OndrelView.h"
#include "Platform/EGL/MasterContext.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceGlue.h"

void OndrelAppController::InitializeDisplayManager()
{
    DisplayManager::Initialize();
    DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
    if (main != nullptr)
        main->CreateWithWindowAndView(_window.Get(), _ondrelView.Get());
    _mainDisplay = NSRef<NSObject>(main);
}

void OndrelAppController::UpdateDisplayListInOndrel()
{
    DisplayManager::Instance()->UpdateDisplayListInOndrel();
}

void OndrelAppController::InitializeRenderingSurfaceCode(int api)
{
    if (api == apiOpenGLES2 || api == apiOpenGLES3)
        InitRenderingGLES();
    else if (api == apiMetal)
        InitRenderingMTL();
}

void OndrelAppController::MainDisplayRenderingReady()
{
    DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
    if (main == nullptr)
        return;
    EnsureDisplaySurface(main);
    // A Metal display set up while the device was being created gets its engine handles now.
    if (OndrelDisplaySurfaceMTL* metal = main->Surface() != nullptr && main->Surface()->api == apiMetal ? main->SurfaceMTL() : nullptr)
    {
        if (metal->renderColorBuffer == nullptr)
            CreateRenderSurfacesMTL(metal);
    }
    if (IRenderPluginDelegate* delegate = RespondingRenderDelegate("mainDisplayInited:"))
        delegate->MainDisplayInited(main->Surface());
    if (::OndrelView* view = OndrelRootView())
        view->RecreateRenderingSurface();
    if (OndrelDisplaySurfaceBase* surface = main->Surface())
    {
        surface->captureEnabled = 1;
        // On Metal the first frame starts here (later ones start at each present): the displays
        // bind their proxies, so the first frame draws into a drawable as well.
        if (surface->api == apiMetal)
            DisplayManager::Instance()->StartFrameRendering();
        SetBackBufferSurfaces(surface->renderColorBuffer, surface->renderDepthBuffer);
    }
}

void OndrelAppController::PresentMainDisplay(const void*)
{
    if (DisplayConnection* main = DisplayManager::Instance()->MainDisplay())
        main->Present();
}

EAGLContext* OndrelAppController::MainDisplaySurfaceContext()
{
    EAGLContext* display = GetMainDisplayGLESContext();
    return display != nullptr ? display : GetEAGLContext();
}

EAGLContext* ShellMasterContext(int api)
{
    // The engine draws with the main display's own context: the display presents what it drew.
    if (OndrelSelectedRenderingAPI() != api)
        return nullptr;
    DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
    if (main == nullptr || main->View() == nullptr)
        return nullptr;
    main->InitRendering();
    return GetMainDisplayGLESContext();
}

void InitMainDisplayRendering()
{
    if (DisplayConnection* main = DisplayManager::Instance()->MainDisplay())
        EnsureDisplaySurface(main);
}
