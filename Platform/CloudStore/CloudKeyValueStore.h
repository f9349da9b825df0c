// The cloud key-value store stand-in: texts by key in one JSON document per simulated account
// under a folder given at start-up, written atomically (a temporary file, then a rename), so that
// several simulated devices can share one account by sharing the folder. Nothing leaves the
// machine. Changes made "elsewhere" (ApplyRemoteChange, the test hook standing in for another
// device or the service) are reported to the game as the "ExternalChange" message to the callback
// object, through the message sink the player installs. Main thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

extern "C"
{
// Opens the account's document (folder/account.json); false when the folder cannot be made.
bool CloudKeyValueStoreOpen(const char* folder, const char* account);
void CloudKeyValueStoreClose();
// True when a store is open.
bool CloudKeyValueStoreSetString(const char* key, const char* text);
// A copy of the stored text, which the caller frees with CloudKeyValueStoreFree; the empty text
// when the key is absent, null when no store is open.
char* CloudKeyValueStoreGetString(const char* key);
bool CloudKeyValueStoreDeleteString(const char* key);
void CloudKeyValueStoreFree(char* text);
}

namespace CloudKeyValueStore
{
// Where the external-change message goes: the engine's queued message to a named object.
using MessageSink = void (*)(const char* objectName, const char* methodName, const char* message);
void SetMessageSink(MessageSink sink, const char* callbackObjectName);

// Why the store changed, as the platform numbers it.
enum ChangeReason
{
    kServerChange = 0,
    kInitialSync = 1,
    kQuotaViolation = 2,
    kAccountChange = 3,
};

// Stores the texts in the open account's document as another device would, then posts
// "reason|key.text|..." to the callback object. False when no store is open.
bool ApplyRemoteChange(int reason, const std::vector<std::pair<std::string, std::string>>& changes);

// Where this device keeps its copy of the open account's document as it last saw it. The store
// reports what changed elsewhere since then, as the platform does when the device's store is set
// up: every text as the initial sync when the device has no copy yet, else the texts that differ
// from the copy as a server change (nothing when none does). From then on the copy follows every
// change this device makes or hears of. False when no store is open or the copy cannot be written.
bool SynchronizeDevice(const std::string& deviceCopyPath);

// The document's path ("" when closed), for tests.
std::string DocumentPath();
} // namespace CloudKeyValueStore
