// An X11 window that stands in for the device screen when a display is available: the process's
// one X connection, a fixed-size window whose WM_CLASS is its title and the title capitalised,
// the window manager's close request, keys, and the pointer's first button (press, motion while
// pressed, release, a grab taken by another client).
// Xlib stays inside the .cpp; callers see plain handles. Main thread only.
#pragma once

#include <functional>
#include <string>

class X11Window
{
public:
    /// Opens the process's X connection (DISPLAY) once; false, with the reason, when it cannot.
    static bool OpenSharedDisplay(std::string& error);
    /// The connection (an Xlib Display*), or null before OpenSharedDisplay succeeded.
    static void* SharedDisplay();
    static void CloseSharedDisplay();
    /// The default screen's size in pixels; false without a connection.
    static bool ScreenSize(int& width, int& height);

    X11Window() = default;
    ~X11Window() { Close(); }
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    /// Creates and maps a window on the shared connection.
    bool Open(int width, int height, const char* title, std::string& error);
    void Close();
    bool IsOpen() const { return m_Window != 0; }
    /// The connection's descriptor, readable when events arrive; -1 without a connection.
    static int ConnectionFd();
    enum class PointerEvent { kButtonPressed, kMoved, kButtonReleased, kGrabLost };
    /// Called from ProcessEvents with the place in window pixels.
    using PointerHandler = std::function<void(PointerEvent event, int x, int y)>;
    void SetPointerHandler(PointerHandler handler) { m_PointerHandler = std::move(handler); }
    /// Called from ProcessEvents for a key press: typed text (UTF-8) with a null key, or a key
    /// name ("return", "backspace", "cancel" for Escape) with empty text.
    using KeyHandler = std::function<void(const std::string& text, const char* key)>;
    void SetKeyHandler(KeyHandler handler) { m_KeyHandler = std::move(handler); }
    /// Handles every queued event; true once the window was asked to close or was destroyed.
    bool ProcessEvents();
    unsigned long NativeWindow() const { return m_Window; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

private:
    unsigned long m_Window = 0;
    unsigned long m_DeleteAtom = 0;
    int m_Width = 0;
    int m_Height = 0;
    bool m_CloseRequested = false;
    PointerHandler m_PointerHandler;
    KeyHandler m_KeyHandler;
};
