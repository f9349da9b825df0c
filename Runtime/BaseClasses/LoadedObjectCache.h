// LoadedObjectCache: the last instance id a walk resolved and the object it found, for walks that
// resolve the same id many times in a row (render-node flattening: the renderers of a run mostly
// share their materials). The remembered object is handed out again only while no object has
// been deleted and no entry erased from the instance-id map since it was found, so every answer
// is the one a new look-up would give. One thread at a time: each walk keeps its own.
#pragma once

#include <cstdint>

class Object;

class LoadedObjectCache
{
public:
    /// Object::IDToPointer: the map, then a load for positive ids. Main thread.
    Object* Find(int32_t instanceID);
    /// Object::IDToPointerThreadSafe(id, true): loaded objects only. Any thread.
    Object* FindThreadSafe(int32_t instanceID);
    void Clear()
    {
        m_InstanceID = 0;
        m_Object = nullptr;
        m_Note = nullptr;
    }
    /// What the caller found out about the object the last look-up returned (a verdict that holds
    /// while nothing is loaded); forgotten whenever a look-up is not answered from memory.
    const void* GetNote() const { return m_Note; }
    void SetNote(const void* note) { m_Note = note; }

private:
    bool Holds(int32_t instanceID) const;
    void Remember(int32_t instanceID, Object* object, uint32_t deletionSequence, uint32_t erasures);

    int32_t m_InstanceID = 0; // 0: nothing remembered
    uint32_t m_DeletionSequence = 0;
    uint32_t m_Erasures = 0;
    Object* m_Object = nullptr;
    const void* m_Note = nullptr;
};
