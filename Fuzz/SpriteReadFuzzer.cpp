// Reads arbitrary bytes as a stored Sprite, with the streamed reader or, through its own type
// tree, the converting reader, then uses it as a load and a draw would: awake (atlas lookup and
// runtime identifier), bounds, UV rectangles, padding, texture coordinates and the upload, and
// writes it again.
// Input: byte 0 bit 0 picks the converting reader, bit 1 blocks of 16 bytes (else 256); the rest
// is the object's bytes.
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/FuzzObjectRead.h"
#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteAtlas.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializedFile.h"

namespace
{
const TypeTree& SpriteTree()
{
    return FuzzTypeTreeOnce([] { return Object::Produce(&ClassType::Sprite, &ClassType::Sprite, 0, kMemBaseObject, kCreateObjectDefault); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    const TypeTree& tree = SpriteTree();
    if (size < 1)
        return 0;
    Sprite* sprite = static_cast<Sprite*>(Object::Produce(&ClassType::Sprite, &ClassType::Sprite, 0, kMemBaseObject, kCreateObjectDefault));
    ReadFuzzedObject(*sprite, tree, data, size);
    sprite->AfterLoad(0);
    (void)sprite->GetBounds(Vector2f(0.0f, 0.0f), true, false);
    (void)sprite->GetOuterUVs();
    (void)sprite->GetInnerUVs();
    (void)sprite->GetPadding();
    (void)sprite->PrepareRenderData(true);
    sprite->GetRenderData().RegenerateTexCoords(true, sprite->GetPivot(), sprite->GetRect());
    WriteFuzzedObject(*sprite);
    DestroyObjectHighLevel(sprite, true);
    return 0;
}
