// Facts about the running system as the device's kernel would report them: hardware model,
// physical memory, processor count and clock, the debugger check, the loaded images and the executable.
// Values the device profile sets win over the host's. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

/// The "hw.machine" answer: the profile's model (by default the host's, ReadHostModel).
std::string GetHardwareMachine();
/// The machine's model as its firmware names it: the device tree's model, else the DMI product
/// name (placeholder names such as "To be filled by O.E.M." skipped), else `uname -m`. `root`
/// prefixes the /sys and /proc paths (tests give a folder; "" is the machine).
std::string ReadHostModel(const std::string& root = std::string());
/// The kernel's host name (/proc/sys/kernel/hostname), else `uname -n`; empty when neither.
std::string ReadHostName(const std::string& root = std::string());
/// Physical memory in bytes: the profile's size (which may be 0), else `sysinfo`'s total; 0 when unknown.
uint64_t GetPhysicalMemoryBytes();
/// The hardware processor count: the profile's, else the online processor count.
int GetHardwareProcessorCount();
/// The processors' highest clock in MHz: the largest cpufreq "cpuinfo_max_freq" (kHz) of the
/// processors under /sys/devices/system/cpu, else the largest "cpu MHz" line of /proc/cpuinfo,
/// rounded; 0 when the machine says neither. `root` prefixes the paths as for ReadHostModel.
int ReadProcessorFrequencyMHz(const std::string& root = std::string());
/// The machine's answer, read once.
int GetProcessorFrequencyMHz();
/// The architecture `uname` reports ("x86_64"); empty when it cannot be read.
std::string GetArchitectureName();

/// Reads "TracerPid" from the process status. False (and pid 0) when the status cannot be read
/// or holds no such line.
bool GetTracerPid(const char* statusPath, int& pid);
inline bool GetTracerPid(int& pid) { return GetTracerPid("/proc/self/status", pid); }

/// Calls `visit` with the path of every image loaded in the process, in load order (the main
/// program first, under its executable path).
void ForEachLoadedImage(const std::function<void(const char* path)>& visit);
/// The running executable's path; empty when it cannot be read.
std::string GetExecutablePath();
/// The start of the executable's read-only constant data (its first read-only loaded segment).
const void* GetExecutableReadOnlyDataStart();
