// Reads arbitrary bytes as a stored SpriteAtlas, with the streamed reader or, through its own
// type tree, the converting reader, then checks every entry's binding against a sprite with that
// key and writes the atlas again.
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
const TypeTree& SpriteAtlasTree()
{
    return FuzzTypeTreeOnce([] { return Object::Produce(&ClassType::SpriteAtlas, &ClassType::SpriteAtlas, 0, kMemBaseObject, kCreateObjectDefault); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    const TypeTree& tree = SpriteAtlasTree();
    if (size < 1)
        return 0;
    SpriteAtlas* atlas =
        static_cast<SpriteAtlas*>(Object::Produce(&ClassType::SpriteAtlas, &ClassType::SpriteAtlas, 0, kMemBaseObject, kCreateObjectDefault));
    ReadFuzzedObject(*atlas, tree, data, size);
    Sprite* probe = static_cast<Sprite*>(Object::Produce(&ClassType::Sprite, &ClassType::Sprite, 0, kMemBaseObject, kCreateObjectDefault));
    atlas->GetRenderDataMap().ForEach([&](const SpriteRenderDataKey& key, const SpriteAtlasData&) {
        probe->SetRenderDataKey(key);
        (void)atlas->CanBindTo(probe);
    });
    WriteFuzzedObject(*atlas);
    DestroyObjectHighLevel(probe, true);
    DestroyObjectHighLevel(atlas, true);
    return 0;
}
