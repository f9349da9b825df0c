// Identifies the platform layer; callable from any thread.
#pragma once

/// Human-readable name of this platform layer.
const char* PlatformBuildName();
