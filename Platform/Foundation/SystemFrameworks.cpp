// The system frameworks this machine stands in for, found by path as the platform's loader
// finds them. Frameworks without a stand-in (AdSupport, ...) are absent.
#include "Platform/AVKit/AVPlayerViewController.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/GameController/GCController.h"
#include "Platform/GameKit/GameKit.h"
#include "Platform/Metal/CAMetalLayer.h"
#include "Platform/Metal/MTLDevice.h"
#include "Platform/QuartzCore/LayerClass.h"

namespace
{
// Typed so that the compiler checks the signature before the cast below erases it; whoever looks
// the symbol up has to cast it back to this same function type.
NSRef<MTLDevice> (*const g_CreateDevice)() = &MTLCreateSystemDefaultDevice;

// The tables here end with a null pair, since callers get a bare pointer to the first entry and no
// count.
const SystemFrameworkSymbol g_MetalSymbols[] = {
    {"MTLCreateSystemDefaultDevice", reinterpret_cast<void*>(g_CreateDevice)},
    {nullptr, nullptr},
};

GCControllerClass g_GCControllerClass = {&GCController::Controllers};

const SystemFrameworkSymbol g_GameControllerSymbols[] = {
    {"GCController", &g_GCControllerClass},
    {nullptr, nullptr},
};

NSRef<CALayer> MakeSystemMetalLayer()
{
    return MakeNSRef<CAMetalLayer>();
}
NSRef<CALayer> MakeSystemEAGLLayer()
{
    return MakeNSRef<CAEAGLLayer>();
}
CALayerClass g_CAMetalLayerClass = {"CAMetalLayer", &MakeSystemMetalLayer};
// In none of the symbol tables here: code elsewhere reaches this record through
// CAEAGLLayerClass().
const CALayerClass g_CAEAGLLayerClass = {"CAEAGLLayer", &MakeSystemEAGLLayer};

const SystemFrameworkSymbol g_QuartzCoreSymbols[] = {
    {"CAMetalLayer", &g_CAMetalLayerClass},
    {nullptr, nullptr},
};

const SystemFrameworkSymbol g_AVKitSymbols[] = {
    {"AVPlayerViewController", &AVPlayerViewControllerClassRecord()},
    {nullptr, nullptr},
};

struct SystemFramework
{
    const char* path;
    const SystemFrameworkSymbol* symbols;
    bool (*present)(); // null: on every device
};

// Presence is stored as a function and not as a value, so it is asked at each lookup; the choice
// of a game-centre service can thus change the answer while the program runs.
const SystemFramework g_SystemFrameworks[] = {
    {kMetalFrameworkPath, g_MetalSymbols, nullptr},
    {kQuartzCoreFrameworkPath, g_QuartzCoreSymbols, nullptr},
    {kGameControllerFrameworkPath, g_GameControllerSymbols, &IsGameControllerFrameworkPresent},
    {kAVKitFrameworkPath, g_AVKitSymbols, nullptr},
    // Present only while a game-centre service is chosen (by default none is).
    {kGameKitFrameworkPath, GameKitFrameworkSymbols(), &IsGameKitFrameworkPresent},
};
} // namespace

const CALayerClass* CAEAGLLayerClass()
{
    return &g_CAEAGLLayerClass;
}

// The path has to match a row exactly. An unknown path and a listed framework that is not present
// both give null.
const SystemFrameworkSymbol* FindSystemFramework(const std::string& path)
{
    for (const SystemFramework& framework : g_SystemFrameworks)
        if (path == framework.path)
            return framework.present == nullptr || framework.present() ? framework.symbols : nullptr;
    return nullptr;
}
