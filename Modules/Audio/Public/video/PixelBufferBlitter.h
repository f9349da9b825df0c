// How the engine's video playback turns the loader's BGRA pixel buffers into a texture: the frame
// is copied into the CPU data of a Texture2D and goes to the device by the texture's own upload.
#pragma once

class CVPixelBuffer;
class Texture2D;
class TextureCache;

struct PixelBufferBlitter
{
    TextureCache* textureCache = nullptr;
    Texture2D* texture = nullptr;

    /// Puts the frame into `texture` (made again as a one-level BGRA32 texture of the frame's size
    /// when it is not one already) and uploads it, upright as every texture is stored: the frame's
    /// bottom row is texel row 0. False, with a logged error, without a texture or for a frame
    /// that is not BGRA; the texture then keeps what it had.
    bool Blit(const CVPixelBuffer& frame);
};
