// Render textures as graphics start-up and context recovery see them: making a render texture
// (or the back buffer) the active target, the list of every render texture, and recreating or
// reloading every texture's GPU data. Main thread.
#pragma once

#include <cstdint>

class RenderTexture
{
public:
    // Makes `texture`, or the back buffer when null, the main device's render target. False
    // without a device.
    static bool SetActive(RenderTexture* texture, int mipLevel, int cubemapFace, int depthSlice = 0, uint32_t flags = 0);
};

// The record of all render textures: created at device initialisation, freed at teardown.
void CreateRenderTextureList();
void DestroyRenderTextureList();
bool RenderTextureListExists();

// Makes the back buffer active and recreates the surfaces of every render texture.
void RecreateAllRenderTextures();
// Asks every texture to recreate and/or upload its GPU data again.
void ReloadAllTextures(bool recreate, bool upload, uint32_t flags);
// How many times every texture was asked to reload; a texture compares it with its own.
uint32_t GetTextureReloadGeneration();
