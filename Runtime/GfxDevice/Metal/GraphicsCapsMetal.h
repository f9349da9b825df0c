// The Metal part of the capability record: feature-set and OS-version facts the Metal backend
// branches on. Filled once when the device is created; read without locks afterwards.
#pragma once

#include <cstdint>

struct GraphicsCapsMetal
{
    uint8_t hasStoreAndMultisampleResolve = 0; // an MSAA attachment can be stored and resolved in one store action
    uint8_t useUnknownStoreAction = 0;         // every attachment's store action is left unknown
    uint8_t resetMultisampleFlagsOnTargetSwitch = 0;
    uint8_t hasDepthResolve = 0;               // depth and stencil MSAA attachments resolve into single-sample textures
    uint8_t hasGPUIndirectArgs = 0;
    uint8_t hasComputePipelineDescriptor = 0;
    uint8_t swapStencilFacesWhenFlipped = 0;
    uint8_t keepComputePipelinesOnDestroy = 0;
    uint8_t hasSetBufferOffset = 0;
    uint8_t hasTextureViewSliceLevel = 0;
    uint8_t vendorIsAMD = 0;
    uint8_t vendorIsApple = 0;
    uint8_t vendorIsIntel = 0;
    uint8_t vendorIsNVIDIA = 0;
    uint8_t hasFeatureSetFamily2 = 0;
};
