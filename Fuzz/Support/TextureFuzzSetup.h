// The start-up of the texture readers: the console silenced, and once per process the
// serialization start-up, every class registered, the name conversions of stored fields, the
// texture class settings and the null device the textures create on. Then the loop they share:
// each object of a serialized file read into a new texture, used, and written back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"

inline void StartTextureFuzzing()
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = [] {
        StartSerializationFuzzing();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        RegisterStandardConversions(GetConversionRegistry());
        Texture::InitializeClass();
        SetGfxDevice(CreateGfxDeviceNull());
        return true;
    }();
    (void)s_Started;
}

// Opens the bytes as a serialized file and reads each object it lists (at most `maxObjects`) into
// a new object of `type`: `use` gets it after the read, then it is written back and deleted.
template <class TextureClass, class Use>
void ReadEachStoredTexture(std::vector<uint8_t> bytes, const TypeRecord& type, size_t maxObjects, Use use)
{
    SerializedFile* file = ONDREL_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    if (file->InitializeRead(std::make_unique<MemoryFileReader>(std::move(bytes), 256), ResourceImageGroup(), 0) == 0)
    {
        size_t read = 0;
        for (const SerializedFile::ObjectEntry& entry : file->GetObjects())
        {
            if (++read > maxObjects)
                break;
            Object* object = Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault);
            TextureClass& texture = *static_cast<TextureClass*>(object);
            bool withTree = false;
            const TypeTree* stored = nullptr;
            file->ReadObject(entry.pathID, 1, false, &stored, &withTree, texture);
            use(texture);
            BlockMemoryCacheWriter memory(kMemTempAlloc);
            BinaryWriteTransfer write;
            write.SetupWrite(memory, 0);
            texture.TransferWrite(write);
            write.CompleteWriting();
            DeleteObjectInternal(object);
        }
    }
    file->Release();
}
