// The application bundle's folder (the one holding "Data"). Settable by the shell; by default
// the environment variable ONDREL_BUNDLE_PATH, else the executable's folder. Set during start-up
// on the main thread; read from any thread afterwards.
#pragma once

#include <cstddef>

constexpr size_t kMaxBundlePathLength = 4096;

/// The bundle path (never null; empty when it cannot be determined).
const char* GetBundlePath();
/// Overrides the bundle path; null or an over-long path returns to the default.
void SetBundlePath(const char* path);
