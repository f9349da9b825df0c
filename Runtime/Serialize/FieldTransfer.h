#pragma once
// Field helpers for classes whose stored data must never be half applied: a read that runs
// into corrupt data (a count that cannot fit the bytes left, a value past the end) leaves the
// field as it was, and arrays carry their alignment inside their own node. Every transfer kind
// is accepted; the helpers run on the thread of the transfer that calls them.
#include <type_traits>
#include <utility>

#include "Runtime/Core/CommonString.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFlags.h"

class TypeTreeBuildTransfer;

/// Whether the transfer's reader has met corrupt data (sticky for the rest of the read).
template<class TTransfer>
bool TransferHasReadError(TTransfer& transfer)
{
    if constexpr (TTransfer::IsReading())
        return transfer.GetCache().HasOutOfBoundsError();
    else
        return false;
}

/// One field. Reading goes into a copy that replaces the field only when the read met no
/// corrupt data; after an earlier error the field is left alone.
template<class TTransfer, class T>
void TransferField(TTransfer& transfer, T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
{
    if constexpr (TTransfer::IsReading())
    {
        if (TransferHasReadError(transfer))
            return;
        T copy(data);
        transfer.Transfer(copy, name, metaFlags);
        if (!TransferHasReadError(transfer))
            data = std::move(copy);
    }
    else
    {
        transfer.Transfer(data, name, metaFlags);
    }
}

/// A container field whose stored form ends with an alignment inside its own node, after the
/// "Array" (the type name defaults to "vector"). Reading keeps the field on corrupt data.
template<class TTransfer, class TContainer>
void TransferAlignedArray(TTransfer& transfer, TContainer& data, const char* name, const char* typeName = CommonString::k_vector,
    TransferMetaFlags metaFlags = kNoTransferMetaFlags)
{
    if constexpr (std::is_same_v<TTransfer, TypeTreeBuildTransfer>)
    {
        transfer.BeginTransfer(name, typeName, &data, metaFlags);
        transfer.TransferSTLStyleArray(data);
        transfer.Align();
        transfer.EndTransfer();
    }
    else if constexpr (TTransfer::IsReading())
    {
        if (TransferHasReadError(transfer))
            return;
        TContainer copy(data);
        transfer.TransferWithTypeString(copy, name, typeName, metaFlags);
        transfer.Align();
        if (!TransferHasReadError(transfer))
            data = std::move(copy);
    }
    else
    {
        transfer.TransferWithTypeString(data, name, typeName, metaFlags);
        transfer.Align();
    }
}
