/*
 * Redirects the camera into the target texture, makes it draw by an explicit call, then undoes the
 * redirection. The effect is optional and is looked up on each call, so a camera without one still
 * renders.
 */
#include "Game/Behaviours/SnapshotRenderer.h"

#include "Game/Util/LiveObjects.h"
#include "Game/Effects/ImageEffectBase.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
void SnapshotRenderer::RenderSnapshot()
{
    if (!IsLive(snapshotCamera))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"SnapshotRenderer: no camera to render"_ms), OndrelEngine::LogContextRef(this));
        return;
    }
    snapshotCamera->set_targetTexture(snapshotTarget);
    mr::Ref<ImageEffectBase> effect = snapshotCamera->GetComponent<ImageEffectBase>();
    if (IsLive(effect))
        effect->set_enabled(true);
    snapshotCamera->Render();
    if (IsLive(effect))
        effect->set_enabled(false);
    // Null sends the camera's output back to the screen; a target texture it had before the call
    // is not put back.
    snapshotCamera->set_targetTexture(nullptr);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::SnapshotRenderer, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SnapshotRenderer");
    MR_FIELD(c, snapshotCamera, mr::Public);
    MR_FIELD(c, snapshotTarget, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, RenderSnapshot, mr::Public);
}
