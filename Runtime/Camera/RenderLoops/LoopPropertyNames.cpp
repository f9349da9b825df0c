/*
 * Holds one static record of shader property names and hands it out by const reference. A second
 * static object fills the record from its constructor, so no caller has to start it. The record is
 * declared first, and statics in one source file are constructed in order of declaration, so it
 * exists before the constructor writes to it.
 */
#include "Runtime/Camera/RenderLoops/LoopPropertyNames.h"

namespace
{
LoopPropertyNames g_LoopPropertyNames;

// Queued now, resolved when the property-name registry starts (the names are literals and the
// record is static, so both outlive that moment).
struct LoopPropertyNamesRegistration
{
    LoopPropertyNamesRegistration()
    {
        LoopPropertyNames& n = g_LoopPropertyNames;
        n.lightPos.Init("_LightPos");
        n.lightDir.Init("_LightDir");
        n.lightColor.Init("_LightColor");
        n.lightTexture0.Init("_LightTexture0");
        n.lightBuffer.Init("_LightBuffer");
        n.lightAsQuad.Init("_LightAsQuad");
        n.stencilNonBackground.Init("_StencilNonBackground");
        n.shadowMapTexture.Init("_ShadowMapTexture");
        n.cameraDepthTexture.Init("_CameraDepthTexture");
        n.cameraNormalsTexture.Init("_CameraNormalsTexture");
        n.lastCameraDepthTexture.Init("_LastCameraDepthTexture");
        n.lastCameraNormalsTexture.Init("_LastCameraNormalsTexture");
        n.cameraReflectionsTexture.Init("_CameraReflectionsTexture");
        // The array position matches the digit at the end of the name, so slot 3 gets
        // "_CameraGBufferTexture3"; code that indexes the slots depends on this order.
        static const char* const kGBuffers[5] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1", "_CameraGBufferTexture2",
            "_CameraGBufferTexture3", "_CameraGBufferTexture4"};
        for (int i = 0; i < 5; ++i)
            n.cameraGBufferTexture[i].Init(kGBuffers[i]);
        n.srcBlend.Init("_SrcBlend");
        n.dstBlend.Init("_DstBlend");
        n.hasLastPositionData.Init("_HasLastPositionData");
        n.forceNoMotion.Init("_ForceNoMotion");
        n.previousM.Init("_PreviousM");
        n.previousVP.Init("_PreviousVP");
        n.nonJitteredVP.Init("_NonJitteredVP");
        n.stereoPreviousVP.Init("_StereoPreviousVP");
        n.stereoNonJitteredVP.Init("_StereoNonJitteredVP");
        n.motionVectorDepthBias.Init("_MotionVectorDepthBias");
        n.cameraMotionVectorsTexture.Init("_CameraMotionVectorsTexture");
    }
} g_LoopPropertyNamesRegistration;
} // namespace

// Returns the record as it stands, without checking that the names are resolved, so code that runs
// during static construction must not rely on the ids.
const LoopPropertyNames& GetLoopPropertyNames()
{
    return g_LoopPropertyNames;
}
