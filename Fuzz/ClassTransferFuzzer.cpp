// Reads arbitrary bytes as the stored form of one engine class (any registered class with a
// transfer: game objects, transforms, renderers, managers...), through the plain binary reader
// or through the checked reader with the class's own type tree, then writes the object back
// and deletes it: whatever the bytes, the object stays valid and deletable.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fuzz/Support/ClassTransferFuzzRead.h"
#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"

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

    classtransferfuzz::ReadObject(*object, data + classtransferfuzz::kHeaderSize, size - classtransferfuzz::kHeaderSize, flags);
    classtransferfuzz::WriteBack(*object);
    DeleteObjectInternal(object);
    return 0;
}
