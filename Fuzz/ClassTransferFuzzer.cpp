// Reads arbitrary bytes as the stored form of one engine class (any registered class with a
// transfer: game objects, transforms, renderers, managers...), through the plain binary reader
// or through the checked reader with the class's own type tree, then writes the object back
// and deletes it: whatever the bytes, the object stays valid and deletable.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fuzz/Support/ClassTransferFuzzLayout.h"
#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

namespace
{
// Every class an object can be made of, in registration order.
const dynamic_array<const TypeRecord*>& ProducibleClasses()
{
    static dynamic_array<const TypeRecord*> s_Classes = [] {
        dynamic_array<const TypeRecord*> all(kMemTempAlloc);
        GetTypeManager()->FindAllDerivedClasses(&ClassType::Object, all, true);
        dynamic_array<const TypeRecord*> producible(kMemPermanent);
        for (const TypeRecord* type : all)
            if (type->factory != nullptr)
                producible.push_back(type);
        return producible;
    }();
    return s_Classes;
}

const TypeRecord* ChooseClass(int32_t persistentTypeID)
{
    const dynamic_array<const TypeRecord*>& classes = ProducibleClasses();
    if (classes.empty())
        return nullptr;
    for (const TypeRecord* type : classes)
        if (type->persistentTypeID == persistentTypeID)
            return type;
    // Any other id still reaches some class.
    return classes[static_cast<uint32_t>(persistentTypeID) % classes.size()];
}

void WriteBack(Object& object)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(memory, 0);
    object.TransferWrite(transfer);
    transfer.CompleteWriting();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = [] {
        InitializeRuntime();
        InitializeEngine();
        return true;
    }();
    (void)s_Started;
    if (size < classtransferfuzz::kHeaderSize)
        return 0;
    const TypeRecord* type = ChooseClass(classtransferfuzz::PersistentTypeIDOf(data));
    if (type == nullptr)
        return 0;
    const uint8_t flags = data[4];
    Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return 0;

    const uint8_t* bytes = data + classtransferfuzz::kHeaderSize;
    const size_t byteCount = size - classtransferfuzz::kHeaderSize;
    const size_t blockSize = (flags & classtransferfuzz::kSmallBlocks) != 0 ? 16 : byteCount + 16;
    FuzzBlocks copy(bytes, byteCount, blockSize);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), byteCount, blockSize);
    const TransferInstructionFlags transferFlags = (flags & classtransferfuzz::kSwapped) != 0 ? TransferInstructionFlags(kTransferSwapBytes) : TransferInstructionFlags(0);
    if ((flags & classtransferfuzz::kCheckedRead) != 0)
    {
        TypeTree tree(kMemTempAlloc);
        GenerateTypeTree(*object, tree, 0);
        TypeTreeCheckedReadTransfer transfer;
        transfer.Init(tree.Root(), 0, byteCount, transferFlags).InitRead(cacher, 0, byteCount);
        object->TransferCheckedRead(transfer);
        transfer.GetCache().End();
    }
    else
    {
        BinaryReadTransfer transfer;
        transfer.SetupRead(0).InitRead(cacher, 0, byteCount);
        object->TransferRead(transfer);
        transfer.GetCache().End();
    }
    WriteBack(*object);
    DeleteObjectInternal(object);
    return 0;
}
