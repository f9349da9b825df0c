/*
 * Keeps two-way maps between tag names and ids and between layer names and slots, plus an ordered
 * list of sorting layers. Reset installs the built-in names, on construction and at the start of
 * every read, and registration then adds the project's names on top. Registration never replaces
 * an entry: the first holder of a name, id or slot keeps it. Sorting layers are addressed by
 * unique id or by a value relative to the default layer, so m_DefaultSortingLayerIndex has to
 * match the list.
 */
#include "Runtime/BaseClasses/TagManager.h"

#include <type_traits>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace
{
const bool kTagManagerAttached = AttachClassImplementation(
    ClassType::TagManager, ClassImplementation{&TagManager::Produce, static_cast<int32_t>(sizeof(TagManager)), nullptr, nullptr, nullptr});

const core::string& EmptyName()
{
    static const core::string s_Empty;
    return s_Empty;
}
} // namespace

TagManager::TagManager(MemLabelId label) : GlobalGameManager(label), m_SortingLayers(kMemDynamicArray)
{
    for (core::string& name : m_LayerNames)
        name = core::string(kMemString);
    Reset();
}

TagManager::~TagManager()
{
}

Object* TagManager::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(TagManager, label)(label);
}

const TypeRecord* TagManager::GetType() const
{
    return &ClassType::TagManager;
}

void TagManager::Reset()
{
    GlobalGameManager::Reset();
    // Everything is emptied before the built-ins are registered, because registration keeps
    // existing entries: a leftover name would win over the built-in one and log a duplicate.
    m_StringToTag.clear();
    m_TagToString.clear();
    m_StringToLayer.clear();
    for (core::string& name : m_LayerNames)
        name.clear();
    m_SortingLayers.clear();
    SortingLayerEntry defaultLayer;
    defaultLayer.name = "Default";
    defaultLayer.uniqueID = 0;
    m_SortingLayers.push_back(defaultLayer);
    m_DefaultSortingLayerIndex = 0;

    // These ids all lie below kFirstUserTag, so project tags numbered from 20000 cannot collide
    // with them and the writer can tell the two apart.
    static const struct
    {
        uint32_t id;
        const char* name;
    } kBuiltinTags[] = {{0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"}, {5, "MainCamera"}, {7, "GameController"}, {6, "Player"}};
    for (const auto& tag : kBuiltinTags)
        RegisterTag(tag.id, tag.name);
    static const struct
    {
        int index;
        const char* name;
    } kBuiltinLayers[] = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
    for (const auto& layer : kBuiltinLayers)
        RegisterLayer(layer.index, layer.name);
}

// The two maps are filled independently. If project tag 20000 is also called "Player",
// StringToTag("Player") stays 6 while TagToString(20000) gives "Player", and the repeated name is
// logged. Repeated empty names pass without a message.
void TagManager::RegisterTag(uint32_t tag, const core::string& name)
{
    if (!m_StringToTag.emplace(name, tag).second && !name.empty())
        LogStringObject(core::string("Default GameObject Tag: ") + name + " already registered", GetInstanceID());
    if (!m_TagToString.emplace(tag, name).second)
        LogStringObject(core::string("Default GameObject Tag for name: ") + name + " already registered", GetInstanceID());
}

void TagManager::RegisterLayer(int index, const core::string& name)
{
    if (index < 0 || index >= kLayerCount)
    {
        ErrorStringObject(Format("Layer index %d is out of bounds [0, %d]; the layer '%s' is not registered.", index, kLayerCount - 1, name.c_str()),
            GetInstanceID());
        return;
    }
    if (!m_StringToLayer.emplace(name, index).second && !name.empty())
        LogStringObject(core::string("Default GameObject BitMask: ") + name + " already registered", GetInstanceID());
    if (!m_LayerNames[index].empty())
        LogStringObject(core::string("Default GameObject BitMask for name: ") + name + " already registered", GetInstanceID());
    else
        m_LayerNames[index] = name;
}

int32_t TagManager::StringToLayer(const core::string& name) const
{
    auto it = m_StringToLayer.find(name);
    return it == m_StringToLayer.end() ? -1 : it->second;
}

const core::string& TagManager::LayerToString(int index) const
{
    if (index < 0 || index >= kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return EmptyName();
    }
    return m_LayerNames[index];
}

// An unknown name gives 0, which is also the id of "Untagged"; StringToLayer answers -1 instead
// because 0 is the real layer "Default".
uint32_t TagManager::StringToTag(const core::string& name) const
{
    auto it = m_StringToTag.find(name);
    return it == m_StringToTag.end() ? 0 : it->second;
}

const core::string& TagManager::TagToString(uint32_t tag) const
{
    auto it = m_TagToString.find(tag);
    return it == m_TagToString.end() ? EmptyName() : it->second;
}

int TagManager::FindSortingLayerIndex(uint32_t uniqueID) const
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return static_cast<int>(i);
    }
    return -1;
}

// Values count from the default layer; layers before it are negative. With the default at index 2,
// value -1 reads index 1 and value 1 reads index 3. Values beyond either end give 0, the default
// layer's id.
uint32_t TagManager::GetSortingLayerUniqueIDFromValue(int value) const
{
    // Summed in 64 bits so that an extreme value cannot overflow before the range check.
    const int64_t index = static_cast<int64_t>(value) + m_DefaultSortingLayerIndex;
    if (index < 0 || index >= static_cast<int64_t>(m_SortingLayers.size()))
        return 0;
    return m_SortingLayers[static_cast<size_t>(index)].uniqueID;
}

uint32_t TagManager::GetSortingLayerUniqueIDFromName(const core::string& name) const
{
    if (name.empty())
        return 0;
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.name == name)
            return entry.uniqueID;
    }
    return 0;
}

// Inverse of GetSortingLayerUniqueIDFromValue: with the default at index 2, the layer at index 1
// gives -1. An unknown id gives 0, the same answer as the default layer.
int32_t TagManager::GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    const int index = FindSortingLayerIndex(uniqueID);
    return index < 0 ? 0 : index - m_DefaultSortingLayerIndex;
}

bool TagManager::IsSortingLayerUniqueIDValid(uint32_t uniqueID) const
{
    return uniqueID == 0 || FindSortingLayerIndex(uniqueID) >= 0;
}

// The index is set only when a layer is inserted; if id 0 is already in the list, the caller has
// to locate it, as Transfer does.
void TagManager::EnsureDefaultSortingLayer()
{
    if (FindSortingLayerIndex(0) >= 0)
        return;
    SortingLayerEntry defaultLayer;
    defaultLayer.name = "Default";
    defaultLayer.uniqueID = 0;
    m_SortingLayers.insert(m_SortingLayers.begin(), defaultLayer);
    m_DefaultSortingLayerIndex = 0;
}

template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    constexpr bool kChecked = std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>;
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        return; // no references
    }
    else if constexpr (TransferFunction::IsReading())
    {
        Reset();
        std::vector<core::string> tags;
        transfer.Transfer(tags, "tags");
        transfer.Align();
        bool tagsPresent = true;
        if constexpr (kChecked)
            tagsPresent = transfer.DidReadLastProperty();
        if (tagsPresent)
        {
            // A tag's id comes from its position in the list: the fourth entry, i = 3, becomes
            // 20003.
            for (size_t i = 0; i < tags.size(); ++i)
                RegisterTag(kFirstUserTag + static_cast<uint32_t>(i), tags[i]);
        }

        bool oldLayout = false;
        if constexpr (kChecked)
            oldLayout = transfer.IsOldVersion(1);
        if (oldLayout)
        {
            if constexpr (kChecked)
            {
                // The old layout stores each layer as its own property, "Builtin Layer 0" to
                // "Builtin Layer 7", then "User Layer 8" to "User Layer 31". Built-in entries are
                // read but not registered, so the names from Reset stay.
                for (int i = 0; i < kLayerCount; ++i)
                {
                    core::string name = m_LayerNames[i];
                    const core::string field = i < kFirstUserLayer ? Format("Builtin Layer %d", i) : Format("User Layer %d", i);
                    transfer.Transfer(name, field.c_str());
                    if (i >= kFirstUserLayer && transfer.DidReadLastProperty())
                        RegisterLayer(i, name);
                }
            }
        }
        else
        {
            std::vector<core::string> layers(m_LayerNames, m_LayerNames + kLayerCount);
            transfer.Transfer(layers, "layers");
            transfer.Align();
            // The stored list may have any length: 10 entries register only slots 8 and 9, and 40
            // entries stop at slot 31. Slots 0 to 7 keep their names from Reset.
            const size_t end = layers.size() < static_cast<size_t>(kLayerCount) ? layers.size() : kLayerCount;
            for (size_t i = kFirstUserLayer; i < end; ++i)
                RegisterLayer(static_cast<int>(i), layers[i]);
        }

        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
        transfer.Align();
        // Data without a layer of id 0 gets one in front. The index is searched afterwards because
        // stored data may place the default layer anywhere.
        EnsureDefaultSortingLayer();
        m_DefaultSortingLayerIndex = FindSortingLayerIndex(0);
    }
    else
    {
        // Writing and describing: the project's tags, the 32 layer names, the sorting layers.
        const bool dropEmpty = (transfer.GetFlags() & 0x1) != 0;
        std::vector<core::string> tags;
        // The map iterates in ascending id order, so names leave in that order; the ids themselves
        // are not written. Built-in tags are skipped because Reset restores them on reading.
        for (const auto& entry : m_TagToString)
        {
            if (entry.first < kFirstUserTag || entry.first > kLastUserTag)
                continue;
            if (dropEmpty && entry.second.empty())
                continue;
            tags.push_back(entry.second);
        }
        transfer.Transfer(tags, "tags");
        transfer.Align();
        std::vector<core::string> layers(m_LayerNames, m_LayerNames + kLayerCount);
        transfer.Transfer(layers, "layers");
        transfer.Align();
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
        transfer.Align();
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(TagManager)

TagManager* GetTagManager()
{
    // The type is checked before the downcast, so a different manager in that slot yields null.
    GameManager* manager = GetGameManagerIfExists(kTagManagerIndex);
    return manager != nullptr && manager->IsDerivedFrom(&ClassType::TagManager) ? static_cast<TagManager*>(manager) : nullptr;
}
