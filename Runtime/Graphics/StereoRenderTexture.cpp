// The stereo render-texture holder: the temporary texture, or pair of them, a camera renders
// its eyes into. Misuse in either direction is reported and changes nothing. Main thread.
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Logging/LogAssert.h"

void StereoRenderTexture::Allocate(const RenderTextureDescriptor& desc)
{
    Allocate(desc, GetRenderBufferManager());
}

void StereoRenderTexture::Allocate(const RenderTextureDescriptor& desc, RenderBufferManager& pool)
{
    if (allocated)
    {
        ErrorString("StereoRenderTexture already allocated.");
        return;
    }
    allocated = true;
    RenderTextureDescriptor leftDesc = desc;
    left = pool.GetTempBuffer(leftDesc);
    // Usage 1 renders the eyes apart; any other usage shares one texture between them.
    RenderTextureDescriptor rightDesc = desc;
    right = desc.vrUsage == 1 ? pool.GetTempBuffer(rightDesc) : nullptr;
}

void StereoRenderTexture::Release()
{
    Release(GetRenderBufferManager());
}

void StereoRenderTexture::Release(RenderBufferManager& pool)
{
    if (!allocated)
    {
        ErrorString("Can't release a temp StereoRenderTexture that is not allocated.");
        return;
    }
    if (left != nullptr)
        pool.ReleaseTempBuffer(left);
    if (right != nullptr)
        pool.ReleaseTempBuffer(right);
    left = right = nullptr;
    allocated = false;
}
