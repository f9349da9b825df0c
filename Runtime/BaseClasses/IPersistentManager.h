// What the object model asks of the persistent manager: loading by instance id, the lookups that
// loading threads need, and forgetting an object's stored location. The persistent manager installs
// itself with SetObjectPersistentManager; without one nothing is loadable.
//
// Lock order: the persistent manager's own lock is taken before the object-map mutex, never after.
// Deletion (step 1: event callbacks, CleanupOnMainThread, wrapper detach) runs under the object-map
// mutex, so nothing it calls may take the persistent manager's lock; implementations call
// AssertPersistentManagerLockAllowed() whenever they take that lock.
#pragma once

#include <cstddef>
#include <cstdint>

class Object;
struct TypeRecord;

// Where an object is stored: file index (-1 for no location) and path id within the file.
struct SerializedObjectLocation
{
    int32_t fileIndex = -1;
    int64_t pathID = 0;
};

class IPersistentManager
{
public:
    virtual ~IPersistentManager() {}
    // Loads the stored object for a positive id when it is not in memory; null when it cannot.
    virtual Object* LoadObject(int32_t instanceID) = 0;
    // From any thread: the live object, one a loading thread produced, or a load on this thread.
    virtual Object* ReadObjectThreaded(int32_t instanceID) = 0;
    // The object a loading thread produced for the id and that is not yet in the instance-id map.
    virtual Object* FindObjectLoadedOnLoadingThread(int32_t instanceID) = 0;
    // Forgets the stored location and clears the object's persistent bit.
    virtual void MakeObjectUnpersistent(int32_t instanceID, bool destroying) = 0;
    // Whether a loaded serialized file holds a stored object for the id.
    virtual bool IsObjectAvailable(int32_t instanceID) = 0;
    // For each id, its stored location and the type of the object stored there (null and file
    // index -1 when it has none). Takes the persistent manager's lock.
    virtual void GetLoadOrderInfo(const int32_t* instanceIDs, size_t count, const TypeRecord** types, SerializedObjectLocation* locations)
    {
        for (size_t i = 0; i < count; ++i)
        {
            types[i] = nullptr;
            locations[i] = SerializedObjectLocation();
        }
    }
};

IPersistentManager* GetObjectPersistentManager();
// Returns the previous manager.
IPersistentManager* SetObjectPersistentManager(IPersistentManager* manager);

// True while the calling thread runs deletion step 1 (see the lock order above).
bool IsInsideObjectDeletion();
// Reports (and asserts in debug builds) a persistent-manager lock taken inside deletion step 1.
// Returns false in that case.
bool AssertPersistentManagerLockAllowed();
