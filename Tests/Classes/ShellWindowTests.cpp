// The --window run on a virtual X server (skipped where Xvfb is not installed).
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Tests/Classes/ShellTestSupport.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// The top-level window named "brelloq"; 0 when there is none.
Window FindShellWindow(::Display* display)
{
    // The root window's direct children are all that gets searched, so the shell's window is found
    // while it sits straight under the root; a window manager that reparents it into a frame would
    // hide it from this search. XQueryTree writes the root back into the same variable.
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned i = 0; i < count && found == 0; ++i)
    {
        // Starts from null for each child, because a window without a name makes XFetchName fail
        // and there is then nothing to free.
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name != nullptr)
        {
            if (std::string(name) == "brelloq")
                found = children[i];
            XFree(name);
        }
    }
    // The list belongs to the caller and comes back null when the root has no children.
    if (children != nullptr)
        XFree(children);
    return found;
}

TEST(ShellWindow, OpensTicksAndClosesUnderAVirtualXServer)
{
    VirtualXServer server;
    if (server.Display().empty())
        GTEST_SKIP() << "Xvfb is not installed";
    ::Display* display = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(display, nullptr);

    // Ten frames in a window of the screen's pixel size, then the end of the run.
    ShellRunOptions options;
    options.arguments = {"--window", "--frames", "10"};
    options.profile = "screen-width = 640\nscreen-height = 960\n";
    options.environment = {"DISPLAY=" + server.Display()};
    // Zero also means "not measured yet": the watch below looks until it has a size, then leaves
    // it alone.
    int width = 0, height = 0;
    options.watch = [&](int, const std::string& output) {
        // The size has to be taken while the child runs, since its window goes with it. If the
        // focus line is printed but no window is found, width stays 0 and the next call tries
        // again.
        if (width == 0 && output.find("engine: SetPlayerFocus 1") != std::string::npos)
            if (Window window = FindShellWindow(display))
            {
                XWindowAttributes attributes;
                XGetWindowAttributes(display, window, &attributes);
                width = attributes.width;
                height = attributes.height;
            }
    };
    ShellRun run = RunShellChild(options);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 960);
    EXPECT_EQ(run.Count("engine: PlayerLoopStep 0"), 2 + 10 + 1)
        << "the unpresented and the first presented frame, ten ticks, the frame before the pause";
    EXPECT_EQ(run.Count("-> applicationWillTerminate()"), 1);
    EXPECT_EQ(FindShellWindow(display), 0u) << "the window is gone";

    // Closing the window ends the run the same way, once.
    options = ShellRunOptions();
    // No frame limit this time, so the run does not stop after a count of frames as the first one
    // did.
    options.arguments = {"--window"};
    options.environment = {"DISPLAY=" + server.Display()};
    bool closed = false;
    options.watch = [&](int, const std::string& output) {
        // Waits until a loop step is followed directly by the next frame's input update, so the
        // request arrives between running frames and not during startup. The closed flag keeps it
        // to one request.
        if (closed || output.find("engine: PlayerLoopStep 0\nengine: UpdateInputForFrame") == std::string::npos)
            return;
        Window window = FindShellWindow(display);
        if (window == 0)
            return;
        // The message a window manager sends when the user clicks the close button: WM_PROTOCOLS
        // carrying WM_DELETE_WINDOW, as 32-bit items that Xlib takes as longs.
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the X server delivers the event to the client that created the
        // window. The flush is needed because Xlib buffers requests, and once closed is set the
        // watch makes no further X call that would push this one out.
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
        closed = true;
    };
    run = RunShellChild(options);
    EXPECT_TRUE(closed);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.Count("-> applicationWillResignActive()"), 1) << run.output;
    EXPECT_EQ(run.Count("-> applicationDidEnterBackground()"), 1) << run.output;
    EXPECT_EQ(run.Count("-> applicationWillTerminate()"), 1) << run.output;
    XCloseDisplay(display);
}

TEST(ShellWindow, WithoutADisplayTheWindowRunFailsClearly)
{
    ShellRunOptions options;
    options.arguments = {"--window", "--frames", "1"};
    // An empty value, which the shell is expected to report just like a missing variable.
    options.environment = {"DISPLAY="};
    const ShellRun run = RunShellChild(options);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("brelloq: --window: DISPLAY is not set"), std::string::npos) << run.output;
    // Find gives -1 for text that is not in the output: the run must stop before the engine's
    // first startup call.
    EXPECT_EQ(run.Find("engine: InitStartupTime"), -1);
}
} // namespace
