// The folders the engine reads from and writes to on the device: the read-only data folder in the
// application bundle, the persistent data folder, the temporary cache folder and the download
// cache folder. Any thread (the file system must exist).
#pragma once

#include "Runtime/Core/String.h"

// The application contents folder joined with "Data".
core::string GetDataPath();
// The user's documents folder, created when missing; "" when the platform gives none or it cannot
// be created.
core::string GetPersistentDataPath();
// The user's caches folder, created when missing; "" as above.
core::string GetTemporaryCachePath();
// "Shared", relative to the working directory.
core::string GetCachingFolder();
