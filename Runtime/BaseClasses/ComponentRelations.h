// Which component types need, exclude or may repeat one another on a game object, built once per
// type numbering from a type registry: the registry's required pairs (inherited by derived types),
// a fixed list of conflicting pairs (each also for the types derived from the first) and the
// multiple-instance set. The process-wide tables are created empty at runtime initialisation,
// filled on first use and freed at cleanup. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryLabels.h"

class TypeManager;
struct TypeRecord;

class ComponentRelations
{
public:
    // One relation of a type, keyed by the runtime index of the type it belongs to.
    struct Entry
    {
        uint32_t typeIndex;
        const TypeRecord* other;
    };
    struct Range
    {
        const Entry* first;
        const Entry* last;
        const Entry* begin() const { return first; }
        const Entry* end() const { return last; }
        bool empty() const { return first == last; }
    };

    explicit ComponentRelations(MemLabelId label = kMemResource);

    // Replaces the tables with those of the registry's current numbering.
    void Build(const TypeManager& manager);
    void Clear();
    bool IsBuilt() const { return m_Built; }
    // The registry numbering the tables were built from (0 when not built).
    uint64_t GetNumberingStamp() const { return m_NumberingStamp; }

    // The types a component of `type` requires.
    Range GetRequiredTypes(const TypeRecord& type) const { return Find(m_Required, type); }
    // The types (with everything derived from them) a component of `type` cannot share a game
    // object with.
    Range GetConflictingTypes(const TypeRecord& type) const { return Find(m_Conflicts, type); }
    // Exactly `type`, not its derived types.
    bool AllowsMultipleInstances(const TypeRecord& type) const;

private:
    static Range Find(const dynamic_array<Entry>& entries, const TypeRecord& type);

    dynamic_array<Entry> m_Required;
    dynamic_array<Entry> m_Conflicts;
    dynamic_array<uint32_t> m_MultipleInstances;
    uint64_t m_NumberingStamp = 0;
    bool m_Built = false;
};

// The process-wide tables for the process-wide registry, rebuilt when its numbering changed.
const ComponentRelations& GetComponentRelations();
