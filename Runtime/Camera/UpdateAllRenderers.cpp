// The per-frame renderer update that must come before any culling: particle jobs finished, each
// renderer type's frame update, then the renderers' transform processing into the scene's
// bounds. Lights and light-probe volumes add their updates here once they exist.
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Runtime/Interfaces/IParticleSystem.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"

void UpdateAllRenderers()
{
    if (IParticleSystem* particles = GetIParticleSystem())
        particles->SyncAllJobs();
    RendererScene* scene = GetRendererScene();
    RendererTransformHandlers* handlers = GetRendererTransformHandlers();
    if (scene != nullptr && handlers != nullptr)
    {
        handlers->CallRendererFrameUpdates(*scene);
        handlers->UpdateRendererTransforms(*scene);
    }
}
