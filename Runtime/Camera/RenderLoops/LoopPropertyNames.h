// The shader property names the render loops set (lights, the deferred buffers, motion vectors),
// resolved once at start-up and kept for the process lifetime.
#pragma once

#include "Runtime/Shaders/FastPropertyName.h"

struct LoopPropertyNames
{
    FastPropertyName lightPos, lightDir, lightColor, lightTexture0, lightBuffer, lightAsQuad, stencilNonBackground, shadowMapTexture;
    FastPropertyName cameraDepthTexture, cameraNormalsTexture, lastCameraDepthTexture, lastCameraNormalsTexture;
    FastPropertyName cameraReflectionsTexture;
    FastPropertyName cameraGBufferTexture[5]; // five consecutive ids
    FastPropertyName srcBlend, dstBlend;
    FastPropertyName hasLastPositionData, forceNoMotion, previousM, previousVP, nonJitteredVP, stereoPreviousVP,
        stereoNonJitteredVP, motionVectorDepthBias, cameraMotionVectorsTexture;
};

const LoopPropertyNames& GetLoopPropertyNames();
