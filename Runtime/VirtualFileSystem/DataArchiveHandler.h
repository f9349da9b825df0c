// What the file system needs of the archive handler to mount the player-data archive: a handler
// that can take an archive file. The archive file system implements it and installs its factory
// with FileSystem::SetDataArchiveHandlerFactory.
#pragma once

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class DataArchiveHandler : public FileSystemHandler
{
public:
    // Mounts the archive file under prefix (empty: the archive's own paths); false on failure.
    virtual bool MountArchive(const char* archivePath, const char* prefix) = 0;
};

// Creates the archive handler named by the data folder, allocated with label (the file system
// frees it with the same label); null when it cannot.
using DataArchiveHandlerFactory = DataArchiveHandler* (*)(MemLabelId label, const char* name);
