// SpriteAtlas: a named asset that records, for every sprite packed into it, where that sprite now
// lives: which page texture, which rectangle of it and how the sprite's mesh positions map to its
// texels, keyed by the sprite's render-data key. Each atlas carries one tag; loading registers
// nothing (scripts register atlases with the SpriteAtlasManager). Main thread.
#pragma once

#include <cstdint>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Core/String.h"

class Texture2D;

// The packed placement of one sprite; copied into the sprite's render data on binding.
struct SpriteAtlasData
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f textureRectOffset{0.0f, 0.0f};
    Vector2f atlasRectOffset{0.0f, 0.0f};
    Vector4f uvTransform{0.0f, 0.0f, 0.0f, 0.0f};
    float downscaleMultiplier = 0.0f;
    uint32_t settingsRaw = 0;

    static const char* GetTypeString() { return "SpriteAtlasData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(alphaTexture, "alphaTexture");
        transfer.Transfer(textureRect, "textureRect");
        transfer.Transfer(textureRectOffset, "textureRectOffset");
        transfer.Transfer(atlasRectOffset, "atlasRectOffset");
        transfer.Transfer(uvTransform, "uvTransform");
        transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");
        transfer.Transfer(settingsRaw, "settingsRaw");
    }
};

// SpookyHash128 (both seeds 0) of the 16 GUID bytes and the 8 bytes of the number, folded to 32 bits.
uint32_t HashSpriteRenderDataKey(const SpriteRenderDataKey& key);

struct SpriteRenderDataKeyHasher
{
    uint32_t operator()(const SpriteRenderDataKey& key) const { return HashSpriteRenderDataKey(key); }
    bool Equal(const SpriteRenderDataKey& a, const SpriteRenderDataKey& b) const { return a.first == b.first && a.second == b.second; }
};

class SpriteAtlas : public NamedObject
{
public:
    typedef NamedObject Super;
    using RenderDataMap = HashMap<SpriteRenderDataKey, SpriteAtlasData, SpriteRenderDataKeyHasher>;

    explicit SpriteAtlas(MemLabelId label);
    ~SpriteAtlas() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    void AfterLoad(int) override {}
    void CheckConsistency() override {}
    void Reset() override {}

    ONDREL_DECLARE_OBJECT_SERIALIZE(SpriteAtlas)

    /// The data stored under the sprite's render-data key, or null.
    const SpriteAtlasData* GetRenderData(const Sprite& sprite) const { return m_RenderDataMap.Find(sprite.GetRenderDataKey()); }
    /// False for a null sprite.
    bool CanBindTo(const Sprite* sprite) const { return sprite != nullptr && GetRenderData(*sprite) != nullptr; }

    const core::string& GetTag() const { return m_Tag; }
    void SetTag(const core::string& tag) { m_Tag = tag; }
    bool IsVariant() const { return m_IsVariant; }
    const dynamic_array<PPtr<Sprite>>& GetPackedSprites() const { return m_PackedSprites; }
    const dynamic_array<core::string>& GetPackedSpriteNamesToIndex() const { return m_PackedSpriteNamesToIndex; }
    const RenderDataMap& GetRenderDataMap() const { return m_RenderDataMap; }
    /// Keeps an existing entry (true when inserted).
    bool AddRenderData(const SpriteRenderDataKey& key, const SpriteAtlasData& data)
    {
        if (!m_RenderDataMap.Insert(key, data))
            return false;
        m_KeyOrder.push_back(key);
        return true;
    }
    /// Lists the sprite and its name (the two lists run in parallel).
    void AddPackedSprite(Sprite* sprite)
    {
        m_PackedSprites.push_back(PPtr<Sprite>(sprite));
        m_PackedSpriteNamesToIndex.push_back(core::string(sprite != nullptr ? sprite->GetName() : ""));
    }

private:
    RenderDataMap m_RenderDataMap;
    dynamic_array<PPtr<Sprite>> m_PackedSprites;
    dynamic_array<core::string> m_PackedSpriteNamesToIndex;
    core::string m_Tag;
    bool m_IsVariant = false;
    // The map's entries in file order, for the writer (the map itself has no order).
    dynamic_array<SpriteRenderDataKey> m_KeyOrder;
};
