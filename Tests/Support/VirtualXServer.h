// An Xvfb server for tests that show windows: started on a display number it picks itself, with
// one screen of the given size, and stopped when the object goes. Test code only.
#pragma once

#include <sys/types.h>

#include <string>

/// `Display()` is empty when Xvfb is missing or did not start.
class VirtualXServer
{
public:
    /// `screen` as Xvfb takes it: "<width>x<height>x<depth>".
    explicit VirtualXServer(const char* screen = "1280x1600x24");
    ~VirtualXServer();
    VirtualXServer(const VirtualXServer&) = delete;
    VirtualXServer& operator=(const VirtualXServer&) = delete;
    const std::string& Display() const { return m_Display; }

private:
    pid_t m_Pid = -1;
    std::string m_Display;
};
