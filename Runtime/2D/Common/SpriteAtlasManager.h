// SpriteAtlasManager: the process-wide registry that pairs sprites with atlases at run time.
// Scripts register atlases (usually in answer to the manager's requests); a sprite that loads
// and finds no registered atlas for its tags waits, and a request for each tag is queued; once
// per frame the queue goes to the managed "atlasRequested" event; registering an atlas binds
// every sprite waiting on its tag and raises the managed "onAtlasRegistered". Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Core/String.h"

class Sprite;
class SpriteAtlas;

// xxHash32 (seed 0x8F37154B) over the tag's bytes; tags compare byte for byte.
struct SpriteAtlasTagHasher
{
    uint32_t operator()(const core::string& tag) const;
    bool Equal(const core::string& a, const core::string& b) const { return a == b; }
};

class SpriteAtlasManager
{
public:
    SpriteAtlasManager();
    virtual ~SpriteAtlasManager();
    SpriteAtlasManager(const SpriteAtlasManager&) = delete;
    SpriteAtlasManager& operator=(const SpriteAtlasManager&) = delete;

    /// Lists a live atlas under its tag, binds the sprites waiting on that tag and tells scripts.
    /// Nothing for a dead or null atlas.
    void Register(int32_t atlasInstanceID);
    /// The atlas for the sprite's tags (the lowest identifier when several match, with a
    /// warning); null when none is registered, the sprite then waits and requests are queued.
    SpriteAtlas* GetAtlasForSprite(int32_t spriteInstanceID);
    /// Once per frame: purges destroyed atlases, then hands queued requests to scripts.
    void Update();

    // For tests and statistics.
    const dynamic_array<core::string>& GetRequestQueue() const { return m_RequestQueue; }
    bool AreRequestsPending() const { return m_RequestsPending; }
    bool IsPurgeNeeded() const { return m_PurgeNeeded; }
    // The registered atlases of a tag (null when the tag has none) and the sprites waiting on it.
    const dynamic_array<int32_t>* GetAtlasesForTag(const core::string& tag) const { return m_AtlasesByTag.Find(tag); }
    const dynamic_array<int32_t>* GetWaitingSprites(const core::string& tag) const { return m_WaitingSprites.Find(tag); }

private:
    void AddWaitingSprite(const Sprite& sprite);
    void Purge();
    void SendRequests();

    HashMap<core::string, dynamic_array<int32_t>, SpriteAtlasTagHasher> m_AtlasesByTag;
    HashMap<core::string, dynamic_array<int32_t>, SpriteAtlasTagHasher> m_WaitingSprites;
    dynamic_array<core::string> m_RequestQueue;
    bool m_RequestsPending = false;
    bool m_PurgeNeeded = false;
};

/// The instance: null before runtime initialisation and after cleanup.
SpriteAtlasManager* GetSpriteAtlasManager();
/// Creates and destroys the instance and its player-loop phase (runtime initialisation and
/// cleanup call these; tests may too).
void CreateSpriteAtlasManager();
void DestroySpriteAtlasManager();
