/*
 * Builds the engine's folder paths: the documents and caches folders pass through one helper that
 * checks for them on each call and creates them when missing, while the data and caching paths are
 * returned without such a check.
 */
#include "Runtime/Files/ApplicationFolders.h"

#include "Platform/Folders/UserDomainFolders.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
core::string ExistingOrCreated(const std::string& base)
{
    // No folder from the platform gives the same empty result as a failed creation, so callers
    // have one case to test.
    if (base.empty())
        return core::string();
    const core::string folder(base.c_str(), base.size());
    if (IsDirectoryCreated(folder))
        return folder;
    return CreateDirectoryRecursive(folder) ? folder : core::string();
}
}

core::string GetDataPath()
{
    return AppendPathName(GetApplicationContentsFolder(), core::string("Data"));
}

core::string GetPersistentDataPath()
{
    return ExistingOrCreated(PlatformGetUserDocumentsFolder());
}

core::string GetTemporaryCachePath()
{
    return ExistingOrCreated(PlatformGetUserCachesFolder());
}

core::string GetCachingFolder()
{
    return core::string("Shared");
}
