// Test helper: serializes an object through its five transfer operations, as the persistent
// manager does. Name is a type with a static kTypeName, the root type the stream records.
#pragma once

#include "Runtime/BaseClasses/Object.h"

#include <type_traits>

template <class Name>
struct ObjectTransferVia
{
    Object* object;
    static const char* GetTypeString() { return Name::kTypeName; }
    template <class T>
    void Transfer(T& t)
    {
        if constexpr (std::is_same_v<T, BinaryWriteTransfer>)
            object->TransferWrite(t);
        else if constexpr (std::is_same_v<T, BinaryReadTransfer>)
            object->TransferRead(t);
        else if constexpr (std::is_same_v<T, TypeTreeBuildTransfer>)
            object->TransferGenerateTypeTree(t);
        else if constexpr (std::is_same_v<T, ReferenceRemapTransfer>)
            object->TransferRemapPPtr(t);
        else
            object->TransferCheckedRead(t);
    }
};
