/*
 * Clears the chosen buffers with a single clear call: each buffer asked for first gets its write
 * mask opened through the device state, then adds its bit to the mask, because GL applies the
 * current write masks to clears as well.
 */
#include "Runtime/GfxDevice/GLES/ClearGLES.h"

#include "Runtime/GfxDevice/GLES/DeviceStateGLES.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

void ClearWithFullWriteMasks(GLWrapperGLES& wrapper, DeviceStateGLES* state, bool clearColor, bool clearDepth, bool clearStencil,
    const ColorRGBAf& color, int stencilValue, float depthValue)
{
    GLbitfield mask = 0;
    if (clearColor)
    {
        if (state != nullptr)
            state->ApplyBlendState(state->WithColorMask(nullptr, 15), 1);
        mask |= GL_COLOR_BUFFER_BIT;
        // The coverage buffer of the coverage-sampling extension is cleared with the colour.
        if (GetGraphicsCaps().gles.hasCoverageSample)
            mask |= 0x8000;
    }
    if (clearDepth)
    {
        if (state != nullptr)
            state->ApplyDepthState(state->WithDepthWrite(nullptr, true));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearStencil)
    {
        // The current reference is handed back unchanged, because ApplyStencilState sets the state
        // and the reference together.
        if (state != nullptr)
            state->ApplyStencilState(state->WithStencilWriteMask(nullptr, 255), state->GetStencilReference());
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    wrapper.Clear(mask, rgba, false, stencilValue, depthValue);
}
