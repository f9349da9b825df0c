/*
 * Answers the game-manager code's requests by passing them to the persistent manager or to object
 * references. Its one instance holds no data, so installing and removing it only changes a
 * pointer.
 */
#include "Runtime/Serialize/PersistentGameManagerLoader.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/SceneManager/PreloadData.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace PersistentGameManagerLoaderDetail
{
PersistentGameManagerLoader g_Loader;
} // namespace PersistentGameManagerLoaderDetail

int32_t PersistentGameManagerLoader::GetInstanceIDFromPathAndFileID(const char* path, int64_t localIdentifier)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent == nullptr || path == nullptr)
        return 0;
    // The manager enters an unknown path and object on the spot, so a nonzero id does not prove
    // that the file exists.
    return persistent->PathAndPathIDToInstanceID(core::string(path), localIdentifier);
}

void PersistentGameManagerLoader::GetPreloadDataAssets(Object& preloadData, dynamic_array<int32_t>& instanceIDs)
{
    // The check makes the downcast below valid; an object of another class adds nothing, and ids
    // already in the list stay.
    if (!preloadData.IsDerivedFrom(&ClassType::PreloadData))
        return;
    for (const PPtr<Object>& asset : static_cast<PreloadData&>(preloadData).m_Assets)
        instanceIDs.push_back(asset.GetInstanceID());
}

void PersistentGameManagerLoader::LoadObjects(const dynamic_array<int32_t>& instanceIDs)
{
    for (int32_t id : instanceIDs)
        PPtr<Object>(id).Dereference();
}

bool PersistentGameManagerLoader::LoadFileCompletely(const char* path)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    // The manager answers true when the load failed.
    return persistent != nullptr && path != nullptr && !persistent->LoadFileCompletely(core::string(path));
}

void InstallPersistentGameManagerLoader()
{
    if (GetGameManagerLoader() == nullptr)
        SetGameManagerLoader(&PersistentGameManagerLoaderDetail::g_Loader);
}

void RemovePersistentGameManagerLoader()
{
    // The comparison leaves a loader installed by someone else in place.
    if (GetGameManagerLoader() == &PersistentGameManagerLoaderDetail::g_Loader)
        SetGameManagerLoader(nullptr);
}
