// The image effects of a camera: script components on the camera's game object whose
// "OnRenderImage" post-processes the camera's picture. Two ordered lists (after the opaque
// queue; at the end of the camera), each sorted by kind and then by component order, and the
// chain that runs a list through temporary render textures: each effect reads the previous one's
// output and the last writes the chain's destination. Main thread; the callbacks run script code.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Interfaces/ICameraImageFilters.h"

class Camera;
class Object;
class RenderTexture;
struct RenderTextureDescriptor;
struct ShaderPassContext;

// One registered effect: `callback` is called with (target, source, destination).
struct ImageEffectEntry
{
    // The kinds: 0 ImageEffectOpaque, 1 plain, 2 ImageEffectAfterScale.
    enum Kind : int32_t
    {
        kOpaque = 0,
        kDefault = 1,
        kAfterScale = 2,
    };

    Object* target = nullptr;
    RenderImageFilterFunc callback = nullptr;
    bool transformsToLDR = false;
    int32_t kind = kDefault;
};

struct CameraImageEffects
{
    CameraImageEffects();
    dynamic_array<ImageEffectEntry> opaque; // kind 0 only
    dynamic_array<ImageEffectEntry> final;  // kinds 1 and 2
};

/// Registers the effect (an earlier entry of the same target and callback goes first).
void AddImageEffect(CameraImageEffects& effects, const ImageEffectEntry& entry);
/// Removes every entry of the target and callback from both lists.
void RemoveImageEffect(CameraImageEffects& effects, Object* target, RenderImageFilterFunc callback);

/// The opaque chain on the current camera stack's intermediate target; returns the target the
/// camera continues with.
RenderTexture* RenderOpaqueImageEffects(CameraImageEffects& effects);
/// The final chain from the stack's intermediate to its current target; returns the final target
/// for the last camera of the stack, else the stack's render target.
RenderTexture* RenderImageEffects(CameraImageEffects& effects);
/// Runs the list from `source` into `destination` (null: the back buffer); with no entry, copies
/// the source when the two differ. Nothing when the device cannot run image effects.
void RunImageEffectChain(ShaderPassContext& context, RenderTexture* source, RenderTexture* destination,
    const dynamic_array<ImageEffectEntry>& list);

/// A temporary "ImageEffects Temp" of the descriptor's size, dimension, slices and flags, one
/// sample, no depth, in the camera colour format for `hdr`.
RenderTexture* GetImageEffectTemp(const RenderTextureDescriptor& desc, bool hdr);
/// The same at the current camera's pixel size; a two-slice 2D array when `array`.
RenderTexture* GetScreenImageEffectTemp(bool hdr, bool array);

/// The camera image filters the scripting bridge reaches: published by the camera module's
/// initialisation (unless another is published), withdrawn by its clean-up.
ICameraImageFilters& GetCameraImageFilters();
void PublishCameraImageFilters();
void WithdrawCameraImageFilters();
