#include "Runtime/BaseClasses/ComponentRelations.h"

#include <algorithm>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Utilities/RegisteredStatic.h"

namespace ComponentRelationsDetail
{
// Pairs of class names: a component of the first type cannot join a game object that holds one of
// the second (or of a type derived from it). Pairs whose classes are not both registered are ignored.
const char* const kConflictingPairs[][2] = {
    {"MeshFilter", "TextMesh"},
    {"TextMesh", "MeshFilter"},
    {"MeshFilter", "SpriteRenderer"},
    {"MeshRenderer", "SpriteRenderer"},
    {"SpriteRenderer", "MeshFilter"},
    {"SpriteRenderer", "MeshRenderer"},
    {"Rigidbody", "Rigidbody2D"},
    {"Collider", "Rigidbody2D"},
    {"Rigidbody2D", "Rigidbody"},
    {"Rigidbody2D", "Collider"},
};

// Engine components a game object may carry several of (a game object keeps one of every other
// engine component): an object plays one-shots and a loop, or sounds of its own, on several audio
// sources. Names whose classes are not registered are ignored.
const char* const kMultipleInstanceClasses[] = {
    "AudioSource",
};

bool IsIndexed(const TypeManager& manager, const TypeRecord* type)
{
    return manager.IsRegistered(type) && type->runtimeTypeIndex != kRuntimeTypeIndexUnassigned;
}

// Enters `other` for `type` and every type derived from it.
void AddForDerived(const TypeManager& manager, dynamic_array<ComponentRelations::Entry>& entries, const TypeRecord* type,
    const TypeRecord* other)
{
    dynamic_array<const TypeRecord*> derived(kMemTempAlloc);
    manager.FindAllDerivedClasses(type, derived, false);
    for (const TypeRecord* d : derived)
        entries.push_back(ComponentRelations::Entry{d->runtimeTypeIndex, other});
}

void SortAndUnique(dynamic_array<ComponentRelations::Entry>& entries)
{
    auto less = [](const ComponentRelations::Entry& a, const ComponentRelations::Entry& b) {
        return a.typeIndex != b.typeIndex ? a.typeIndex < b.typeIndex : a.other->runtimeTypeIndex < b.other->runtimeTypeIndex;
    };
    std::sort(entries.begin(), entries.end(), less);
    ComponentRelations::Entry* last = std::unique(entries.begin(), entries.end(),
        [](const ComponentRelations::Entry& a, const ComponentRelations::Entry& b) { return a.typeIndex == b.typeIndex && a.other == b.other; });
    entries.resize_uninitialized(static_cast<size_t>(last - entries.begin()));
}

RegisteredStatic<ComponentRelations> g_Relations(kMemResource);
struct RelationsRegistration
{
    RelationsRegistration() { g_Relations.Init("", "", kRegisteredStaticCreateAtInitialize, 0); }
} g_RelationsRegistration;
} // namespace ComponentRelationsDetail

ComponentRelations::ComponentRelations(MemLabelId label) : m_Required(label), m_Conflicts(label), m_MultipleInstances(label)
{
}

void ComponentRelations::Clear()
{
    m_Required.clear_and_free();
    m_Conflicts.clear_and_free();
    m_MultipleInstances.clear_and_free();
    m_NumberingStamp = 0;
    m_Built = false;
}

void ComponentRelations::Build(const TypeManager& manager)
{
    using namespace ComponentRelationsDetail;
    Clear();
    for (const TypeManager::RequiredComponentPair& pair : manager.GetRequiredComponentPairs())
    {
        if (IsIndexed(manager, pair.type) && IsIndexed(manager, pair.required))
            AddForDerived(manager, m_Required, pair.type, pair.required);
    }
    for (const auto& names : kConflictingPairs)
    {
        const TypeRecord* type = manager.FindTypeByName(names[0]);
        const TypeRecord* other = manager.FindTypeByName(names[1]);
        if (IsIndexed(manager, type) && IsIndexed(manager, other))
            AddForDerived(manager, m_Conflicts, type, other);
    }
    SortAndUnique(m_Required);
    SortAndUnique(m_Conflicts);

    for (const TypeRecord* type : manager.GetMultipleInstanceComponents())
    {
        if (IsIndexed(manager, type) && !type->isAbstract)
            m_MultipleInstances.push_back(type->runtimeTypeIndex);
    }
    for (const char* name : kMultipleInstanceClasses)
    {
        const TypeRecord* type = manager.FindTypeByName(name);
        if (IsIndexed(manager, type))
            m_MultipleInstances.push_back(type->runtimeTypeIndex);
    }
    // Script components: their own single-instance rule decides, per script class.
    if (IsIndexed(manager, &ClassType::MonoBehaviour))
        m_MultipleInstances.push_back(ClassType::MonoBehaviour.runtimeTypeIndex);
    std::sort(m_MultipleInstances.begin(), m_MultipleInstances.end());
    m_MultipleInstances.resize_uninitialized(
        static_cast<size_t>(std::unique(m_MultipleInstances.begin(), m_MultipleInstances.end()) - m_MultipleInstances.begin()));

    m_NumberingStamp = manager.GetNumberingStamp();
    m_Built = true;
}

bool ComponentRelations::AllowsMultipleInstances(const TypeRecord& type) const
{
    return std::binary_search(m_MultipleInstances.begin(), m_MultipleInstances.end(), type.runtimeTypeIndex);
}

ComponentRelations::Range ComponentRelations::Find(const dynamic_array<Entry>& entries, const TypeRecord& type)
{
    const Entry* first = std::lower_bound(entries.begin(), entries.end(), type.runtimeTypeIndex,
        [](const Entry& e, uint32_t index) { return e.typeIndex < index; });
    const Entry* last = first;
    while (last != entries.end() && last->typeIndex == type.runtimeTypeIndex)
        ++last;
    return Range{first, last};
}

const ComponentRelations& GetComponentRelations()
{
    using namespace ComponentRelationsDetail;
    // Made here too when the runtime initialisation pass has not run (tools, tests).
    if (g_Relations.Get() == nullptr)
        RegisteredStatic<ComponentRelations>::Create(&g_Relations);
    ComponentRelations& relations = *g_Relations;
    const TypeManager* manager = GetTypeManager();
    if (manager == nullptr)
    {
        if (relations.IsBuilt())
            relations.Clear();
    }
    else if (!relations.IsBuilt() || relations.GetNumberingStamp() != manager->GetNumberingStamp())
        relations.Build(*manager);
    return relations;
}
