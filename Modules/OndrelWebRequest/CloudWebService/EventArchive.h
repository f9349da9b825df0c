// The archive of unsent data blocks on disk: one folder per block ("%llu.%08x") holding the
// session header ("s"), the group tag ("g", only when not empty), the events ("e", one record a
// line) and, after a deletion failed, the marker "d". Files are written to a temporary name,
// synced and renamed over the old one, so a kill never leaves a half-written file under a name
// the loader reads. Everything deleted is first checked to lie inside its root folder.
// Used from one handler's worker thread; the folder and path helpers from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

namespace OndrelEngine::CloudWebService
{
struct DataBlock;
class ICloudClock;

namespace EventArchive
{
constexpr const char* kSessionFile = "s";
constexpr const char* kGroupFile = "g";
constexpr const char* kEventsFile = "e";
constexpr const char* kDeletedMarker = "d";
/// Appended to a file's name while it is written; the loader never reads such a name.
constexpr const char* kTemporarySuffix = ".tmp";
/// A session header or group tag longer than this is damage.
constexpr size_t kMaxSmallFileSize = 1024 * 1024;

/// "folder/name" with exactly one "/".
core::string JoinPath(std::string_view folder, std::string_view name);
/// True when `path` names something strictly below `root` (lexically: no "." or ".." parts, no
/// empty parts).
bool IsPathInside(std::string_view root, std::string_view path);

/// Writes `data` to path + ".tmp" (marked as excluded from the device backup), syncs it and
/// renames it over `path`. False, with the old file untouched, when any step fails.
bool WriteFileDurably(const core::string& path, const void* data, size_t length);
/// Deletes `path` (recursively; a symbolic link is removed, never followed) when it lies inside
/// `root`; refuses anything else with an error. True when nothing is left at the path.
bool DeleteInside(std::string_view root, const core::string& path);
/// Creates the folder and its missing parents; true when it is a folder afterwards.
bool CreateFolderWithParents(const core::string& folder);
/// Whether anything (of any kind) exists at the path, without following a link.
bool PathEntryExists(const core::string& path);

/// Writes the block into its folder below its archive folder: takes an id and a folder name
/// when it has none, creates the folder, writes "s" and "g" when the header changed and always
/// "e". The block's dirty flags are cleared only for what was written.
bool WriteBlock(DataBlock& block, ICloudClock& clock);

enum LoadResult
{
    kLoaded = 0,
    kMalformed = 1,  // neither "s" nor "e", or content that does not parse: delete it
    kUnreadable = 2, // a file could not be read for another reason: leave it for a later scan
};
/// What a load found beyond its result, for the log.
struct LoadReport
{
    size_t invalidEvents = 0; // records that are not one JSON object, dropped
    size_t overlongLines = 0;
    const char* reason = ""; // for kMalformed and kUnreadable
};
/// Reads the block folder `name` below `archiveFolder` into `block` (reset first), reading "e"
/// through `buffer`. The name must already have parsed as a block folder name.
LoadResult LoadBlock(const core::string& archiveFolder, const core::string& name, char* buffer, size_t bufferSize, DataBlock& block,
    LoadReport& report);

/// Deletes the block folder, twice; when both fail, fills the block's deletion diagnostics for
/// "e" and "s" (the file absent or deleted: result 1; else whether it is locked, then it is
/// emptied to one line feed and deleted once more) and tries the folder once more.
bool DeleteBlockFolder(const core::string& archiveFolder, const core::string& name, DataBlock& diagnostics);
/// Creates the empty "d" marker in the block folder.
bool WriteDeletedMarker(const core::string& archiveFolder, const core::string& name);

/// One entry of a folder, as found without following links.
struct FolderEntry
{
    core::string name{kMemCloudService};
    bool isDirectory = false;
    bool isSymbolicLink = false;
};
/// The entries of a folder sorted by name ("." and ".." left out); false when it cannot be read.
bool ListFolder(const core::string& folder, dynamic_array<FolderEntry>& entries);
/// A name from outside as it may go into the log: control bytes and bytes above 0x7E become "?",
/// and at most 80 characters are kept.
core::string LoggableName(std::string_view name);
} // namespace EventArchive
} // namespace OndrelEngine::CloudWebService
