// The headless driver's command line: its own "--" options, checked and bounded, and everything
// else for the engine's command line. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The most frames one run may ask for (a run of this many takes minutes, not days).
inline constexpr int64_t kMaxHeadlessFrames = 10'000'000;
/// The virtual clock's refresh rate bounds.
inline constexpr int64_t kMinHeadlessFramesPerSecond = 1;
inline constexpr int64_t kMaxHeadlessFramesPerSecond = 1000;
/// The frame-dump interval bound.
inline constexpr int64_t kMaxHeadlessFrameDumpInterval = 1'000'000;

struct HeadlessOptions
{
    std::string bundle;
    int64_t frames = 600;
    int64_t framesPerSecond = 60;
    bool framesPerSecondGiven = false;
    bool realtime = false;
    int64_t frameDumpEvery = 0; // 0: no dump
    std::string frameDumpFolder;
    std::string deviceProfile; // empty: the default profile
    std::string cloudFolder; // the simulated cloud accounts; empty: the user's library folder's
    bool printScene = false;
    std::string eventsFile; // scripted touches and keys ("frame N touch ...", "frame N drag ...", "frame N key escape"); empty: none
    std::string printCamera; // the camera whose size and position each frame prints; empty: none
    std::string scene; // the scene to start, by name or path; empty: the build's first
    std::string home; // the folder holding the documents, library and caches folders; empty: the user's
    std::string audioCapture; // the WAV file the run's audio is mixed into on the virtual clock; empty: the no-sound output
    bool trace = false;
    bool help = false;
    std::vector<std::string> engineArguments; // after the program name
};

/// Reads the arguments after the program name; false with the reason (one line, no program name)
/// for an unknown option, a missing or bad value, or options that exclude each other.
bool ParseHeadlessOptions(const std::vector<std::string>& arguments, HeadlessOptions& options, std::string& error);

/// The usage text, ending in a line end.
std::string HeadlessUsage();
