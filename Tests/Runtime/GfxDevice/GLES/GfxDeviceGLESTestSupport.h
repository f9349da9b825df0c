// Shared pieces of the OpenGL ES device tests on Mesa: a fixture that starts the device on the
// master context with a GLBackBuffer and restores every global it touched, the counting
// forwarders over the device's GL table, and the test program texts with their check by the
// reference compiler.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/EGL/MasterContext.h"
#include "PlatformDependent/iPhonePlayer/PresentFrameGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Tests/Support/GLBackBuffer.h"
#include "Tests/Support/GLCallCounter.h"
#include "Tests/Support/MesaGLTestEnvironment.h"
#include "Tests/Support/SourceDirectory.h"

namespace GfxDeviceGLESTesting
{
inline std::vector<const char*>& CountedCalls()
{
    return GLCallCounter::Calls();
}

/// Wraps the state, framebuffer and clear entries of the table.
inline void CountStateCalls(GLEntryPointsGLES& gl)
{
    GLCallCounter::InstallAllCounters(gl);
}

inline size_t CountOf(const char* name)
{
    return GLCallCounter::CountOf(name);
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
    /// A GL integer state value as GL reports it now.
    GLint Integer(GLenum name)
    {
        GLint value = -1;
        gl().glGetIntegerv(name, &value);
        return value;
    }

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

/// The text of Tests/Data/Shaders/GLES/<name> (a failure when it is missing).
inline std::string ReadGLESTestText(const char* name)
{
    std::ifstream file(TestSupport::SourcePath(std::string("Tests/Data/Shaders/GLES/") + name));
    EXPECT_TRUE(file.good()) << name << " is missing";
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline bool HasGlslValidator()
{
    return std::system("glslangValidator --version > /dev/null 2>&1") == 0;
}

/// Each program text split into its vertex and fragment stages, the fragment text after
/// precision insertion, every stage valid GLSL ES for the reference compiler. The caller skips
/// when HasGlslValidator is false.
inline void ExpectTextsValidateStageByStage(std::initializer_list<const char*> names)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("glsl-stages-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (const char* name : names)
    {
        const std::string text = ReadGLESTestText(name);
        std::string stages[kGlslStageSlotCount];
        SplitGlslStagesGLES(text.data(), text.size(), stages);
        stages[kGlslStageFragment] = PrepareFragmentTextGLES(stages[kGlslStageFragment], true, true);
        for (int stage : {kGlslStageVertex, kGlslStageFragment})
        {
            EXPECT_FALSE(stages[stage].empty()) << name << " stage " << stage;
            const std::filesystem::path file = folder / (stage == kGlslStageVertex ? "s.vert" : "s.frag");
            std::ofstream(file) << stages[stage];
            const std::string command = "glslangValidator " + file.string() + " > /dev/null 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0) << name << " stage " << stage << ":\n" << stages[stage];
        }
    }
    std::filesystem::remove_all(folder);
}
} // namespace GfxDeviceGLESTesting
