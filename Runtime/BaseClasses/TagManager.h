// TagManager: the project-wide manager that names tags, the 32 layers and the sorting layers, with
// the built-in names merged with the project's from the game data. Main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

struct SortingLayerEntry
{
    core::string name;
    uint32_t uniqueID = 0;

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(uniqueID, "uniqueID");
    }
};

class TagManager final : public GlobalGameManager
{
public:
    static constexpr int kLayerCount = 32;
    static constexpr int kFirstUserLayer = 8;
    static constexpr uint32_t kFirstUserTag = 20000;
    static constexpr uint32_t kLastUserTag = 30000;

    explicit TagManager(MemLabelId label);
    ~TagManager() override;

    const TypeRecord* GetType() const override;
    bool IsSpecialAssetClass() const override { return true; }
    // Restores the built-in tags, layers and the default sorting layer.
    void Reset() override;

    void RegisterTag(uint32_t tag, const core::string& name);
    // Indices outside [0, 31] are refused with an error.
    void RegisterLayer(int index, const core::string& name);
    // -1 for a name never registered.
    int32_t StringToLayer(const core::string& name) const;
    // The empty name (and an error) for an index outside [0, 31].
    const core::string& LayerToString(int index) const;
    // 0 when the tag name is unknown / "" when the id is unknown.
    uint32_t StringToTag(const core::string& name) const;
    const core::string& TagToString(uint32_t tag) const;

    uint32_t GetSortingLayerUniqueIDFromValue(int value) const;
    uint32_t GetSortingLayerUniqueIDFromName(const core::string& name) const;
    int32_t GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const;
    bool IsSortingLayerUniqueIDValid(uint32_t uniqueID) const;
    void EnsureDefaultSortingLayer();
    int GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }
    dynamic_array<SortingLayerEntry>& GetSortingLayers() { return m_SortingLayers; }

    const std::map<core::string, uint32_t>& GetStringToTag() const { return m_StringToTag; }
    const std::map<uint32_t, core::string>& GetTagToString() const { return m_TagToString; }

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    ONDREL_DECLARE_OBJECT_SERIALIZE(TagManager)

private:
    int FindSortingLayerIndex(uint32_t uniqueID) const;

    std::map<core::string, uint32_t> m_StringToTag;
    std::map<uint32_t, core::string> m_TagToString;
    std::map<core::string, int32_t> m_StringToLayer;
    core::string m_LayerNames[kLayerCount];
    dynamic_array<SortingLayerEntry> m_SortingLayers;
    int32_t m_DefaultSortingLayerIndex = 0;
};

// The manager at table index 2, or null.
TagManager* GetTagManager();
