#include "Platform/UIKit/X11Window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cctype>
#include <cstdlib>

namespace
{
Display* g_X11Display = nullptr;
}

bool X11Window::OpenSharedDisplay(std::string& error)
{
    if (g_X11Display != nullptr)
        return true;
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || name[0] == 0)
    {
        error = "DISPLAY is not set";
        return false;
    }
    g_X11Display = XOpenDisplay(nullptr);
    if (g_X11Display == nullptr)
    {
        error = std::string("cannot open the X display \"") + name + "\"";
        return false;
    }
    return true;
}

void* X11Window::SharedDisplay()
{
    return g_X11Display;
}

void X11Window::CloseSharedDisplay()
{
    if (g_X11Display != nullptr)
        XCloseDisplay(g_X11Display);
    g_X11Display = nullptr;
}

bool X11Window::ScreenSize(int& width, int& height)
{
    if (g_X11Display == nullptr)
        return false;
    const int screen = DefaultScreen(g_X11Display);
    width = DisplayWidth(g_X11Display, screen);
    height = DisplayHeight(g_X11Display, screen);
    return width > 0 && height > 0;
}

int X11Window::ConnectionFd()
{
    return g_X11Display != nullptr ? ConnectionNumber(g_X11Display) : -1;
}

bool X11Window::Open(int width, int height, const char* title, std::string& error)
{
    if (m_Window != 0)
        return true;
    if (!OpenSharedDisplay(error))
        return false;
    Display* display = g_X11Display;
    const int screen = DefaultScreen(display);
    m_Window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
        BlackPixel(display, screen), BlackPixel(display, screen));
    if (m_Window == 0)
    {
        error = "cannot create the window";
        return false;
    }
    m_Width = width;
    m_Height = height;
    XStoreName(display, m_Window, title);
    // The class window managers and tools find the program by: the title, and its capitalised form.
    std::string className = title;
    if (!className.empty())
        className[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(className[0])));
    XClassHint classHint;
    classHint.res_name = const_cast<char*>(title);
    classHint.res_class = className.data();
    XSetClassHint(display, m_Window, &classHint);
    // A fixed size, as a device screen has.
    XSizeHints* hints = XAllocSizeHints();
    if (hints != nullptr)
    {
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(display, m_Window, hints);
        XFree(hints);
    }
    Atom deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    m_DeleteAtom = deleteAtom;
    XSetWMProtocols(display, m_Window, &deleteAtom, 1);
    XSelectInput(display, m_Window, StructureNotifyMask | ExposureMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask | LeaveWindowMask | KeyPressMask);
    XMapWindow(display, m_Window);
    XFlush(display);
    m_CloseRequested = false;
    return true;
}

void X11Window::Close()
{
    if (m_Window != 0 && g_X11Display != nullptr)
    {
        XDestroyWindow(g_X11Display, m_Window);
        XFlush(g_X11Display);
    }
    m_Window = 0;
}

namespace X11WindowKeys
{
void DeliverKeyPress(XKeyEvent* key, const X11Window::KeyHandler& handler)
{
    char latin1[32];
    KeySym symbol = 0;
    const int count = XLookupString(key, latin1, sizeof latin1, &symbol, nullptr);
    if (symbol == XK_Return || symbol == XK_KP_Enter)
        return handler(std::string(), "return");
    if (symbol == XK_BackSpace)
        return handler(std::string(), "backspace");
    if (symbol == XK_Escape)
        return handler(std::string(), "cancel");
    // The lookup gives Latin-1: each byte is its own code point.
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        const auto c = static_cast<unsigned char>(latin1[i]);
        if (c < 0x20 || c == 0x7F)
            continue;
        if (c < 0x80)
            text.push_back(static_cast<char>(c));
        else
        {
            text.push_back(static_cast<char>(0xC0 | (c >> 6)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    if (!text.empty())
        handler(text, nullptr);
}
} // namespace X11WindowKeys

bool X11Window::ProcessEvents()
{
    if (g_X11Display == nullptr)
        return m_CloseRequested;
    while (XPending(g_X11Display) > 0)
    {
        XEvent event;
        XNextEvent(g_X11Display, &event);
        if (event.type == ClientMessage && static_cast<unsigned long>(event.xclient.data.l[0]) == m_DeleteAtom)
            m_CloseRequested = true;
        else if (event.type == DestroyNotify && event.xdestroywindow.window == m_Window)
        {
            m_CloseRequested = true;
            m_Window = 0;
        }
        else if (event.type == KeyPress)
        {
            if (m_KeyHandler)
                X11WindowKeys::DeliverKeyPress(&event.xkey, m_KeyHandler);
        }
        else if (m_PointerHandler)
        {
            if (event.type == ButtonPress && event.xbutton.button == Button1)
                m_PointerHandler(PointerEvent::kButtonPressed, event.xbutton.x, event.xbutton.y);
            else if (event.type == ButtonRelease && event.xbutton.button == Button1)
                m_PointerHandler(PointerEvent::kButtonReleased, event.xbutton.x, event.xbutton.y);
            else if (event.type == MotionNotify && (event.xmotion.state & Button1Mask) != 0)
                m_PointerHandler(PointerEvent::kMoved, event.xmotion.x, event.xmotion.y);
            else if (event.type == LeaveNotify && event.xcrossing.mode == NotifyGrab)
                m_PointerHandler(PointerEvent::kGrabLost, event.xcrossing.x, event.xcrossing.y);
        }
    }
    return m_CloseRequested;
}
