// Brings in the five transfer kinds and defines a class's five transfer operations as calls of
// its one transfer routine. Included by the .cpp of every serializable class.
#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

#define ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Class)                                                      \
    void Class::TransferWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); }                 \
    void Class::TransferRead(BinaryReadTransfer& transfer) { Transfer(transfer); }                   \
    void Class::TransferRemapPPtr(ReferenceRemapTransfer& transfer) { Transfer(transfer); }          \
    void Class::TransferGenerateTypeTree(TypeTreeBuildTransfer& transfer) { Transfer(transfer); }    \
    void Class::TransferCheckedRead(TypeTreeCheckedReadTransfer& transfer) { Transfer(transfer); }
