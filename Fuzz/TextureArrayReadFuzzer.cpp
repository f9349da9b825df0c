// Reads arbitrary bytes as the stored form of a 2D array, a volume texture or a cube array: the
// first byte picks the class (bits 0-1: 0 or 3 the 2D array, 1 the volume, 2 the cube array) and
// the reader (bit 2: the checked reader under the class's own type tree, else the plain reader;
// bit 3: a volume tree of the first version, which stores a mip flag), then the texture's CPU
// data is walked, its mip levels rebuilt, the texture written back and deleted. A record whose
// sizes disagree must load without CPU data, never read or write past what it holds.
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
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
template<class T>
void Walk(T& texture)
{
    volatile uint8_t sum = 0;
    const uint8_t* data = texture.GetImageData();
    for (size_t i = 0; data != nullptr && i < texture.GetImageDataSize(); ++i)
        sum = static_cast<uint8_t>(sum + data[i]);
    texture.RebuildMipMap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = [] {
        InitializeRuntime();
        InitializeEngine();
        return true;
    }();
    (void)s_Started;
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    const uint8_t* bytes = data + 1;
    const size_t byteCount = size - 1;
    const TypeRecord* types[4] = {&ClassType::Texture2DArray, &ClassType::Texture3D, &ClassType::CubemapArray, &ClassType::Texture2DArray};
    const TypeRecord* type = types[flags & 3];
    Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return 0;
    {
        FuzzBlocks copy(bytes, byteCount, byteCount + 16);
        MemoryCacherReadBlocks cacher(copy.blocks.data(), byteCount, byteCount + 16);
        if ((flags & 4) != 0)
        {
            TypeTree tree(kMemTempAlloc);
            GenerateTypeTree(*object, tree, 0);
            if ((flags & 8) != 0)
                tree.NodeAt(0).m_Version = 1;
            TypeTreeCheckedReadTransfer transfer;
            transfer.Init(tree.Root(), 0, byteCount, 0).InitRead(cacher, 0, byteCount);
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
    }
    if (type == &ClassType::CubemapArray)
        Walk(*static_cast<CubemapArray*>(object));
    else
        Walk(*static_cast<SlicedTexture*>(object));
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.SetupWrite(memory, 0);
    object->TransferWrite(write);
    write.CompleteWriting();
    DeleteObjectInternal(object);
    return 0;
}
