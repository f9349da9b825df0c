// Shared pieces of the OpenGL ES device tests on Mesa: a fixture that starts the device on the
// master context with a GLBackBuffer, restores every global it touched, and counting forwarders
// that wrap entries of the device's GL table (each call is logged by name, then forwarded).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/EGL/MasterContext.h"
#include "PlatformDependent/iPhonePlayer/PresentFrameGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Tests/Support/GLBackBuffer.h"
#include "Tests/Support/MesaGLTestEnvironment.h"

namespace GfxDeviceGLESTesting
{
inline std::vector<std::string>& CountedCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

template <int Id, typename R, typename... A>
struct CountingForwarder
{
    static inline R (*real)(A...) = nullptr;
    static inline const char* name = nullptr;
    static R Call(A... arguments)
    {
        CountedCalls().push_back(name);
        return real(arguments...);
    }
};

template <int Id, typename R, typename... A>
void InstallCounter(R (*&slot)(A...), const char* name)
{
    using Forwarder = CountingForwarder<Id, R, A...>;
    if (slot == nullptr || slot == &Forwarder::Call)
        return;
    Forwarder::real = slot;
    Forwarder::name = name;
    slot = &Forwarder::Call;
}

#define ONDREL_COUNT_GL(gl, slot) ::GfxDeviceGLESTesting::InstallCounter<__COUNTER__>((gl).slot, #slot)

/// Wraps the state, framebuffer and clear entries of the table.
inline void CountStateCalls(GLEntryPointsGLES& gl)
{
    ONDREL_COUNT_GL(gl, glEnable);
    ONDREL_COUNT_GL(gl, glDisable);
    ONDREL_COUNT_GL(gl, glColorMask);
    ONDREL_COUNT_GL(gl, glBlendFuncSeparate);
    ONDREL_COUNT_GL(gl, glBlendEquationSeparate);
    ONDREL_COUNT_GL(gl, glDepthFunc);
    ONDREL_COUNT_GL(gl, glDepthMask);
    ONDREL_COUNT_GL(gl, glStencilFuncSeparate);
    ONDREL_COUNT_GL(gl, glStencilOpSeparate);
    ONDREL_COUNT_GL(gl, glStencilMask);
    ONDREL_COUNT_GL(gl, glCullFace);
    ONDREL_COUNT_GL(gl, glFrontFace);
    ONDREL_COUNT_GL(gl, glPolygonOffset);
    ONDREL_COUNT_GL(gl, glBindFramebuffer);
    ONDREL_COUNT_GL(gl, glViewport);
    ONDREL_COUNT_GL(gl, glScissor);
    ONDREL_COUNT_GL(gl, glClear);
    ONDREL_COUNT_GL(gl, glGenFramebuffers);
    ONDREL_COUNT_GL(gl, glDeleteFramebuffers);
    ONDREL_COUNT_GL(gl, glDrawBuffers);
    ONDREL_COUNT_GL(gl, glBindSampler);
    ONDREL_COUNT_GL(gl, glInvalidateFramebuffer);
}

inline size_t CountOf(const std::string& name)
{
    size_t count = 0;
    for (const std::string& call : CountedCalls())
        count += call == name ? 1 : 0;
    return count;
}

/// The device on Mesa with a back buffer of the given size; globals restored at the end.
class GfxDeviceGLESMesa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MesaGLTestEnvironment::Prepare();
        m_SavedCaps = std::make_unique<GraphicsCaps>(GetGraphicsCaps());
        if (GetTextureIdMap() == nullptr)
        {
            CreateTextureIdMap();
            m_MadeTextureIdMap = true;
        }
        CountedCalls().clear();
    }

    void TearDown() override
    {
        StopDevice();
        SetSelectedRenderingAPI(3);
        SetGLContextLostForTesting(false);
        ParseCommandLine(0, nullptr);
        GetGraphicsCaps() = *m_SavedCaps;
        if (m_MadeTextureIdMap)
            DestroyTextureIdMap();
        CountedCalls().clear();
    }

    /// False (the test skips or fails) when Mesa gives no context.
    bool StartDevice(int renderer = kGfxRendererOpenGLES3x, int width = 320, int height = 240)
    {
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(renderer));
        if (device == nullptr)
            return false;
        backBuffer = std::make_unique<GLBackBuffer>(*device, width, height);
        return true;
    }

    void StopDevice()
    {
        backBuffer.reset();
        if (device != nullptr)
            ONDREL_DELETE(device, kMemGfxDevice);
        device = nullptr;
        ClearCurrentContext();
    }

    GLEntryPointsGLES& gl() { return device->GetWrapper().gl; }

    std::vector<uint8_t> Screenshot(int x, int y, int width, int height)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, 0);
        device->CaptureScreenshot(pixels.data(), RectInt{x, y, width, height});
        return pixels;
    }

    GfxDeviceGLES* device = nullptr;
    std::unique_ptr<GLBackBuffer> backBuffer;

private:
    std::unique_ptr<GraphicsCaps> m_SavedCaps;
    bool m_MadeTextureIdMap = false;
};
} // namespace GfxDeviceGLESTesting
