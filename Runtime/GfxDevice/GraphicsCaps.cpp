/*
 * Owns the single device-capabilities record, registers it during static initialisation so that
 * the runtime can create it at startup, and hands it out through GetGraphicsCaps. A call that
 * comes before that creation makes the record itself. Teardown frees only the six strings; the
 * record and its other fields stay.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/Utilities/RegisteredStatic.h"

namespace GraphicsCapsDetail
{
RegisteredStatic<GraphicsCaps> g_GraphicsCaps(kMemGfxDevice);

struct GraphicsCapsRegistration
{
    GraphicsCapsRegistration() { g_GraphicsCaps.Init("gGraphicsCaps", "GraphicsCaps", kRegisteredStaticCreateAtInitialize, 0); }
} g_GraphicsCapsRegistration;
} // namespace GraphicsCapsDetail

GraphicsCaps::GraphicsCaps()
    : rendererString(kMemGfxDevice)
    , vendorString(kMemGfxDevice)
    , driverVersionString(kMemGfxDevice)
    , fixedVersionString(kMemGfxDevice)
    , driverLibraryString(kMemGfxDevice)
    , versionString(kMemGfxDevice)
{
    // Until a backend says otherwise, every render-texture format can be made, and random writes
    // and blending are not what limits one.
    for (int i = 0; i < 28; ++i)
    {
        supportsRenderTextureFormat[i] = true;
        // The header gives this array and the next one no initialiser, so without this loop they
        // would hold indeterminate values.
        supportsRandomWriteOnRenderTextureFormat[i] = true;
        supportsBlendingOnRenderTextureFormat[i] = true;
    }
}

GraphicsCaps& GetGraphicsCaps()
{
    using namespace GraphicsCapsDetail;
    if (g_GraphicsCaps.Get() == nullptr)
        RegisteredStatic<GraphicsCaps>::Create(&g_GraphicsCaps);
    return *g_GraphicsCaps;
}

void FreeGraphicsCapsContents(GraphicsCaps& caps)
{
    caps.rendererString.deallocate();
    caps.vendorString.deallocate();
    caps.driverVersionString.deallocate();
    caps.fixedVersionString.deallocate();
    caps.driverLibraryString.deallocate();
    caps.versionString.deallocate();
}
