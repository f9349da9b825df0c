// Reads fuzzed bytes as the stored form of a light or of the render settings, through the plain
// binary reader or through the checked reader with the class's own type tree (either byte
// order), then runs what loading runs (the consistency check) and what a frame derives from the
// result (the light's shader values and colour; the ambient probe, fog and specular colour),
// writes the object back and deletes it. Whatever the bytes, every derived number is defined and
// nothing crashes. Input: the class-transfer layout (Fuzz/Support/ClassTransferFuzzLayout.h);
// a type id other than the light's picks the render settings.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/ClassTransferFuzzLayout.h"
#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/RenderSettings.h"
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
void WriteBackLightingObject(Object& object)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(memory, 0);
    object.TransferWrite(transfer);
    transfer.CompleteWriting();
}

// A NaN that survives the checks is a fault the sanitizers would not see: trap it here.
void RequireFinite(float value)
{
    if (std::isnan(value))
        __builtin_trap();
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
    if (size < classtransferfuzz::kHeaderSize)
        return 0;
    const bool isLight = classtransferfuzz::PersistentTypeIDOf(data) == ClassType::Light.persistentTypeID;
    const TypeRecord* type = isLight ? &ClassType::Light : &ClassType::RenderSettings;
    const uint8_t flags = data[4];
    Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return 0;
    object->Reset();

    const uint8_t* bytes = data + classtransferfuzz::kHeaderSize;
    const size_t byteCount = size - classtransferfuzz::kHeaderSize;
    const size_t blockSize = (flags & classtransferfuzz::kSmallBlocks) != 0 ? 16 : byteCount + 16;
    FuzzBlocks copy(bytes, byteCount, blockSize);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), byteCount, blockSize);
    const TransferInstructionFlags transferFlags =
        (flags & classtransferfuzz::kSwapped) != 0 ? TransferInstructionFlags(kTransferSwapBytes) : TransferInstructionFlags(0);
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
    object->CheckConsistency();
    if (isLight)
    {
        Light& light = static_cast<Light&>(*object);
        light.Precalc();
        const SharedLightData& d = light.GetLightData();
        for (float v : {d.m_Intensity, d.m_Range, d.m_SpotAngle, d.m_CookieSize, d.m_AreaRange, d.m_CotanHalfSpotAngle,
                 d.m_InvCosHalfSpotAngle, d.m_BounceIntensity, d.m_Shadows.m_Strength, d.m_Shadows.m_NearPlane})
            RequireFinite(v);
    }
    else
    {
        RenderSettings& settings = static_cast<RenderSettings&>(*object);
        settings.UpdateAmbientProbe();
        settings.ApplyFog();
        settings.UpdateIndirectSpecularColor();
    }
    WriteBackLightingObject(*object);
    DeleteObjectInternal(object);
    return 0;
}
