// PPtr: a reference to an engine object that survives saving and loading. In memory it holds the
// target's instance id; serialized it is (file id, path id) relative to the file being read or
// written. Dereferencing is for the main thread (it may load through the persistent manager).
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/SerializeTraits.h"

template<class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(0) {}
    explicit PPtr(int32_t instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }

    // The live object, else the one the persistent manager loads; null for 0 or when neither
    // knows the id (the id is kept, so a later load may resolve it).
    T* Dereference() const
    {
        if (m_InstanceID == 0)
            return nullptr;
        if (InstanceIDMap* map = GetInstanceIDMap())
        {
            if (Object* live = map->Find(m_InstanceID))
                return static_cast<T*>(live);
        }
        return static_cast<T*>(Object::IDToPointerLoad(m_InstanceID));
    }
    T* operator->() const { return Dereference(); }
    T& operator*() const { return *Dereference(); }
    operator T*() const { return Dereference(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }

    // "PPtr<" + the target class name + ">".
    static const char* GetTypeString()
    {
        static const std::string s_TypeString = std::string("PPtr<") + T::GetClassStringStatic() + ">";
        return s_TypeString.c_str();
    }

    // Each kind handles the two fields: binary file/no-file modes, checked reads with conversion
    // and byte swapping, the tree's "m_FileID"/"m_PathID" nodes, and remapping.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(m_InstanceID);
    }

private:
    int32_t m_InstanceID;
};

// 4-byte file id and 8-byte path id: stored counts of references are checked against 12 bytes.
template<class T>
struct SerializeTraits<PPtr<T>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = false;
    static constexpr size_t kMinimalByteSize = 12;
    static const char* GetTypeString() { return PPtr<T>::GetTypeString(); }
    template<class TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
