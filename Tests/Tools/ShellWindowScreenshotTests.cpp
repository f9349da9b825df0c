// brelloq --window on a virtual X server: the window (the demo's landscape screen, fitted to the
// X screen, with its WM_CLASS) shows what the frame dump holds after frame 10, which is the
// demo's golden frame; Escape and the window manager's close each end the run cleanly. Where
// Xvfb is missing the cases skip, unless ONDREL_REQUIRE_GL asks for the GPU path (test.sh, CI).
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tests/Support/VirtualXServer.h"
#include "Tests/Tools/ProgramRunner.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace
{
struct ShellWindow
{
    Window window = 0;
    std::string instance; // WM_CLASS
    std::string className;
};

// The top-level window whose WM_CLASS names brelloq; an empty record when there is none.
ShellWindow FindShellWindow(::Display* display)
{
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    ShellWindow found;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0)
        return found;
    for (unsigned i = 0; i < count && found.window == 0; ++i)
    {
        XClassHint hint{};
        if (XGetClassHint(display, children[i], &hint) == 0)
            continue;
        if (hint.res_name != nullptr && std::string(hint.res_name) == "brelloq")
            found = {children[i], hint.res_name, hint.res_class != nullptr ? hint.res_class : ""};
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// The window's pixels as RGBA8, rows bottom-up (as the frame dumps are read).
std::vector<uint8_t> Screenshot(::Display* display, Window window, int width, int height)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const unsigned long pixel = XGetPixel(image, x, y);
            uint8_t* out = &rgba[(static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4u];
            out[0] = static_cast<uint8_t>((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
            out[1] = static_cast<uint8_t>((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
            out[2] = static_cast<uint8_t>((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
            out[3] = 255;
        }
    XDestroyImage(image);
    return rgba;
}

void SendEscape(::Display* display, Window window)
{
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display, XK_Escape);
    XSendEvent(display, window, True, KeyPressMask, &event);
    XFlush(display);
}

void SendClose(::Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

bool RequireGpuPath()
{
    const char* require = std::getenv("ONDREL_REQUIRE_GL");
    return require != nullptr && std::string(require) == "1";
}

TEST(ShellWindowScreenshot, TheWindowShowsTheDumpedFrameAndClosesOnEscapeOrClose)
{
    const struct
    {
        const char* screen;
        int width, height; // the window
        bool escape;       // else the window manager's close
    } rows[] = {
        {"1600x1200x24", 1334, 750, true}, // the demo's landscape screen, shown 1:1
        {"800x600x24", 800, 449, false},   // fitted into a smaller X screen
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.screen);
        VirtualXServer server(row.screen);
        if (server.Display().empty())
        {
            if (RequireGpuPath())
                FAIL() << "Xvfb is not installed (ONDREL_REQUIRE_GL=1: the window test must run)";
            GTEST_SKIP() << "Xvfb is not installed";
        }
        ::Display* display = XOpenDisplay(server.Display().c_str());
        ASSERT_NE(display, nullptr);
        TemporaryFolder folder;
        ProgramRunner::Options options;
        options.environment = {"DISPLAY=" + server.Display()};
        ProgramRunner::Background run({ProgramRunner::Shell(), "--bundle", ProgramRunner::DemoBundle(), "--window", "--frame-dump", "10",
                                          folder / "frames"},
            folder / "output.txt", options);
        // After frame 10 (the demo's frames are all alike, so a later one shows the same).
        ASSERT_TRUE(ProgramRunner::WaitForFile(folder / "frames/frame-000010.png", 60.0)) << folder.Read("output.txt");
        const ShellWindow window = FindShellWindow(display);
        ASSERT_NE(window.window, 0u) << folder.Read("output.txt");
        EXPECT_EQ(window.className, "Brelloq");
        XWindowAttributes attributes{};
        ASSERT_NE(XGetWindowAttributes(display, window.window, &attributes), 0);
        EXPECT_EQ(attributes.width, row.width);
        EXPECT_EQ(attributes.height, row.height);

        int width = 0, height = 0;
        std::vector<uint8_t> dumped;
        ASSERT_TRUE(GoldenImage::ReadPNG(folder / "frames/frame-000010.png", width, height, dumped));
        const GoldenImage::Comparison golden =
            GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Player"), "ShellDemoFrame10", width, height, dumped.data());
        EXPECT_TRUE(golden.matches) << golden.message;
        if (width == attributes.width && height == attributes.height)
        {
            const std::vector<uint8_t> shown = Screenshot(display, window.window, width, height);
            ASSERT_EQ(shown.size(), dumped.size());
            const GoldenImage::Comparison same = GoldenImage::CompareFrames("WindowFrame10", width, height, shown.data(), dumped.data());
            EXPECT_TRUE(same.matches) << same.message;
        }
        else
        {
            // Scaled: the window shows the dumped frame fitted into it. Each shown pixel is the
            // dumped frame's pixel at the same relative place, but for the scaled edges between the
            // sky, the ground and the cube.
            const std::vector<uint8_t> shown = Screenshot(display, window.window, attributes.width, attributes.height);
            std::vector<uint8_t> fitted(shown.size());
            for (int y = 0; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x)
                {
                    const int sx = std::min(width - 1, (2 * x + 1) * width / (2 * attributes.width));
                    const int sy = std::min(height - 1, (2 * y + 1) * height / (2 * attributes.height));
                    for (int c = 0; c < 4; ++c)
                        fitted[(static_cast<size_t>(y) * attributes.width + x) * 4 + c] = dumped[(static_cast<size_t>(sy) * width + sx) * 4 + c];
                }
            size_t far = 0;
            for (size_t i = 0; i < shown.size(); i += 4)
                for (size_t c = 0; c < 3; ++c)
                    if (std::abs(static_cast<int>(shown[i + c]) - static_cast<int>(fitted[i + c])) > 24)
                    {
                        ++far;
                        break;
                    }
            EXPECT_LT(far, shown.size() / 4 / 50) << "pixels of the scaled window unlike the dumped frame's";
        }

        if (row.escape)
            SendEscape(display, window.window);
        else
            SendClose(display, window.window);
        EXPECT_EQ(run.Wait(30.0), 0) << folder.Read("output.txt");
        EXPECT_NE(folder.Read("output.txt").find("-> applicationWillTerminate()"), std::string::npos) << folder.Read("output.txt");
        XCloseDisplay(display);
    }
}
} // namespace
