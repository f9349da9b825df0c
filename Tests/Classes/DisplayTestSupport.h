// Fixture of the display tests: the shell fixture with an interface selected (OpenGL ES on Mesa's
// surfaceless EGL display, or contexts without a driver, or the Metal stand-in), a recording or the
// plain surface device, and every display singleton put back afterwards.
#pragma once

#include <GLES3/gl3.h>

#include "Classes/Ondrel/DisplayManager.h"
#include "Classes/Ondrel/GlesHelper.h"
#include "Classes/UI/OndrelRenderingView.h"
#include "PlatformDependent/iPhonePlayer/DisplayList.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceGlue.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Tests/Classes/ShellFixture.h"
#include "Tests/Support/RecordingDisplaySurfaceDevice.h"

class DisplayFixture : public ShellFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// Selects the interface (2, 3 on real EGL unless `fakeContexts`; 4 on the Metal stand-in);
    /// false when it is not available here.
    bool Select(int api, bool fakeContexts = false);
    /// The main display with a rendering view of the size in points at the scale.
    DisplayConnection* MakeMainDisplay(double widthPoints, double heightPoints, double scale);
    /// Makes the record's context current and reads one pixel of a framebuffer (RGBA).
    static void ReadPixel(OndrelDisplaySurfaceGLES* surface, uint32_t framebuffer, int x, int y, uint8_t rgba[4]);
    /// Clears a framebuffer of the record to the colour.
    static void Clear(OndrelDisplaySurfaceGLES* surface, uint32_t framebuffer, float r, float g, float b, float a);

    RecordingDisplaySurfaceDevice device;
    bool useRecordingDevice = true;
    int sizeQueries = 0;
    std::vector<uint32_t> listsSent;

private:
    ShellInterface m_SavedShell;
};
