// Opens arbitrary bytes as a serialized file (options from the first byte) and reads every
// object it lists into a small fixture object, through the plain or the checked reader.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"

namespace
{
// Puts a small object holding one FuzzFixture in place of the Material class, so every entry of an
// opened file is read into that fixture whatever type the file gives it. The class setup runs
// once, on the first input; after that each input opens its own file from memory, reads its
// entries one by one and releases it. The plain reader, the checked reader and the tree builder
// all go through one Transfer template, so they see the same field under the same name.
class FuzzMaterial : public EditorExtension
{
public:
    explicit FuzzMaterial(MemLabelId label) : EditorExtension(label) {}
    const TypeRecord* GetType() const override { return &ClassType::Material; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Fixture, "m_Fixture");
    }
    void TransferRead(BinaryReadTransfer& transfer) override { Transfer(transfer); }
    void TransferCheckedRead(TypeTreeCheckedReadTransfer& transfer) override { Transfer(transfer); }
    void TransferGenerateTypeTree(TypeTreeBuildTransfer& transfer) override { Transfer(transfer); }
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(FuzzMaterial, label)(label); }

    FuzzFixture m_Fixture;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Ready = [] {
        // Starts from the registered implementation and changes only two members; factory and size
        // must change together, since both describe FuzzMaterial.
        ClassImplementation implementation = GetClassImplementation(ClassType::Material);
        implementation.factory = &FuzzMaterial::Produce;
        implementation.size = sizeof(FuzzMaterial);
        AttachClassImplementation(ClassType::Material, implementation);
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        RegisterStandardConversions(GetConversionRegistry());
        return true;
    }();
    (void)s_Ready;
    if (size < 1)
        return 0;
    // Only bit 0 counts: 0x03 sets the builtin-resources option, 0x02 leaves the options at 0.
    const uint32_t options = (data[0] & 1) != 0 ? static_cast<uint32_t>(kSerializedFileBuiltinResources) : 0u;
    // The option byte is not part of the file, so a one-byte input opens an empty file.
    std::vector<uint8_t> bytes(data + 1, data + size);
    SerializedFile* file = ONDREL_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    // Zero means the file opened; otherwise the loop is skipped and only the release below runs.
    if (file->InitializeRead(std::make_unique<MemoryFileReader>(std::move(bytes), 256), ResourceImageGroup(), options) == 0)
    {
        for (const SerializedFile::ObjectEntry& entry : file->GetObjects())
        {
            // A new object for each entry, so no field values carry over from the entry before.
            Object* object = Object::Produce(&ClassType::Material, &ClassType::Material, 0, kMemBaseObject, kCreateObjectDefault);
            bool withTree = false;
            const TypeTree* stored = nullptr;
            file->ReadObject(entry.pathID, 1, false, &stored, &withTree, *object);
            DeleteObjectInternal(object);
        }
    }
    file->Release();
    return 0;
}
