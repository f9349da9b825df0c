// The Metal device tests' fixture: a fresh stand-in profile, strict validation (any validation
// failure fails the test unless a case expects it), saved graphics caps, a texture-id map, the
// display double and the frame counters reset; TearDown lets the stand-in GPU finish, destroys
// the device and checks that no stand-in object of the device is left.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Console/Console.h"
#include "Platform/Metal/MTLObjects.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Tests/Support/MetalDisplayDouble.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace MetalDeviceTestFixtureDetail
{
inline std::vector<std::string>& ExpectedFailures()
{
    static std::vector<std::string> failures;
    return failures;
}
inline bool& ExpectingFailures()
{
    static bool expecting = false;
    return expecting;
}
inline void StrictValidation(const char* message)
{
    if (ExpectingFailures())
        ExpectedFailures().push_back(message);
    else
        ADD_FAILURE() << "Metal validation: " << message;
}
} // namespace MetalDeviceTestFixtureDetail

/// Console text written while alive (one at a time).
class ScopedConsoleCapture
{
public:
    ScopedConsoleCapture() : m_Previous(GetConsolePrintHook())
    {
        Current() = this;
        SetConsolePrintHook(&Hook);
    }
    ~ScopedConsoleCapture()
    {
        SetConsolePrintHook(m_Previous);
        Current() = nullptr;
    }
    std::string text;

private:
    static ScopedConsoleCapture*& Current()
    {
        static ScopedConsoleCapture* current = nullptr;
        return current;
    }
    static int Hook(int, const char* format, va_list args)
    {
        char line[512];
        std::vsnprintf(line, sizeof(line), format, args);
        if (Current() != nullptr)
            Current()->text += line;
        return 0;
    }
    ConsolePrintHook m_Previous;
};

/// Every byte of one level of one slice of a single-sample texture.
inline std::vector<uint8_t> ReadMetalTexture(MTLTexture* texture, uint32_t level = 0, uint32_t slice = 0)
{
    std::vector<uint8_t> bytes(texture->LevelSliceBytes(level));
    texture->GetBytes(bytes.data(), texture->LevelRowBytes(level), 0,
        MTLRegionMake2D(0, 0, texture->LevelWidth(level), texture->LevelHeight(level)), level, slice);
    return bytes;
}

/// The commands of a name recorded so far in the device's open command buffer.
inline std::vector<const MTLCommandRecord*> RecordedMetalCommands(const char* name)
{
    std::vector<const MTLCommandRecord*> found;
    if (MTLCommandBuffer* buffer = GetCurrentMetalCommandBuffer())
        for (const auto& record : buffer->Log())
            if (record.name == name)
                found.push_back(&record);
    return found;
}

class MetalDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetMTLStandInProfile();
        SetMTLValidationHandler(&MetalDeviceTestFixtureDetail::StrictValidation);
        MetalDeviceTestFixtureDetail::ExpectingFailures() = false;
        MetalDeviceTestFixtureDetail::ExpectedFailures().clear();
        ResetMTLDrawnReadbackCount();
        gMetalFrameIndex.store(1);
        gMetalCompletedFrameIndex.store(0);
        m_CreatedMap = GetTextureIdMap() == nullptr;
        if (m_CreatedMap)
            CreateTextureIdMap();
        m_Display = std::make_unique<MetalDisplayDouble>();
    }

    void TearDown() override
    {
        MTLStandInHoldCompletion(false);
        MTLStandInWaitIdle();
        DestroyDevice();
        m_Display.reset();
        EXPECT_EQ(MTLLiveObjectTotal(), 0) << MTLDescribeLiveObjects();
        if (m_CreatedMap)
            DestroyTextureIdMap();
        SetMTLValidationHandler(nullptr);
        ResetMTLStandInProfile();
    }

    GfxDeviceMetal* CreateDevice()
    {
        m_Device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal());
        return m_Device;
    }

    // Creates the device and starts its first frame as the display layer does.
    GfxDeviceMetal& CreateDeviceWithFrame()
    {
        CreateDevice();
        EXPECT_NE(m_Device, nullptr);
        m_Display->StartFrameRendering();
        m_Device->BeginFrameOnDrawable(m_Display->GetMainDisplayColorSurface(), m_Display->GetMainDisplayDepthSurface());
        return *m_Device;
    }

    void DestroyDevice()
    {
        if (m_Device == nullptr)
            return;
        for (RenderSurfaceBase* surface : m_Surfaces)
            m_Device->DestroyRenderSurface(surface);
        m_Surfaces.clear();
        MTLStandInWaitIdle();
        ONDREL_DELETE(m_Device, kMemGfxDevice);
        m_Device = nullptr;
    }

    // Render-texture format 7 is RGBA8: texels read back in R, G, B, A order.
    RenderColorSurfaceMetal* NewColor(int width, int height, int samples = 1, int format = 7, uint32_t flags = 0)
    {
        RenderSurfaceBase* s = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), width, height, samples, 1, format, 0, flags);
        m_Surfaces.push_back(s);
        return static_cast<RenderColorSurfaceMetal*>(s);
    }

    RenderDepthSurfaceMetal* NewDepth(int width, int height, int samples = 1, int depthFormat = 2)
    {
        RenderSurfaceBase* s = m_Device->CreateRenderDepthSurface(TextureID(), width, height, samples, 1, depthFormat, 0, 0);
        m_Surfaces.push_back(s);
        return static_cast<RenderDepthSurfaceMetal*>(s);
    }

    // The failures a block reports, instead of failing the test.
    template<class F>
    std::vector<std::string> ExpectValidationFailures(F&& f)
    {
        MetalDeviceTestFixtureDetail::ExpectingFailures() = true;
        MetalDeviceTestFixtureDetail::ExpectedFailures().clear();
        f();
        MetalDeviceTestFixtureDetail::ExpectingFailures() = false;
        return MetalDeviceTestFixtureDetail::ExpectedFailures();
    }

    static std::vector<uint8_t> ReadTexture(MTLTexture* texture, uint32_t level = 0, uint32_t slice = 0)
    {
        return ReadMetalTexture(texture, level, slice);
    }

    ScopedGraphicsCaps m_Caps;
    std::unique_ptr<MetalDisplayDouble> m_Display;
    GfxDeviceMetal* m_Device = nullptr;
    std::vector<RenderSurfaceBase*> m_Surfaces;
    bool m_CreatedMap = false;
};
