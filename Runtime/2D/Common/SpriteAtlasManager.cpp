/*
 * Matches sprites to atlases by tag, whichever of the two is loaded first. GetAtlasForSprite
 * searches the registered atlases; if none matches, the sprite is put on a waiting list for each
 * of its tags, and tags new to those lists are queued for a request to scripts. Update, run from a
 * player loop phase, sends these requests, and a script may answer by calling Register, which
 * binds the waiting sprites. The tables hold instance identifiers instead of pointers, so objects
 * that have since been destroyed are simply not found.
 */
#include "Runtime/2D/Common/SpriteAtlasManager.h"

#include <algorithm>
#include <xxhash.h>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteAtlas.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/RegisteredStatic.h"

namespace
{
RegisteredStatic<SpriteAtlasManager> g_SpriteAtlasManager(kMemSpriteAtlas);

struct SpriteAtlasManagerRegistration
{
    SpriteAtlasManagerRegistration() { g_SpriteAtlasManager.Init("SpriteAtlasManager", "Managers", kRegisteredStaticCreateAtInitialize, 0); }
} g_SpriteAtlasManagerRegistration;

void SpriteAtlasManagerUpdatePhase()
{
    if (SpriteAtlasManager* manager = GetSpriteAtlasManager())
        manager->Update();
}

// Looks only among the objects present in the instance map and checks the type, so zero, a
// destroyed object or an object of another class gives null.
template<class T>
T* FindLive(int32_t instanceID, const TypeRecord& type)
{
    if (instanceID == 0)
        return nullptr;
    InstanceIDMap* map = GetInstanceIDMap();
    Object* object = map != nullptr ? map->Find(instanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom(&type) ? static_cast<T*>(object) : nullptr;
}

// Turns 7, 3, 7 into 3, 7: std::unique drops only neighbouring repeats, so the sort has to come
// first.
void SortUnique(dynamic_array<int32_t>& ids)
{
    std::stable_sort(ids.begin(), ids.end());
    ids.resize_uninitialized(size_t(std::unique(ids.begin(), ids.end()) - ids.begin()));
}
} // namespace

uint32_t SpriteAtlasTagHasher::operator()(const core::string& tag) const
{
    return XXH32(tag.c_str(), tag.size(), 0x8F37154Bu);
}

SpriteAtlasManager* GetSpriteAtlasManager()
{
    return g_SpriteAtlasManager.Get();
}

void CreateSpriteAtlasManager()
{
    g_SpriteAtlasManager.GetOrCreate();
}

void DestroySpriteAtlasManager()
{
    RegisteredStatic<SpriteAtlasManager>::Destroy(&g_SpriteAtlasManager);
}

SpriteAtlasManager::SpriteAtlasManager()
    : m_AtlasesByTag(kMemSpriteAtlas), m_WaitingSprites(kMemSpriteAtlas), m_RequestQueue(kMemSpriteAtlas)
{
    GetPlayerLoopCallbacks().phases[kPlayerLoopSpriteAtlasSlot] = &SpriteAtlasManagerUpdatePhase;
}

SpriteAtlasManager::~SpriteAtlasManager()
{
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // The slot is cleared only while it still holds this phase, so a function installed there by
    // someone else stays.
    if (loop.phases[kPlayerLoopSpriteAtlasSlot] == &SpriteAtlasManagerUpdatePhase)
        loop.phases[kPlayerLoopSpriteAtlasSlot] = nullptr;
}

void SpriteAtlasManager::Register(int32_t atlasInstanceID)
{
    SpriteAtlas* atlas = FindLive<SpriteAtlas>(atlasInstanceID, ClassType::SpriteAtlas);
    if (atlas == nullptr)
        return;
    const core::string tag = atlas->GetTag();
    dynamic_array<int32_t>& list = m_AtlasesByTag.FindOrInsert(tag);
    list.set_memory_label(kMemSpriteAtlas);
    list.push_back(atlasInstanceID);
    // Registering the same atlas again therefore adds no second entry.
    SortUnique(list);

    // Only the list of this tag is used up. A sprite that also waits under another tag stays
    // there, and an atlas registered later for that tag will replace this binding.
    if (dynamic_array<int32_t>* waiting = m_WaitingSprites.Find(tag))
    {
        // Binding calls users back, which may look atlases up again: work on a copy.
        dynamic_array<int32_t> sprites(*waiting, kMemTempAlloc);
        waiting->clear_and_free();
        m_WaitingSprites.Erase(tag);
        for (int32_t spriteID : sprites)
            if (Sprite* sprite = FindLive<Sprite>(spriteID, ClassType::Sprite))
                sprite->BindToAtlas(atlasInstanceID);
    }

    // Scripts are told last, so in the callback the waiting sprites are already bound.
    ScriptingObjectPtr wrapper = Scripting::GetOrCreateWrapper(atlas);
    ScriptingMethodCall call(GetCoreScriptingClasses().postRegisteredAtlas);
    if (call.GetMethod() == nullptr)
        return;
    call.AddObject(wrapper);
    // The exception is caught and logged below with a message naming the callback, so the call
    // itself must not log it too.
    call.SetLogException(false);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    if (exception != nullptr)
        Scripting::LogException(exception, 0, "Sprite Atlas : Exception triggering SpriteAtlasManager.onAtlasRegistered callback.");
}

SpriteAtlas* SpriteAtlasManager::GetAtlasForSprite(int32_t spriteInstanceID)
{
    Sprite* sprite = FindLive<Sprite>(spriteInstanceID, ClassType::Sprite);
    if (sprite == nullptr)
        return nullptr;
    dynamic_array<int32_t> found(kMemTempAlloc);
    for (const core::string& tag : sprite->GetAtlasTags())
    {
        const dynamic_array<int32_t>* atlases = m_AtlasesByTag.Find(tag);
        if (atlases == nullptr)
            continue;
        for (int32_t id : *atlases)
        {
            // A dead identifier is only noted here; the next Update removes it, so the list does
            // not change while it is being walked.
            if (FindLive<SpriteAtlas>(id, ClassType::SpriteAtlas) != nullptr)
                found.push_back(id);
            else
                m_PurgeNeeded = true;
        }
    }
    // Repeated tags may find the same atlas more than once, which must not count as several
    // matches. Sorting also settles the default: of 12, 5 and 12, atlas 5 is returned.
    SortUnique(found);
    if (found.empty())
    {
        AddWaitingSprite(*sprite);
        return nullptr;
    }
    if (found.size() > 1)
    {
        core::string tags;
        for (int32_t id : found)
        {
            // Needs no null check, as these identifiers were found live just above and no callback
            // has run since.
            tags += FindLive<SpriteAtlas>(id, ClassType::SpriteAtlas)->GetTag();
            tags += ",";
        }
        const core::string message = FormatWithPlaceholders(
            "Sprite {0} matches more than one atlases ({1}). Default to first atlas.", sprite->GetName(), tags.c_str(), nullptr);
        WarningStringObject(message, spriteInstanceID);
    }
    return FindLive<SpriteAtlas>(found[0], ClassType::SpriteAtlas);
}

void SpriteAtlasManager::AddWaitingSprite(const Sprite& sprite)
{
    const int32_t spriteID = sprite.GetInstanceID();
    for (const core::string& tag : sprite.GetAtlasTags())
    {
        // A list for this tag means that its request was already queued by an earlier sprite, so
        // this one only joins the wait.
        if (dynamic_array<int32_t>* waiting = m_WaitingSprites.Find(tag))
        {
            waiting->push_back(spriteID);
            continue;
        }
        dynamic_array<int32_t>& list = m_WaitingSprites.FindOrInsert(tag);
        list.set_memory_label(kMemDynamicArray);
        list.push_back(spriteID);
        // The queue is not kept sorted here, so this search may miss a queued tag; the update
        // sorts the queue and removes repeats before sending, so a miss costs nothing.
        if (!std::binary_search(m_RequestQueue.begin(), m_RequestQueue.end(), tag))
            m_RequestQueue.push_back(tag);
        m_RequestsPending = true;
    }
}

void SpriteAtlasManager::Update()
{
    if (m_PurgeNeeded)
    {
        Purge();
        m_PurgeNeeded = false;
    }
    if (m_RequestsPending)
        SendRequests();
}

// Live identifiers are moved to the front and the rest cut off: 4, 8, 9 with 8 dead becomes 4, 9.
// Tags left with no atlas are collected and erased after the walk, so the map is not altered while
// ForEach runs over it.
void SpriteAtlasManager::Purge()
{
    dynamic_array<core::string> emptied(kMemTempAlloc);
    m_AtlasesByTag.ForEach([&emptied](const core::string& tag, dynamic_array<int32_t>& ids) {
        size_t kept = 0;
        for (int32_t id : ids)
            if (FindLive<SpriteAtlas>(id, ClassType::SpriteAtlas) != nullptr)
                ids[kept++] = id;
        ids.resize_uninitialized(kept);
        if (kept == 0)
            emptied.push_back(tag);
    });
    for (const core::string& tag : emptied)
    {
        if (dynamic_array<int32_t>* ids = m_AtlasesByTag.Find(tag))
            ids->clear_and_free();
        m_AtlasesByTag.Erase(tag);
    }
}

void SpriteAtlasManager::SendRequests()
{
    if (m_RequestQueue.empty())
        return;
    // Brings equal tags together so that the erase below can drop the repeats and scripts hear of
    // a tag once per round.
    std::stable_sort(m_RequestQueue.begin(), m_RequestQueue.end(),
        [](const core::string& a, const core::string& b) { return a.compare(b) < 0; });
    m_RequestQueue.erase(std::unique(m_RequestQueue.begin(), m_RequestQueue.end()), m_RequestQueue.end());

    bool allHeard = true;
    ScriptingMethodPtr method = GetCoreScriptingClasses().requestAtlas;
    for (const core::string& tag : m_RequestQueue)
    {
        ScriptingMethodCall call(method);
        call.AddString(tag.c_str());
        call.SetLogException(false);
        ScriptingExceptionPtr exception = nullptr;
        // Without a script method the call is skipped and the tag counts as unheard.
        const bool heard = method != nullptr && call.InvokeBool(&exception);
        if (exception != nullptr)
        {
            Scripting::LogException(exception, 0, "Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback.");
            allHeard = false;
            break;
        }
        if (!heard)
        {
            WarningString(FormatWithPlaceholders("SpriteAtlasManager.atlasRequested wasn't listened to while {0} requested.", tag.c_str(), nullptr));
            allHeard = false;
            break;
        }
    }
    // After a failure the whole queue is kept, including tags already answered in this round, so
    // those are requested again as well.
    if (allHeard)
        m_RequestQueue.clear();
    // Cleared even after a failure, so the warning does not return on every update. The kept tags
    // go out again once a sprite starts to wait for a tag that has no waiting list.
    m_RequestsPending = false;
}
