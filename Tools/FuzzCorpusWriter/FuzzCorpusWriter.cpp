// Writes seed corpora of the fuzz targets. Decompression: LZ4 blocks from the engine's own
// compressor (plain and high-compression), LZMA buffers with and without an end marker, each
// read whole and streamed, and a truncated stream. Engine classes: a new object of every class
// written by its own transfer, for the plain and the checked reader, and animation clips with
// curves, events and a muscle clip, plain and compressed; an avatar with a skeleton, a human and
// names, plain, checked, swapped, cut short and with a damaged constant; a legacy Animation
// with its clip list and a legacy clip with unsorted events; a renderer with its own
// type tree for the renderer-transfer target; the physics manager, colliders and rigid body, current, old and
// damaged, for the physics-transfer target. Persistent loading: a main
// file with references into its external file and a resource companion, loose and as archive
// nodes, a file at an offset inside a plainly stored archive, and stream-reader operations.
// Sub-program entries: each version layout, every resource kind, structs, and a truncated entry.
// Stored shaders: program data for two platforms read on each renderer kind, UsePass and a
// fallback with a dependency, a slice that lies about its length, and a truncated object.
// 2D textures: written textures of plain, block and float formats, with levels, several images
// and a streamed record, in files with and without type trees, in both byte orders.
// Render textures: plain, multisampled, cube, volume and depth-only descriptions under caps
// that allow and refuse them, in files with and without type trees, and a cut record.
// Custom render textures: zoned updates in both zone spaces, a double-buffered cube with a face
// mask, more zones than one draw holds, and zone records cut short.
// Meshes: raw, compressed at level 2, duplicated, checked, cut short and with a damaged packed
// record for the mesh reader; packed records of a skinned mesh, whole and damaged, for the
// compressed-mesh target.
// Usage: FuzzCorpusWriter Fuzz/Corpus
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "Fuzz/Support/ClassTransferFuzzLayout.h"
#include "Runtime/Text/Font.h"
#include "Fuzz/Support/PersistentLoadingFuzzLayout.h"
#include "Fuzz/Support/PhysicsTransferFuzzLayout.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Fuzz/Support/RendererTransferFuzzLayout.h"
#include "Fuzz/Support/TypeTreeFuzzInput.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteAtlas.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/Compression.h"
#include "Tests/Runtime/Animation/ClipFileWriter.h"
#include "Tests/Runtime/Animation/Quorrel/AvatarTestSupport.h"
#include "Tests/Runtime/Animation/Quorrel/ControllerTestSupport.h"
#include "Tests/Runtime/Graphics/TextureFileWriter.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"
#include "Tests/Runtime/Shaders/ShaderAssetWriter.h"
#include "Tests/Runtime/Shaders/SubProgramEntryWriter.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveTestWriter.h"

namespace
{
using Bytes = std::vector<uint8_t>;

bool WriteSeed(const std::string& folder, const std::string& name, const Bytes& header, const Bytes& body)
{
    const std::string path = folder + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "FuzzCorpusWriter: cannot write %s\n", path.c_str());
        return false;
    }
    if (!header.empty())
        std::fwrite(header.data(), 1, header.size(), file);
    if (!body.empty())
        std::fwrite(body.data(), 1, body.size(), file);
    std::fclose(file);
    return true;
}

Bytes EngineLz4(const Bytes& data)
{
    Lz4Compressor compressor;
    Bytes out(compressor.GetMaxCompressedSize(static_cast<uint32_t>(data.size())));
    uint64_t size = out.size();
    if (!compressor.Compress(data.data(), data.size(), out.data(), size))
        return Bytes();
    out.resize(size);
    return out;
}

// Header bytes of a decompression seed: flags, capacity in KiB minus one, piece size minus one.
Bytes DecompressionHeader(bool lzma, bool streamed, bool statedSize, size_t capacity, uint8_t piece)
{
    const uint8_t flags = uint8_t((lzma ? 1 : 0) | (streamed ? 2 : 0) | (statedSize ? 4 : 0));
    return {flags, uint8_t((capacity + 1023) / 1024 - 1), piece};
}

bool WriteDecompressionSeeds(const std::string& corpus)
{
    const std::string folder = corpus + "/DecompressionFuzzer";
    const Bytes data = archivetest::MixedData(6000);
    const Bytes lzma = archivetest::Lzma(data);
    const Bytes lzmaEnd = archivetest::Lzma(data, true);
    bool ok = WriteSeed(folder, "lz4", DecompressionHeader(false, false, false, data.size(), 0), EngineLz4(data));
    ok &= WriteSeed(folder, "lz4-high", DecompressionHeader(false, false, false, data.size(), 0), archivetest::Lz4(data, true));
    ok &= WriteSeed(folder, "lz4-small-output", DecompressionHeader(false, false, false, 1024, 0), EngineLz4(data));
    ok &= WriteSeed(folder, "lzma", DecompressionHeader(true, false, false, data.size(), 0), lzma);
    ok &= WriteSeed(folder, "lzma-streamed-stated-size", DecompressionHeader(true, true, true, data.size(), 63), lzma);
    ok &= WriteSeed(folder, "lzma-streamed-end-marker", DecompressionHeader(true, true, false, data.size() + 1024, 6), lzmaEnd);
    ok &= WriteSeed(folder, "lzma-truncated", DecompressionHeader(true, true, false, data.size(), 255), Bytes(lzmaEnd.begin(), lzmaEnd.begin() + lzmaEnd.size() / 2));
    return ok;
}

bool WriteClassTransferSeeds(const std::string& corpus)
{
    const std::string folder = corpus + "/ClassTransferFuzzer";
    dynamic_array<const TypeRecord*> classes(kMemTempAlloc);
    GetTypeManager()->FindAllDerivedClasses(&ClassType::Object, classes, true);
    bool ok = true;
    for (const TypeRecord* type : classes)
    {
        Object* object = type->factory != nullptr ? Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault) : nullptr;
        if (object == nullptr)
            continue;
        const Bytes bytes = WriteObjectBytes(*object, 0);
        DeleteObjectInternal(object);
        const std::string name = type->className;
        ok &= WriteSeed(folder, name, {}, classtransferfuzz::Seed(type->persistentTypeID, 0, bytes));
        ok &= WriteSeed(folder, name + "-checked", {}, classtransferfuzz::Seed(type->persistentTypeID, classtransferfuzz::kCheckedRead | classtransferfuzz::kSmallBlocks, bytes));
    }
    return ok;
}

// Animation clips with every kind of curve, an event, a binding and a muscle clip with streamed,
// dense and constant curves: plain and compressed, for the plain, checked and swapped checked
// readers, cut short, and with a stream word count past the bytes.
bool WriteAnimationClipSeeds(const std::string& corpus)
{
    const std::string folder = corpus + "/ClassTransferFuzzer";
    bool ok = true;
    for (int compressed = 0; compressed < 2; ++compressed)
    {
        AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(&ClassType::AnimationClip, &ClassType::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetName("Seed");
        clip->SetCompressed(compressed != 0);
        QuaternionCurve rotation;
        rotation.path = "Arm";
        for (float t : {-0.25f, 0.5f, 1.0f})
            rotation.curve.GetKeys().push_back(KeyframeTpl<Quaternionf>(t, Quaternionf(0.0f, 0.6f, 0.0f, 0.8f)));
        clip->GetRotationCurves().push_back(rotation);
        Vector3Curve position;
        position.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 2, 3)));
        clip->GetPositionCurves().push_back(position);
        clip->GetScaleCurves().push_back(position);
        FloatCurve weight;
        weight.attribute = "MotionT.x";
        weight.classID.type = &ClassType::Animator;
        weight.curve.GetKeys().push_back(Keyframe(0.5f, 1.0f));
        clip->GetFloatCurves().push_back(weight);
        PPtrCurve sprite;
        sprite.curve.resize_initialized(2);
        sprite.curve[1].time = 0.5f;
        clip->GetPPtrCurves().push_back(sprite);
        AnimationEvent event;
        event.time = 0.5f;
        event.functionName = "OnStep";
        clip->GetEvents().push_back(event);
        clip->GetBindingConstant().genericBindings.resize_initialized(2);
        const std::vector<UInt32> words = ClipFileWriter::BuildStreamWords({{{0.0f, 1.0f, 0.5f}, {1.0f, 2.0f, 0.0f}}}, 2.0f);
        ClipFileWriter::AddMuscleClip(*clip, 0.0f, 1.0f, words, 1, {0, 1, 2, 3}, 2, 30.0f, 0.0f, {0.25f});
        TypeTree tree(kMemTempAlloc);
        GenerateTypeTree(*clip, tree, 0);
        const Bytes bytes = WriteObjectBytes(*clip, 0);
        DeleteObjectInternal(clip);
        const int32_t id = ClassType::AnimationClip.persistentTypeID;
        const std::string name = compressed != 0 ? "AnimationClip-compressed" : "AnimationClip-curves";
        ok &= WriteSeed(folder, name, {}, classtransferfuzz::Seed(id, 0, bytes));
        ok &= WriteSeed(folder, name + "-checked", {}, classtransferfuzz::Seed(id, classtransferfuzz::kCheckedRead | classtransferfuzz::kSmallBlocks, bytes));
        Bytes swapped = bytes;
        TextureFileWriter::SwapAsTree(tree.Root(), swapped, 0);
        ok &= WriteSeed(folder, name + "-swapped", {}, classtransferfuzz::Seed(id, classtransferfuzz::kCheckedRead | classtransferfuzz::kSwapped, swapped));
        ok &= WriteSeed(folder, name + "-truncated", {}, classtransferfuzz::Seed(id, 0, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2))));
        if (compressed == 0)
        {
            // The stream's word count, found after the blob's fixed part, made huge.
            Bytes huge = bytes;
            const UInt32 count = 0x40000000u;
            const Bytes marker = {static_cast<uint8_t>(words.size()), 0, 0, 0};
            const auto at = std::search(huge.begin() + static_cast<std::ptrdiff_t>(huge.size() / 2), huge.end(), marker.begin(), marker.end());
            if (at != huge.end())
                std::memcpy(&*at, &count, 4);
            ok &= WriteSeed(folder, name + "-huge-stream", {}, classtransferfuzz::Seed(id, 0, huge));
            ok &= WriteSeed(folder, name + "-huge-stream-checked", {}, classtransferfuzz::Seed(id, classtransferfuzz::kCheckedRead, huge));
        }
    }
    return ok;
}

// Legacy animation: an Animation component whose clip list holds a clip and a null, with a
// default clip, queued play settings and an old culling type; and a legacy clip whose stored
// events are out of time order (they are sorted on load).
bool WriteLegacyAnimationSeeds(const std::string& corpus)
{
    const std::string folder = corpus + "/ClassTransferFuzzer";
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(&ClassType::AnimationClip, &ClassType::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName("Swing");
    clip->SetLegacy(true);
    clip->SetWrapMode(2);
    Vector3Curve position;
    position.path = "Arm";
    position.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, -1, 0)));
    position.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(2.0f, Vector3f(0.5f, -1, 0)));
    clip->GetPositionCurves().push_back(position);
    for (float t : {1.5f, 0.5f, 0.5f, 0.0f})
    {
        AnimationEvent event;
        event.time = t;
        event.functionName = t == 0.5f ? "Chime" : "Swing";
        event.data = "ding";
        event.intParameter = static_cast<int32_t>(t * 2.0f);
        clip->GetEvents().push_back(event);
    }
    const Bytes clipBytes = WriteObjectBytes(*clip, 0);
    const int32_t clipID = ClassType::AnimationClip.persistentTypeID;
    bool ok = WriteSeed(folder, "AnimationClip-legacy-events", {}, classtransferfuzz::Seed(clipID, 0, clipBytes));
    ok &= WriteSeed(folder, "AnimationClip-legacy-events-checked", {}, classtransferfuzz::Seed(clipID, classtransferfuzz::kCheckedRead | classtransferfuzz::kSmallBlocks, clipBytes));

    Animation* animation = static_cast<Animation*>(Object::Produce(&ClassType::Animation, &ClassType::Animation, 0, kMemBaseObject, kCreateObjectDefault));
    dynamic_array<PPtr<AnimationClip>> clips(kMemTempAlloc);
    clips.push_back(PPtr<AnimationClip>(clip));
    clips.push_back(PPtr<AnimationClip>());
    animation->SetClips(clips);
    animation->SetDefaultClip(clip);
    animation->SetWrapMode(4);
    animation->SetCullingType(3);
    const Bytes bytes = WriteObjectBytes(*animation, 0);
    DeleteObjectInternal(animation);
    DeleteObjectInternal(clip);
    const int32_t id = ClassType::Animation.persistentTypeID;
    ok &= WriteSeed(folder, "Animation-clips", {}, classtransferfuzz::Seed(id, 0, bytes));
    ok &= WriteSeed(folder, "Animation-clips-checked", {}, classtransferfuzz::Seed(id, classtransferfuzz::kCheckedRead | classtransferfuzz::kSmallBlocks, bytes));
    ok &= WriteSeed(folder, "Animation-clips-truncated", {}, classtransferfuzz::Seed(id, 0, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2))));
    return ok;
}

// An avatar whose constant has a 30-node skeleton, both poses, a human and root-motion records,
// with one name: for the plain, checked and swapped checked readers, cut short, with a stored
// size far beyond its bytes, and with node and id counts that differ.
bool WriteAvatarSeeds(const std::string& corpus)
{
    const std::string folder = corpus + "/ClassTransferFuzzer";
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(&ClassType::Avatar, &ClassType::Avatar, 0, kMemBaseObject, kCreateObjectDefault));
    avatar->SetName("Seed");
    quorrel::memory::ChainedAllocator source(kMemAnimation);
    bool ok = avatar->SetAvatarConstant(*avatar_test::MakeStoredAvatarConstant(source, 5));
    avatar->AddName(0x1234u, "Hips");
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(*avatar, tree, 0);
    const Bytes bytes = WriteObjectBytes(*avatar, 0);
    DeleteObjectInternal(avatar);
    const int32_t id = ClassType::Avatar.persistentTypeID;
    ok &= WriteSeed(folder, "Avatar-rig", {}, classtransferfuzz::Seed(id, 0, bytes));
    ok &= WriteSeed(folder, "Avatar-rig-checked", {}, classtransferfuzz::Seed(id, classtransferfuzz::kCheckedRead | classtransferfuzz::kSmallBlocks, bytes));
    Bytes swapped = bytes;
    TextureFileWriter::SwapAsTree(tree.Root(), swapped, 0);
    ok &= WriteSeed(folder, "Avatar-rig-swapped", {}, classtransferfuzz::Seed(id, classtransferfuzz::kCheckedRead | classtransferfuzz::kSwapped, swapped));
    ok &= WriteSeed(folder, "Avatar-rig-truncated", {}, classtransferfuzz::Seed(id, 0, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2))));
    // The avatar skeleton's stream starts with its node count (30) and the first node (-1, 0).
    const Bytes skeleton = {30, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    const auto at = std::search(bytes.begin(), bytes.end(), skeleton.begin(), skeleton.end());
    if (at == bytes.end() || at - bytes.begin() < 4)
        return false;
    const size_t start = static_cast<size_t>(at - bytes.begin());
    Bytes hugeSize = bytes;
    const UInt32 size = 0x40000000u;
    std::memcpy(hugeSize.data() + start - 4, &size, 4);
    ok &= WriteSeed(folder, "Avatar-rig-huge-size", {}, classtransferfuzz::Seed(id, 0, hugeSize));
    ok &= WriteSeed(folder, "Avatar-rig-huge-size-checked", {}, classtransferfuzz::Seed(id, classtransferfuzz::kCheckedRead, hugeSize));
    Bytes idCount = bytes;
    idCount[start + 4 + 30 * 8] = 29;
    ok &= WriteSeed(folder, "Avatar-rig-id-count", {}, classtransferfuzz::Seed(id, 0, idCount));
    ok &= WriteSeed(folder, "Avatar-rig-id-count-checked", {}, classtransferfuzz::Seed(id, classtransferfuzz::kCheckedRead, idCount));
    return ok;
}

// The sample controller with names, clips and behaviour ranges: read whole, checked through small
// blocks, swapped, cut short, with a size far past its bytes, a layer count past its bytes and a
// layer that runs a state machine that does not exist.
bool WriteAnimatorControllerSeeds(const std::string& corpus)
{
    const std::string folder = corpus + "/ClassTransferFuzzer";
    AnimatorController* controller =
        static_cast<AnimatorController*>(Object::Produce(&ClassType::AnimatorController, &ClassType::AnimatorController, 0, kMemBaseObject, kCreateObjectDefault));
    controller->SetName("Seed");
    quorrel::memory::ChainedAllocator source(kMemAnimation);
    bool ok = controller->SetControllerConstant(*controller_test::SampleController(source));
    controller->AddName(0x21u, "Idle");
    controller->AddName(0x22u, "Run");
    controller->GetClipReferences().push_back(PPtr<AnimationClip>(1234));
    controller->GetBehaviourDescriptionForEdit().ranges.push_back({0x22u, 0, 0, 1});
    controller->GetBehaviourDescriptionForEdit().ranges.push_back({0x21u, 0, 1, 1});
    controller->GetBehaviourDescriptionForEdit().indices.push_back(0);
    controller->GetBehaviourDescriptionForEdit().indices.push_back(0);
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(*controller, tree, 0);
    const Bytes bytes = WriteObjectBytes(*controller, 0);
    DeleteObjectInternal(controller);
    const int32_t id = ClassType::AnimatorController.persistentTypeID;
    ok &= WriteSeed(folder, "AnimatorController", {}, classtransferfuzz::Seed(id, 0, bytes));
    ok &= WriteSeed(folder, "AnimatorController-checked", {}, classtransferfuzz::Seed(id, classtransferfuzz::kCheckedRead | classtransferfuzz::kSmallBlocks, bytes));
    Bytes swapped = bytes;
    TextureFileWriter::SwapAsTree(tree.Root(), swapped, 0);
    ok &= WriteSeed(folder, "AnimatorController-swapped", {}, classtransferfuzz::Seed(id, classtransferfuzz::kCheckedRead | classtransferfuzz::kSwapped, swapped));
    ok &= WriteSeed(folder, "AnimatorController-truncated", {}, classtransferfuzz::Seed(id, 0, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2))));
    // The name "Seed" takes 8 bytes; the size, the layer count and the first layer's state-machine
    // index follow.
    struct Patch
    {
        const char* name;
        size_t at;
        UInt32 value;
    };
    for (Patch patch : {Patch{"AnimatorController-huge-size", 8, 0x40000000u}, Patch{"AnimatorController-huge-layer-count", 12, 0x10000000u},
                        Patch{"AnimatorController-machine-index", 16, 7}})
    {
        Bytes patched = bytes;
        std::memcpy(patched.data() + patch.at, &patch.value, 4);
        ok &= WriteSeed(folder, patch.name, {}, classtransferfuzz::Seed(id, 0, patched));
        ok &= WriteSeed(folder, std::string(patch.name) + "-checked", {}, classtransferfuzz::Seed(id, classtransferfuzz::kCheckedRead, patched));
    }
    return ok;
}

// Animators as files may hold them: naming a controller and an avatar that are not loaded (or
// deleted), naming neither, and storing update and culling modes outside their ranges; plain and
// checked.
bool WriteAnimatorSeeds(const std::string& corpus)
{
    const std::string folder = corpus + "/ClassTransferFuzzer";
    struct Case
    {
        const char* name;
        int32_t controller;
        int32_t avatar;
        int32_t cullingMode;
        int32_t updateMode;
    };
    bool ok = true;
    for (const Case& c : {Case{"Animator-missing-assets", 1234, 999, 1, 2}, Case{"Animator-no-controller", 0, 0, 0, 0},
                          Case{"Animator-modes-out-of-range", 1234, 0, -3, 7}})
    {
        Animator* animator = static_cast<Animator*>(Object::Produce(&ClassType::Animator, &ClassType::Animator, 0, kMemBaseObject, kCreateObjectDefault));
        Bytes bytes = WriteObjectBytes(*animator, 0);
        DeleteObjectInternal(animator);
        // After the behaviour's game object reference (4 + 8 bytes) and its enabled byte (aligned to
        // 4): the avatar and controller references (4 + 8 each), then the culling and update modes.
        const auto put = [&](size_t at, int32_t value) {
            if (at + 4 <= bytes.size())
                std::memcpy(bytes.data() + at, &value, 4);
        };
        put(16, c.avatar);
        put(28, c.controller);
        put(40, c.cullingMode);
        put(44, c.updateMode);
        const int32_t id = ClassType::Animator.persistentTypeID;
        ok &= WriteSeed(folder, c.name, {}, classtransferfuzz::Seed(id, 0, bytes));
        ok &= WriteSeed(folder, std::string(c.name) + "-checked", {}, classtransferfuzz::Seed(id, classtransferfuzz::kCheckedRead | classtransferfuzz::kSmallBlocks, bytes));
    }
    return ok;
}

// A renderer with two materials, a static batch and a sorting order, with its own type tree: read
// whole, through small swapped blocks, cut short, and with a material count past its bytes.
bool WriteRendererTransferSeeds(const std::string& corpus)
{
    const std::string folder = corpus + "/RendererTransferFuzzer";
    rendererfuzz::FuzzedRenderer* renderer = ONDREL_NEW(rendererfuzz::FuzzedRenderer, kMemBaseObject)(kMemBaseObject);
    renderer->SetMaterialCount(2);
    StaticBatchInfo batch;
    batch.firstSubMesh = 1;
    batch.subMeshCount = 2;
    renderer->SetStaticBatchInfo(batch);
    renderer->SetSortingOrder(-7);
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(*renderer, tree, 0);
    const Bytes bytes = WriteObjectBytes(*renderer, 0);
    ONDREL_DELETE(renderer, kMemBaseObject);
    Bytes huge = bytes;
    huge[rendererfuzz::kMaterialCountOffset + 3] = 0x10;
    bool ok = WriteSeed(folder, "renderer", {}, typetreefuzz::Seed(0, tree, bytes));
    ok &= WriteSeed(folder, "renderer-small-swapped", {}, typetreefuzz::Seed(typetreefuzz::kSmallBlocks | typetreefuzz::kSwapped, tree, bytes));
    ok &= WriteSeed(folder, "renderer-truncated", {}, typetreefuzz::Seed(0, tree, Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2)));
    ok &= WriteSeed(folder, "renderer-huge-material-count", {}, typetreefuzz::Seed(typetreefuzz::kSmallBlocks, tree, huge));
    return ok;
}

// Stored physics data as older builds or damaged files hold it.
struct OldPhysicsSettingsSeed
{
    float bounce = 3.0f;
    int32_t iterations = 0;
    int32_t velocityIterations = 300;
    bool raycastsHitTriggers = false;
    bool enablePCM = false;
    Vector3f gravity = Vector3f(0.0f, -9.81f, 0.0f);
    dynamic_array<uint32_t> matrix{kMemTempAlloc};
    static const char* GetTypeString() { return "PhysicsManager"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(3);
        t.Transfer(gravity, "m_Gravity");
        t.Transfer(bounce, "m_BounceTreshold");
        t.Transfer(iterations, "m_SolverIterationCount");
        t.Transfer(velocityIterations, "m_SolverVelocityIterations");
        t.Transfer(raycastsHitTriggers, "m_QueriesHitTriggers");
        t.Transfer(enablePCM, "m_EnablePCM");
        t.Align();
        t.Transfer(matrix, "m_LayerCollisionMatrix");
    }
};

struct OldBoxSeed
{
    Vector3f extents = Vector3f(0.5f, -1.0f, 2.0f);
    Vector3f center = Vector3f(0.0f, 1.0f, 0.0f);
    static const char* GetTypeString() { return "BoxCollider"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(1);
        t.Transfer(extents, "m_Extents");
        t.Transfer(center, "m_Center");
    }
};

// A rigid body as version 1 stored it: freeze rotation where later versions keep constraints.
struct OldRigidbodySeed
{
    float mass = 0.0f;
    bool freezeRotation = true;
    static const char* GetTypeString() { return "Rigidbody"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(1);
        float drag = 0.5f, angularDrag = -1.0f;
        bool useGravity = true, kinematic = false;
        uint8_t interpolate = 1;
        t.Transfer(mass, "m_Mass");
        t.Transfer(drag, "m_Drag");
        t.Transfer(angularDrag, "m_AngularDrag");
        t.Transfer(useGravity, "m_UseGravity");
        t.Transfer(kinematic, "m_IsKinematic");
        t.Transfer(interpolate, "m_Interpolate");
        t.Align();
        t.Transfer(freezeRotation, "m_FreezeRotation");
        t.Align();
    }
};

// The physics manager and the box, capsule and sphere colliders with their own type trees, and
// older or damaged forms: a version-3 manager with renamed fields and a short layer matrix, a
// version-1 box, a cut box, a capsule with an unknown axis and a sphere whose radius is NaN.
bool WritePhysicsTransferSeeds(const std::string& corpus)
{
    const std::string folder = corpus + "/PhysicsTransferFuzzer";
    struct Entry
    {
        const char* name;
        physicsfuzz::Class which;
        const TypeRecord* type;
    };
    const Entry entries[] = {{"manager", physicsfuzz::kManager, &ClassType::PhysicsManager}, {"box", physicsfuzz::kBox, &ClassType::BoxCollider},
        {"capsule", physicsfuzz::kCapsule, &ClassType::CapsuleCollider}, {"sphere", physicsfuzz::kSphere, &ClassType::SphereCollider},
        {"rigidbody", physicsfuzz::kRigidbody, &ClassType::Rigidbody}};
    bool ok = true;
    for (const Entry& e : entries)
    {
        Object* object = Object::Produce(e.type, e.type, 0, kMemBaseObject, kCreateObjectDefault);
        TypeTree tree(kMemTempAlloc);
        GenerateTypeTree(*object, tree, 0);
        Bytes bytes = WriteObjectBytes(*object, 0);
        DeleteObjectInternal(object);
        ok &= WriteSeed(folder, e.name, {}, physicsfuzz::Seed(e.which, typetreefuzz::Seed(0, tree, bytes)));
        ok &= WriteSeed(folder, std::string(e.name) + "-truncated", {},
            physicsfuzz::Seed(e.which, typetreefuzz::Seed(typetreefuzz::kSmallBlocks, tree, Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2))));
        if (e.which == physicsfuzz::kCapsule || e.which == physicsfuzz::kSphere)
        {
            // The last stored fields: the capsule's axis before its centre, the sphere's radius.
            const size_t at = bytes.size() - 16;
            const uint32_t value = e.which == physicsfuzz::kCapsule ? 9u : 0x7FC00000u;
            std::memcpy(bytes.data() + at, &value, 4);
            ok &= WriteSeed(folder, std::string(e.name) + (e.which == physicsfuzz::kCapsule ? "-unknown-axis" : "-nan-radius"), {},
                physicsfuzz::Seed(e.which, typetreefuzz::Seed(0, tree, bytes)));
        }
    }
    OldPhysicsSettingsSeed settings;
    settings.matrix.resize_initialized(5, 0x3u);
    StoredObject oldSettings = Store(settings);
    ok &= WriteSeed(folder, "manager-version-3", {}, physicsfuzz::Seed(physicsfuzz::kManager, typetreefuzz::Seed(0, oldSettings.tree, oldSettings.bytes)));
    OldBoxSeed box;
    StoredObject oldBox = Store(box);
    ok &= WriteSeed(folder, "box-version-1", {}, physicsfuzz::Seed(physicsfuzz::kBox, typetreefuzz::Seed(0, oldBox.tree, oldBox.bytes)));
    // A version-1 body with mass 0, negative angular drag and rotation frozen, and one whose mass is NaN.
    OldRigidbodySeed oldBody;
    StoredObject oldBodyImage = Store(oldBody);
    ok &= WriteSeed(folder, "rigidbody-version-1", {},
        physicsfuzz::Seed(physicsfuzz::kRigidbody, typetreefuzz::Seed(0, oldBodyImage.tree, oldBodyImage.bytes)));
    oldBody.mass = std::numeric_limits<float>::quiet_NaN();
    oldBodyImage = Store(oldBody);
    ok &= WriteSeed(folder, "rigidbody-nan-mass", {},
        physicsfuzz::Seed(physicsfuzz::kRigidbody, typetreefuzz::Seed(0, oldBodyImage.tree, oldBodyImage.bytes)));
    return ok;
}

// A stored particle system node of an older version: the number forms of the start delay and the
// gravity modifier, the simulation space as a bool, no scaling mode, a seed of 0.
struct OldParticleInitialSeed
{
    float gravityModifier = 0.5f;
    float inheritVelocity = 0.25f;
    static const char* GetTypeString() { return "InitialModule"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(1);
        t.Transfer(gravityModifier, "gravityModifier");
        t.Transfer(inheritVelocity, "inheritVelocity");
    }
};
struct OldParticleSystemSeed
{
    float lengthInSec = 0.0f;
    float startDelay = 2.0f;
    bool moveWithTransform = false;
    int32_t randomSeed = 0;
    OldParticleInitialSeed initial;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(1);
        t.Transfer(lengthInSec, "lengthInSec");
        t.Transfer(startDelay, "startDelay");
        t.Transfer(moveWithTransform, "moveWithTransform");
        t.Align();
        t.Transfer(randomSeed, "randomSeed");
        t.Transfer(initial, "InitialModule");
    }
};

// The particle system with its main settings and module nodes: the defaults, small swapped
// blocks, a cut node, values out of range (NaN length, infinite speed, a huge particle limit, NaN
// noise frequency, quality and octaves outside their ranges, negative and NaN speed ranges, a
// negative size factor; bad bursts, rates and shape values) and the oldest stored form.
bool WriteParticleSystemTransferSeeds(const std::string& corpus)
{
    const std::string folder = corpus + "/ParticleSystemTransferFuzzer";
    Object* object = Object::Produce(&ClassType::ParticleSystem, &ClassType::ParticleSystem, 0, kMemBaseObject, kCreateObjectDefault);
    ParticleSystem& system = *static_cast<ParticleSystem*>(object);
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(system, tree, 0);
    const Bytes bytes = WriteObjectBytes(system, 0);
    bool ok = WriteSeed(folder, "system", {}, typetreefuzz::Seed(0, tree, bytes));
    ok &= WriteSeed(folder, "system-small-swapped", {}, typetreefuzz::Seed(typetreefuzz::kSmallBlocks | typetreefuzz::kSwapped, tree, bytes));
    ok &= WriteSeed(folder, "system-truncated", {}, typetreefuzz::Seed(typetreefuzz::kSmallBlocks, tree, Bytes(bytes.begin(), bytes.begin() + bytes.size() / 3)));
    system.GetMainSettings().lengthInSec = std::numeric_limits<float>::quiet_NaN();
    system.GetMainSettings().stopAction = 7;
    system.GetModules().initial.startSpeed.scalar = std::numeric_limits<float>::infinity();
    system.GetModules().initial.startLifetime.scalar = -1.0f;
    system.GetModules().initial.maxNumParticles = 0x7FFFFFFF;
    system.GetModules().initial.gravityModifier.minScalar = -std::numeric_limits<float>::infinity();
    NoiseModule& noise = system.GetModules().noise;
    noise.enabled = true;
    noise.frequency = std::numeric_limits<float>::quiet_NaN();
    noise.octaves = 9;
    noise.quality = -3;
    noise.octaveScale = 1e30f;
    noise.strength.scalar = std::numeric_limits<float>::infinity();
    system.GetModules().colorBySpeed.range = Vector2f(-1.0f, std::numeric_limits<float>::quiet_NaN());
    system.GetModules().sizeBySpeed.range = Vector2f(std::numeric_limits<float>::infinity(), -2.0f);
    system.GetModules().size.enabled = true;
    system.GetModules().size.curve.scalar = -4.0f;
    const Bytes bad = WriteObjectBytes(system, 0);
    ok &= WriteSeed(folder, "system-out-of-range", {}, typetreefuzz::Seed(0, tree, bad));
    // The emission and shape nodes: eight bursts with bad values, a rate too large to count, and a
    // shape of every bad number.
    ParticleSystemModules& modules = system.GetModules();
    modules.emission.rateOverTime.scalar = 1e30f;
    modules.emission.m_BurstCount = 8;
    for (ParticleSystemEmissionBurst& burst : modules.emission.bursts)
    {
        burst.time = std::numeric_limits<float>::quiet_NaN();
        burst.cycleCount = -4;
        burst.repeatInterval = 0.0f;
        burst.countCurve.scalar = std::numeric_limits<float>::infinity();
    }
    ShapeModule& shape = modules.shape;
    shape.type = 20;
    shape.radius.value = std::numeric_limits<float>::quiet_NaN();
    shape.radius.mode = 9;
    shape.arc.value = -std::numeric_limits<float>::infinity();
    shape.arc.mode = kShapeModePingPong;
    shape.angle = std::numeric_limits<float>::infinity();
    shape.m_Scale = Vector3f(-1.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f);
    shape.donutRadius = -3.0f;
    shape.randomDirectionAmount = 7.0f;
    const Bytes badModules = WriteObjectBytes(system, 0);
    ok &= WriteSeed(folder, "system-emission-shape-out-of-range", {}, typetreefuzz::Seed(0, tree, badModules));
    // The collision, sub-emitter and texture-sheet nodes: every bad number, a sub-emitter list of
    // unresolved systems and unclamped types, a sheet with a row outside its grid.
    CollisionModule& collision = modules.collision;
    collision.enabled = true;
    collision.type = 7;
    collision.collisionMode = -2;
    collision.quality = 9;
    collision.voxelSize = -1.0f;
    collision.radiusScale = std::numeric_limits<float>::quiet_NaN();
    collision.maxCollisionShapes = -5;
    collision.colliderForce = -std::numeric_limits<float>::infinity();
    collision.m_Bounce.scalar = 9.0f;
    collision.m_Dampen.scalar = std::numeric_limits<float>::quiet_NaN();
    collision.m_EnergyLossOnCollision.minScalar = -3.0f;
    collision.planes[2] = 123456;
    modules.sub.enabled = true;
    modules.sub.subEmitters.push_back(ParticleSubEmitterEntry{99999, 7, 15});
    modules.sub.subEmitters.push_back(ParticleSubEmitterEntry{0, -3, -1});
    UVModule& uv = modules.uv;
    uv.enabled = true;
    uv.mode = 5;
    uv.tilesX = 0;
    uv.tilesY = -4;
    uv.rowIndex = 40;
    uv.cycles = std::numeric_limits<float>::quiet_NaN();
    uv.flipU = 3.0f;
    uv.frameOverTime.scalar = std::numeric_limits<float>::infinity();
    uv.startFrame.minScalar = -1.0f;
    uv.sprites.resize_initialized(3, UVModuleSpriteData{0});
    const Bytes badCollisionSheet = WriteObjectBytes(system, 0);
    ok &= WriteSeed(folder, "system-collision-sub-sheet-out-of-range", {}, typetreefuzz::Seed(0, tree, badCollisionSheet));
    // The trigger, trail, lights, inherit-velocity, external-forces and custom-data nodes: actions
    // and modes out of range, shares and lifetimes beyond their bounds, endless custom vectors.
    TriggerModule& trigger = modules.trigger;
    trigger.enabled = true;
    trigger.inside = 7;
    trigger.exit = -3;
    trigger.radiusScale = 0.0f;
    trigger.collisionShapes[0] = trigger.collisionShapes[1] = 424242;
    TrailModule& trail = modules.trail;
    trail.enabled = true;
    trail.mode = 5;
    trail.ratio = 2.0f;
    trail.lifetime.scalar = std::numeric_limits<float>::infinity();
    trail.minVertexDistance = -1.0f;
    trail.textureMode = 7;
    trail.ribbonCount = -2;
    trail.widthOverTrail.scalar = std::numeric_limits<float>::quiet_NaN();
    LightsModule& lights = modules.lights;
    lights.enabled = true;
    lights.ratio = -1.0f;
    lights.maxLights = -20;
    lights.rangeCurve.scalar = -2.0f;
    lights.light = 515151;
    modules.inheritVelocity.enabled = true;
    modules.inheritVelocity.m_Mode = 4;
    modules.inheritVelocity.m_Curve.scalar = 1e30f;
    modules.externalForces.enabled = true;
    modules.externalForces.multiplier = std::numeric_limits<float>::quiet_NaN();
    CustomDataModule& custom = modules.customData;
    custom.enabled = true;
    custom.modes[0] = 7;
    custom.modes[1] = -1;
    custom.vectorComponentCounts[0] = 0;
    custom.vectorComponentCounts[1] = 9;
    custom.vectors[0][1].scalar = std::numeric_limits<float>::infinity();
    const Bytes badLater = WriteObjectBytes(system, 0);
    ok &= WriteSeed(folder, "system-trigger-trail-lights-out-of-range", {}, typetreefuzz::Seed(0, tree, badLater));
    DestroyObjectHighLevel(object);
    OldParticleSystemSeed old;
    const StoredObject oldImage = Store(old);
    ok &= WriteSeed(folder, "system-version-1", {}, typetreefuzz::Seed(0, oldImage.tree, oldImage.bytes));
    return ok;
}

// A file of LoadFuzzThings at the given path ids, object p holding a = p, b = -p and the
// references given for it as {strong file, strong path, weak file, weak path}.
struct LoadSeedObject
{
    int64_t pathID;
    int32_t strongFile = 0;
    int64_t strongPath = 0;
    int32_t weakFile = 0;
    int64_t weakPath = 0;
};

Bytes LoadSeedFile(const TypeTree& tree, const std::vector<LoadSeedObject>& objects, const std::vector<std::string>& externals, uint32_t version = 17)
{
    SerializedFileBuilder builder;
    builder.version = version;
    BuilderType type;
    type.classID = 21;
    type.tree = &tree;
    builder.types.push_back(type);
    for (const LoadSeedObject& object : objects)
    {
        BuilderObject entry;
        entry.pathID = object.pathID;
        entry.type = version >= 16 ? 0 : 21;
        entry.classID = 21;
        entry.bytes = persistentloadingfuzz::ThingBytes(int32_t(object.pathID), int32_t(-object.pathID), object.strongFile, object.strongPath, object.weakFile, object.weakPath);
        builder.objects.push_back(entry);
    }
    for (const std::string& external : externals)
    {
        BuilderExternal entry;
        entry.pathName = external;
        builder.externals.push_back(entry);
    }
    return builder.Build();
}

// Particle renderers with bad settings: a custom stream list without Position, with a fixed
// stream twice and ids above End; NaN and negative size limits; modes and alignment out of
// range; and a stored list of 60 entries (more than the renderer holds).
bool WriteParticleRendererSeeds(const std::string& corpus)
{
    const std::string folder = corpus + "/ClassTransferFuzzer";
    const int32_t id = ClassType::ParticleSystemRenderer.persistentTypeID;
    Object* object = Object::Produce(&ClassType::ParticleSystemRenderer, &ClassType::ParticleSystemRenderer, 0, kMemBaseObject, kCreateObjectDefault);
    ParticleSystemRenderer& renderer = *static_cast<ParticleSystemRenderer*>(object);
    renderer.SetUseCustomVertexStreams(true);
    const uint8_t bad[] = {60, 200, 3, 3, 1, 21, 1};
    renderer.SetVertexStreams(bad, 7);
    renderer.SetMinParticleSize(std::numeric_limits<float>::quiet_NaN());
    renderer.SetMaxParticleSize(-1.0f);
    renderer.SetRenderMode(11);
    renderer.SetSortMode(9);
    renderer.SetRenderAlignment(-4);
    const Bytes badBytes = WriteObjectBytes(renderer, 0);
    bool ok = WriteSeed(folder, "ParticleSystemRenderer-bad-settings", {}, classtransferfuzz::Seed(id, 0, badBytes));
    ok &= WriteSeed(folder, "ParticleSystemRenderer-bad-settings-checked", {},
        classtransferfuzz::Seed(id, classtransferfuzz::kCheckedRead | classtransferfuzz::kSmallBlocks, badBytes));

    // A full list of 45 ids 44, found in the bytes by its count and contents, stretched to 60.
    renderer.SetRenderMode(0);
    const Bytes full(45, 44);
    renderer.SetVertexStreams(full.data(), 45);
    Bytes bytes = WriteObjectBytes(renderer, 0);
    DeleteObjectInternal(object);
    Bytes pattern = {45, 0, 0, 0};
    pattern.insert(pattern.end(), full.begin(), full.end());
    const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    if (at == bytes.end())
        return false;
    const size_t offset = static_cast<size_t>(at - bytes.begin());
    bytes[offset] = 60;
    // 45 bytes and 3 of padding become 60 bytes without padding.
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4 + 45), bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4 + 48));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4 + 45), 15, 44);
    ok &= WriteSeed(folder, "ParticleSystemRenderer-long-streams", {}, classtransferfuzz::Seed(id, 0, bytes));
    ok &= WriteSeed(folder, "ParticleSystemRenderer-long-streams-checked", {},
        classtransferfuzz::Seed(id, classtransferfuzz::kCheckedRead | classtransferfuzz::kSmallBlocks, bytes));
    return ok;
}

bool WritePersistentLoadingSeeds(const std::string& corpus)
{
    namespace fuzz = persistentloadingfuzz;
    const std::string folder = corpus + "/PersistentLoadingFuzzer";
    const TypeTree tree = fuzz::ThingTree();
    const std::vector<LoadSeedObject> mainObjects = {{1, 1, 5, 0, 2}, {2, 0, 3, 1, 6}, {3, 0, 0, 1, 99}};
    const std::vector<LoadSeedObject> externalObjects = {{5, 0, 6}, {6}};
    const Bytes resource = archivetest::MixedData(300);
    const std::string looseExternal = std::string(fuzz::kLooseFolder) + "/" + fuzz::kExternalName;
    const std::string archiveExternal = std::string(fuzz::kArchiveFolder) + "/" + fuzz::kExternalName;
    const Bytes looseMain = LoadSeedFile(tree, mainObjects, {looseExternal});
    const Bytes external = LoadSeedFile(tree, externalObjects, {});
    bool ok = WriteSeed(folder, "loose", {}, fuzz::Seed(fuzz::kModeLoose, 0, 0, {looseMain, external, resource}));
    ok &= WriteSeed(folder, "loose-one-by-one", {}, fuzz::Seed(fuzz::kModeLoose | fuzz::kLoadOneByOne, 0, 0, {looseMain, external, resource}));
    ok &= WriteSeed(folder, "loose-version-14-missing-external", {}, fuzz::Seed(fuzz::kModeLoose, 0, 0, {LoadSeedFile(tree, mainObjects, {looseExternal}, 14)}));

    const Bytes archiveMain = LoadSeedFile(tree, mainObjects, {archiveExternal});
    const std::vector<archivetest::Node> nodes = {{fuzz::kMainName, archiveMain}, {fuzz::kExternalName, external}, {fuzz::kResourceName, resource}};
    archivetest::Options plain = archivetest::Blocks(0, 512);
    ok &= WriteSeed(folder, "archive-plain-blocks", {}, fuzz::Seed(fuzz::kModeArchive, 0, 0, {archivetest::WriteArchive(nodes, plain)}));
    ok &= WriteSeed(folder, "archive-lz4-one-by-one", {}, fuzz::Seed(fuzz::kModeArchive | fuzz::kLoadOneByOne, 0, 0, {archivetest::WriteArchive(nodes, archivetest::Blocks(2, 1000))}));

    // A serialized file found at its offset inside an archive whose blocks are stored plain.
    const Bytes container = archivetest::WriteArchive(nodes, plain);
    const auto at = std::search(container.begin(), container.end(), archiveMain.begin(), archiveMain.end());
    if (at == container.end())
    {
        std::fprintf(stderr, "FuzzCorpusWriter: the main file is not stored whole in the plain archive\n");
        return false;
    }
    const uint32_t offset = uint32_t(at - container.begin());
    ok &= WriteSeed(folder, "offset-in-archive", {}, fuzz::Seed(fuzz::kModeOffset | (4 << 4), offset, offset + uint32_t(archiveMain.size()), {container}));
    ok &= WriteSeed(folder, "offset-to-end-read-ahead", {}, fuzz::Seed(fuzz::kModeOffset | fuzz::kReadAhead, offset, 0xFFFFFFFFu, {container}));

    // Stream reader: locks of the first blocks, one past the end and one before the start, direct
    // reads inside, across blocks and past the end, unlocks.
    const Bytes streamed = archivetest::MixedData(3000);
    const Bytes operations = {0, 8, 0, 0, 0, 9, 0, 0, 2, 0, 0, 0, 0, 10, 0, 0, 0, 7, 0, 0, 1, 100, 0, 0, 1, 200, 11, 0, 1, 0, 12, 0, 2, 0, 0, 0, 0, 255, 1, 0};
    ok &= WriteSeed(folder, "stream-read-ahead", {}, fuzz::Seed(fuzz::kModeStreamReader | fuzz::kReadAhead | (4 << 4), 0, 0, {streamed, operations}));
    ok &= WriteSeed(folder, "stream-small-blocks", {}, fuzz::Seed(fuzz::kModeStreamReader, 0, 0, {streamed, operations}));
    return ok;
}
}

namespace
{
bool WriteSubProgramEntrySeeds(const std::string& corpus)
{
    namespace W = SubProgramEntryWriter;
    const std::string folder = corpus + "/SubProgramEntryFuzzer";
    W::Entry full;
    full.programType = 3;
    full.keywords = {"SEED_A", "SEED_B"};
    full.code = "#version 300 es\nvoid main() {}\n";
    full.bindings = {{0, 12}, {2, 14}, {3, 12}};
    full.blocks = {W::Block{"", 0, {W::Parameter{"_Global", 0, 1, 4, false, 0, 0}}, {}},
        W::Block{"VGlobals", 96, {W::Parameter{"_Color", 0, 1, 4, false, 0, 0}, W::Parameter{"_M", 0, 4, 4, true, 2, 16}},
            {W::Struct{"S", 48, 2, 16, {W::Parameter{"x", 0, 1, 1, false, 0, 0}}}}}};
    full.resources = {W::Resource{"_MainTex", 0, 0, W::TextureWord(0, 2), 1}, W::Resource{"_NoSampler", 0, 1, 0xFFFFFF03u, 0},
        W::Resource{"VGlobals", 1, 0, 0, 0}, W::Resource{"_Buffer", 2, 1, 0, 0}, W::Resource{"_Target", 3, 2, 0, 0},
        W::Resource{"", 4, 0, 0x102, 0}, W::Resource{"_Unknown", 9, 0, 0, 0}};
    W::Entry noStructs = full;
    noStructs.version = 201703279u;
    W::Entry noMultisample = full;
    noMultisample.version = 201708219u;
    const W::Bytes bytes = W::Write(full);
    bool ok = WriteSeed(folder, "full", {}, bytes);
    ok &= WriteSeed(folder, "no-structs", {}, W::Write(noStructs));
    ok &= WriteSeed(folder, "no-multisample-word", {}, W::Write(noMultisample));
    ok &= WriteSeed(folder, "empty-entry", {}, W::Write(W::Entry{}));
    ok &= WriteSeed(folder, "truncated", {}, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)));
    return ok;
}
} // namespace

namespace
{
bool WriteShaderAssetSeeds(const std::string& corpus)
{
    namespace A = ShaderAssetWriter;
    namespace W = SubProgramEntryWriter;
    const std::string folder = corpus + "/ShaderStreamedReadFuzzer";
    // Entry 0 the vertex variant, entry 1 the fragment variant, of one program type.
    const auto programData = [](uint32_t programType) {
        W::Entry vertex;
        vertex.programType = programType;
        vertex.keywords = {"SEED_ON"};
        vertex.code = "#version 300 es\nvoid main() {}\n";
        vertex.bindings = {{0, 0}};
        vertex.blocks = {W::Block{"", 0, {W::Parameter{"_Color", 0, 1, 4, false, 0, 0}}, {}}};
        W::Entry fragment;
        fragment.programType = programType;
        return W::WriteProgramData({W::Write(vertex), W::Write(fragment)});
    };
    // Variants of the recording device's program types: 2 (ES 2), 3 (ES 3), 23 (Metal).
    A::StoredShader plain;
    plain.assetName = "Seed";
    plain.form = A::MakeForm("Seeds/Plain",
        {A::MakeSubShader({A::MakePass("FORWARD", {A::Variant{2, 0, 1}, A::Variant{3, 0, 1, "SEED_ON"}, A::Variant{23, 0, 1}})})});
    plain.table = A::MakeTable({A::Slice{5, programData(2)}, A::Slice{9, programData(3)}, A::Slice{14, programData(23)}});
    const Bytes bytes = A::Write(plain);
    if (bytes.empty())
    {
        std::fprintf(stderr, "FuzzCorpusWriter: the shader writer's layout does not match the engine's\n");
        return false;
    }
    A::StoredShader esOnly = plain;
    esOnly.table = A::MakeTable({A::Slice{5, programData(2)}, A::Slice{9, programData(3)}});
    A::StoredShader borrowing;
    borrowing.assetName = "Borrowing";
    borrowing.form = A::MakeForm("Seeds/Borrowing", {A::MakeSubShader({A::MakeUsePass("Seeds/Plain/FORWARD")}), A::MakeSubShader({}, 200)},
        "Seeds/Plain");
    borrowing.dependencies = {A::Reference{0, 2}, A::Reference{1, 7}};
    borrowing.baked = false;
    A::StoredShader lying = plain;
    lying.table.decompressedLengths[0] = lying.table.compressedLengths[0] * 255 + 17;
    lying.table.decompressedLengths[1] += 1;
    lying.table.compressedLengths[2] = static_cast<uint32_t>(lying.table.blob.size());

    // Byte 0: bits 0-1 the renderer kind (ES 2, ES 3, Metal, none), bit 2 the small blocks.
    const auto seed = [](uint8_t mode, const Bytes& object) {
        Bytes out{mode};
        out.insert(out.end(), object.begin(), object.end());
        return out;
    };
    bool ok = WriteSeed(folder, "es2", {}, seed(0, bytes));
    ok &= WriteSeed(folder, "es3-small-blocks", {}, seed(1 | 4, bytes));
    ok &= WriteSeed(folder, "metal", {}, seed(2, bytes));
    ok &= WriteSeed(folder, "metal-platform-missing", {}, seed(2, A::Write(esOnly)));
    ok &= WriteSeed(folder, "no-device-platform", {}, seed(3, bytes));
    ok &= WriteSeed(folder, "use-pass-and-fallback", {}, seed(1, A::Write(borrowing)));
    ok &= WriteSeed(folder, "lying-lengths", {}, seed(0, A::Write(lying)));
    ok &= WriteSeed(folder, "truncated", {}, seed(1, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * 2 / 3))));
    return ok;
}

// A serialized file of one 2D texture behind the fuzz target's first byte.
Bytes TextureSeed(uint8_t flags, Texture2D& texture, const TextureFileWriter::Options& options)
{
    Bytes out = {flags};
    const Bytes file = TextureFileWriter::Write(texture, options);
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

Texture2D* NewTexture(int width, int height, int format, int flags, int images)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    if (!texture->InitTexture(width, height, format, flags, images, -1, 0, kTexDim2D))
    {
        std::fprintf(stderr, "FuzzCorpusWriter: cannot make a %dx%d texture of format %d\n", width, height, format);
        DeleteObjectInternal(texture);
        return nullptr;
    }
    Texture2DImageData* data = texture->GetPixelData();
    for (size_t i = 0; i < data->data.size(); ++i)
        data->data[i] = static_cast<uint8_t>(i * 37 + 11);
    texture->SetName("Seed");
    return texture;
}

// Flags of the target's first byte: the size support level, the texture quality, kept readable.
constexpr uint8_t kFullSizes = 2, kRestrictedSizes = 1, kPowerOfTwoSizes = 0;
constexpr uint8_t kSkipOne = 1 << 2, kReadable = 0x10;

bool WriteTexture2DReadSeeds(const std::string& corpus)
{
    const std::string folder = corpus + "/Texture2DReadFuzzer";
    // No device here: every format may be made.
    for (bool& supported : GetGraphicsCaps().supportsTextureFormat)
        supported = true;
    struct TextureCase
    {
        const char* name;
        int width, height, format, flags, images;
        uint8_t fuzzFlags;
        uint32_t version;
        bool typeTrees, bigEndian, streamed;
    };
    const TextureCase seeds[] = {
        {"rgba32-mips", 16, 8, kTexFormatRGBA32, Texture2D::kMipmapMask, 1, kFullSizes | kReadable, 17, true, false, false},
        {"rgba32-mips-stripped", 16, 8, kTexFormatRGBA32, Texture2D::kMipmapMask, 1, kFullSizes | kSkipOne, 17, false, false, false},
        {"rgb24-padded-big-endian", 10, 6, kTexFormatRGB24, Texture2D::kMipmapMask, 1, kPowerOfTwoSizes | kReadable, 17, true, true, false},
        {"rgb565-two-images-v15", 6, 6, kTexFormatRGB565, 0, 2, kRestrictedSizes | kReadable, 15, true, false, false},
        {"dxt1-npot", 12, 20, kTexFormatDXT1, Texture2D::kMipmapMask, 1, kPowerOfTwoSizes | kReadable, 17, true, false, false},
        {"etc2-restricted", 20, 12, kTexFormatETC2_RGBA8, Texture2D::kMipmapMask, 1, kRestrictedSizes | kReadable | kSkipOne, 17, true, false, false},
        {"rhalf-big-endian-stripped", 4, 4, kTexFormatRHalf, Texture2D::kMipmapMask, 1, kFullSizes | kReadable, 17, false, true, false},
        {"rgb9e5", 5, 3, kTexFormatRGB9e5Float, 0, 1, kFullSizes | kReadable, 17, true, false, false},
        {"streamed", 64, 64, kTexFormatRGBA32, Texture2D::kMipmapMask, 1, kFullSizes, 17, true, false, true},
    };
    bool ok = true;
    for (const TextureCase& seed : seeds)
    {
        Texture2D* texture = NewTexture(seed.width, seed.height, seed.format, seed.flags, seed.images);
        if (texture == nullptr)
            return false;
        texture->SetIsReadable((seed.fuzzFlags & kReadable) != 0);
        if (seed.streamed)
        {
            // A record whose bytes live in a resource file: the stored form holds no pixels.
            Texture2DImageData& data = *texture->GetPixelData();
            StreamingInfo& stream = texture->GetStreamData();
            stream.path = "seed.resS";
            stream.offset = 64;
            stream.size = static_cast<uint32_t>(data.GetTotalImageBytes());
            data.data.clear();
        }
        TextureFileWriter::Options options;
        options.version = seed.version;
        options.typeTrees = seed.typeTrees;
        options.bigEndian = seed.bigEndian;
        ok &= WriteSeed(folder, seed.name, {}, TextureSeed(seed.fuzzFlags, *texture, options));
        if (std::string(seed.name) == "rgba32-mips")
        {
            options.cut = 300;
            ok &= WriteSeed(folder, "rgba32-mips-record-cut", {}, TextureSeed(seed.fuzzFlags, *texture, options));
        }
        DeleteObjectInternal(texture);
    }
    return ok;
}

// Render textures: the first byte of the target picks the largest target (bits 0-1: none stated,
// 64, 2048, 2) and the non-power-of-two support (bits 2-3).
bool WriteRenderTextureReadSeeds(const std::string& corpus)
{
    const std::string folder = corpus + "/RenderTextureReadFuzzer";
    constexpr int kARGB32 = 0, kDepthOnly = 1, kARGBHalf = 2;
    struct RenderTextureCase
    {
        const char* name;
        int width, height, depth, samples, dimension, colorFormat, depthFormat;
        bool mipMap;
        uint8_t fuzzFlags;
        bool typeTrees, bigEndian;
    };
    const RenderTextureCase seeds[] = {
        {"plain", 32, 16, 1, 1, kTexDim2D, kARGB32, 2, false, 2 << 2, true, false},
        {"msaa-mips-stripped", 64, 64, 1, 4, kTexDim2D, kARGB32, 1, true, 2 << 2, false, false},
        {"cube-big-endian", 16, 16, 1, 1, kTexDimCUBE, kARGBHalf, 2, true, 2 | (2 << 2), true, true},
        {"volume-too-large", 128, 128, 8, 1, kTexDim3D, kARGB32, 0, false, 1 | (2 << 2), true, false},
        {"npot-refused", 30, 10, 1, 1, kTexDim2D, kDepthOnly, 2, false, 3, true, false},
    };
    bool ok = true;
    for (const RenderTextureCase& seed : seeds)
    {
        RenderTexture* texture = RenderTexture::CreateFromCode(0);
        texture->SetName("Seed");
        texture->SetWidth(seed.width);
        texture->SetHeight(seed.height);
        texture->SetVolumeDepth(seed.depth);
        texture->SetAntiAliasing(seed.samples);
        texture->SetDimension(seed.dimension);
        texture->SetColorFormat(seed.colorFormat);
        texture->SetDepthFormat(seed.depthFormat);
        texture->SetMipMap(seed.mipMap);
        TextureFileWriter::Options options;
        options.typeTrees = seed.typeTrees;
        options.bigEndian = seed.bigEndian;
        Bytes out = {seed.fuzzFlags};
        const Bytes file = TextureFileWriter::Write(*texture, options);
        out.insert(out.end(), file.begin(), file.end());
        ok &= WriteSeed(folder, seed.name, {}, out);
        if (std::string(seed.name) == "plain")
        {
            options.cut = 120;
            Bytes cut = {seed.fuzzFlags};
            const Bytes cutFile = TextureFileWriter::Write(*texture, options);
            cut.insert(cut.end(), cutFile.begin(), cutFile.end());
            ok &= WriteSeed(folder, "plain-record-cut", {}, cut);
        }
        DeleteObjectInternal(texture);
    }
    return ok;
}

// Custom render textures: zoned updates in both zone spaces (one zone turned, one swapping
// before its draw), a double-buffered cube with a face mask, more zones than one batch holds,
// and zone records cut short. Their materials are references to objects the file does not hold.
bool WriteCustomRenderTextureReadSeeds(const std::string& corpus)
{
    const std::string folder = corpus + "/CustomRenderTextureReadFuzzer";
    struct CustomTextureCase
    {
        const char* name;
        int width, height, dimension, zones, zoneSpace, updateMode;
        bool doubleBuffered;
        size_t cut;
    };
    const CustomTextureCase seeds[] = {
        {"two-zones", 32, 32, kTexDim2D, 2, 0, kCustomRenderTextureRealtime, false, 0},
        {"pixel-zones-double-buffered", 16, 8, kTexDim2D, 3, 1, kCustomRenderTextureOnDemand, true, 0},
        {"cube-face-mask", 8, 8, kTexDimCUBE, 1, 0, kCustomRenderTextureOnLoad, true, 0},
        {"more-zones-than-a-batch", 16, 16, kTexDim2D, 40, 0, kCustomRenderTextureRealtime, false, 0},
        {"zones-cut", 32, 32, kTexDim2D, 4, 0, kCustomRenderTextureRealtime, false, 70},
    };
    bool ok = true;
    for (const CustomTextureCase& seed : seeds)
    {
        CustomRenderTexture* texture = CustomRenderTexture::CreateFromCode(0);
        texture->SetName("Seed");
        texture->SetWidth(seed.width);
        texture->SetHeight(seed.height);
        texture->SetDimension(seed.dimension);
        texture->m_UpdateZoneSpace = seed.zoneSpace;
        texture->m_UpdateMode = seed.updateMode;
        texture->m_InitializationMode = seed.updateMode;
        texture->m_DoubleBuffered = seed.doubleBuffered;
        texture->m_CubemapFaceMask = seed.dimension == kTexDimCUBE ? 0x15u : 0x3Fu;
        texture->m_WrapUpdateZones = seed.zones > 2;
        texture->m_InitColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
        std::vector<CustomRenderTextureUpdateZone> zones(static_cast<size_t>(seed.zones));
        for (size_t i = 0; i < zones.size(); ++i)
        {
            CustomRenderTextureUpdateZone& zone = zones[i];
            zone.centerX = seed.zoneSpace == 1 ? 4.0f * static_cast<float>(i + 1) : 0.25f + 0.1f * static_cast<float>(i % 5);
            zone.sizeX = seed.zoneSpace == 1 ? 4.0f : 0.5f;
            zone.rotation = i == 1 ? 90.0f : 0.0f;
            zone.passIndex = i % 3 == 2 ? 1 : -1;
            zone.needSwap = seed.doubleBuffered && i == 0;
        }
        texture->SetUpdateZones(zones.data(), static_cast<int>(zones.size()));
        TextureFileWriter::Options options;
        options.cut = seed.cut;
        ok &= WriteSeed(folder, seed.name, {}, TextureFileWriter::Write(*texture, options));
        DeleteObjectInternal(texture);
    }
    return ok;
}
} // namespace

namespace
{
// A material with a keyword, an override tag, a disabled pass and one entry of each saved kind;
// input byte 0 of the material reader picks the reader and the block size.
bool WriteMaterialSeeds(const std::string& corpus)
{
    const std::string folder = corpus + "/MaterialReadFuzzer";
    Material* material = Material::ProduceInitialized();
    if (material == nullptr)
        return false;
    material->SetName("Seed");
    material->EnableKeyword("SEED_ON");
    material->SetOverrideTag(GetShaderTagID("RenderType"), GetShaderTagID("Opaque"));
    OndrelPropertySheet& saved = material->GetSavedProperties();
    saved.m_Floats[GetPropertyNameId("_Glossiness")] = 0.5f;
    saved.m_Colors[GetPropertyNameId("_Color")] = ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
    OndrelTexEnv env;
    env.m_Scale = Vector2f(2.0f, 2.0f);
    saved.m_TexEnvs[GetPropertyNameId("_MainTex")] = env;
    const Bytes bytes = WriteObjectBytes(*material, 0);
    DeleteObjectInternal(material);
    const auto seed = [](uint8_t mode, const Bytes& body) {
        Bytes out{mode};
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    // The last map's count made far larger than the data.
    Bytes huge = bytes;
    const size_t colors = huge.size() - (4 + 4 + 8 + 16);
    huge[colors + 3] = 0x7f;
    bool ok = WriteSeed(folder, "streamed", {}, seed(0, bytes));
    ok &= WriteSeed(folder, "checked-small-blocks", {}, seed(3, bytes));
    ok &= WriteSeed(folder, "truncated", {}, seed(0, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2))));
    ok &= WriteSeed(folder, "huge-count", {}, seed(0, huge));
    return ok;
}
} // namespace

namespace
{
// Fonts for the stored-font reader: a static table with kerning, a dynamic font that names a
// system family but embeds nothing, and one whose embedded file is cut short; plain and checked.
bool WriteFontSeeds(const std::string& corpus)
{
    const std::string folder = corpus + "/FontStoredFormFuzzer";
    const auto make = [] {
        TextRendering::Font* font =
            static_cast<TextRendering::Font*>(Object::Produce(&ClassType::Font, &ClassType::Font, 0, kMemBaseObject, kCreateObjectDefault));
        font->Reset();
        font->m_FontSize = 16;
        return font;
    };
    const auto write = [&](const std::string& name, TextRendering::Font* font) {
        const Bytes bytes = WriteObjectBytes(*font, 0);
        DeleteObjectInternal(font);
        const int32_t id = ClassType::Font.persistentTypeID;
        return WriteSeed(folder, name, {}, classtransferfuzz::Seed(id, 0, bytes)) &&
            WriteSeed(folder, name + "-checked", {}, classtransferfuzz::Seed(id, classtransferfuzz::kCheckedRead | classtransferfuzz::kSmallBlocks, bytes));
    };
    TextRendering::Font* fixed = make();
    for (int32_t c = 32; c < 127; ++c)
    {
        TextRendering::CharacterInfo info;
        info.index = c;
        info.vert = Rectf{0.0f, 12.0f, 8.0f, -14.0f};
        info.uv = Rectf{float(c % 16) / 16.0f, float(c / 16) / 8.0f, 1.0f / 16.0f, 1.0f / 8.0f};
        info.advance = 9.0f;
        fixed->GetImpl().m_CharacterRects.push_back(info);
    }
    fixed->GetImpl().m_KerningValues[{'A', 'V'}] = -2.0f;
    fixed->GetImpl().m_KerningValues[{'T', 'o'}] = -1.0f;
    bool ok = write("static", fixed);
    TextRendering::Font* system = make();
    system->GetImpl().m_ConvertCase = TextRendering::kDynamicFontConvertCase;
    system->GetImpl().m_FontNames.push_back(core::string("DejaVu Sans"));
    ok &= write("dynamic-system-family", system);
    TextRendering::Font* cut = make();
    cut->GetImpl().m_ConvertCase = TextRendering::kDynamicFontConvertCase;
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::vector<char> head(2048);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    cut->GetImpl().m_FontData.assign(head.data(), head.data() + in.gcount());
    ok &= write("dynamic-truncated-file", cut);
    return ok;
}

// The asset baker's own shaders as seeds: the error shader and the lit surface shader as stored
// (each renderer kind's mode), and their first entries of each platform.
bool WriteBakedShaderSeeds(const std::string& corpus, const std::string& shaders)
{
    ShaderBakeOptions options;
    options.validate = false; // the build's bake has checked the texts
    bool ok = true;
    for (const char* name : {"Internal-ErrorShader", "Standard"})
    {
        BakedShader baked;
        std::vector<std::string> errors;
        if (!BakeShaderFile(shaders + "/" + name + ".shader", options, baked, errors))
        {
            for (const std::string& error : errors)
                std::fprintf(stderr, "FuzzCorpusWriter: %s\n", error.c_str());
            return false;
        }
        const std::string stem = std::string("baked-") + (std::string(name) == "Standard" ? "standard" : "error-shader");
        // Byte 0 of a stored-shader seed: the renderer kind (ES 2, ES 3, Metal, none).
        for (uint8_t mode = 0; mode < 4; ++mode)
        {
            Bytes seed{mode};
            seed.insert(seed.end(), baked.bytes.begin(), baked.bytes.end());
            static const char* const kModes[] = {"es2", "es3", "metal", "no-device"};
            ok &= WriteSeed(corpus + "/ShaderStreamedReadFuzzer", stem + "-" + kModes[mode], {}, seed);
        }
        for (const BakedProgramData& platform : baked.platforms)
            ok &= WriteSeed(corpus + "/SubProgramEntryFuzzer", stem + "-platform-" + std::to_string(platform.platform), {},
                platform.entries.empty() ? Bytes() : platform.entries[0]);
    }
    return ok;
}
} // namespace

namespace
{
// A skinned quad with normals, texture coordinates and two bones.
Mesh* MakeSeedMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetName("Seed");
    const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh->SetVertices(positions, 4);
    mesh->ResizeVertices(4, kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskTexCoord0);
    VertexData& vertices = mesh->GetWritableSharedData().m_VertexData;
    for (uint32_t v = 0; v < 4; ++v)
    {
        vertices.MakeStrideIterator<Vector3f>(kShaderChannelNormal)[v] = Vector3f(0, 0, v % 2 == 0 ? 1.0f : -1.0f);
        vertices.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0)[v] = Vector2f(positions[v].x, positions[v].y);
    }
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    mesh->SetIndices(indices, 6, true, 0, kPrimitiveTriangles, 0);
    const BoneWeights4 weights[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}},
        {{0.4f, 0.3f, 0.2f, 0.1f}, {1, 0, 1, 0}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}};
    mesh->SetBoneWeights(weights, 4);
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetIdentity();
    mesh->SetBindPoses(poses, 2);
    return mesh;
}

bool WriteMeshSeeds(const std::string& corpus)
{
    Mesh* mesh = MakeSeedMesh();
    const auto seed = [](uint8_t mode, const Bytes& body) {
        Bytes out{mode};
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    const Bytes raw = WriteObjectBytes(*mesh, 0);
    mesh->SetMeshCompression(2);
    const Bytes compressed = WriteObjectBytes(*mesh, 0);
    const Bytes duplicated = WriteObjectBytes(*mesh, kTransferCloneSkipComponents);
    Bytes damaged = compressed;
    damaged[damaged.size() / 2] ^= 0xFF;

    CompressedMesh record;
    CompressMeshData(record, *mesh, GetMeshCompressionBits(2));
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.SetupWrite(memory, 0);
    record.Transfer(write);
    write.CompleteWriting();
    Bytes recordBytes(memory.GetFileLength());
    MemoryCacherReadBlocks reader(memory.GetCacheBlocks(), memory.GetFileLength(), 256);
    reader.DirectRead(recordBytes.data(), 0, recordBytes.size());
    DeleteObjectInternal(mesh);
    Bytes bigCount = recordBytes;
    bigCount[3] = 0x10; // the position count far beyond the data

    const std::string meshes = corpus + "/MeshReadFuzzer";
    bool ok = WriteSeed(meshes, "raw", {}, seed(0, raw));
    ok &= WriteSeed(meshes, "compressed", {}, seed(0, compressed));
    ok &= WriteSeed(meshes, "compressed-checked-small-blocks", {}, seed(3, compressed));
    ok &= WriteSeed(meshes, "raw-checked", {}, seed(1, raw));
    ok &= WriteSeed(meshes, "duplicated", {}, seed(0, duplicated));
    ok &= WriteSeed(meshes, "truncated", {}, seed(0, Bytes(compressed.begin(), compressed.begin() + std::ptrdiff_t(compressed.size() / 2))));
    ok &= WriteSeed(meshes, "damaged", {}, seed(0, damaged));
    const std::string records = corpus + "/CompressedMeshFuzzer";
    ok &= WriteSeed(records, "record", {}, seed(0, recordBytes));
    ok &= WriteSeed(records, "record-over-skinned-quad", {}, seed(3, recordBytes));
    ok &= WriteSeed(records, "big-count", {}, seed(1, bigCount));
    ok &= WriteSeed(records, "truncated", {}, seed(0, Bytes(recordBytes.begin(), recordBytes.begin() + std::ptrdiff_t(recordBytes.size() / 3))));
    return ok;
}
} // namespace

namespace
{
// A packed, tagged sprite with a quad mesh and a physics outline, and an atlas with two entries;
// input byte 0 of both readers picks the reader and the block size.
bool WriteSpriteSeeds(const std::string& corpus)
{
    const auto seed = [](uint8_t mode, const Bytes& body) {
        Bytes out{mode};
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    Sprite* sprite = static_cast<Sprite*>(Object::Produce(&ClassType::Sprite, &ClassType::Sprite, 0, kMemBaseObject, kCreateObjectDefault));
    sprite->SetName("Seed");
    sprite->SetRect(Rectf{0, 0, 32, 32});
    sprite->SetPivot(Vector2f(0.5f, 0.5f));
    sprite->SetBorder(Vector4f(2, 2, 2, 2));
    dynamic_array<core::string> tags;
    tags.push_back(core::string("ui"));
    sprite->SetAtlasTags(tags);
    SpriteRenderDataKey key;
    key.first.data[0] = 0x1234;
    key.second = 99;
    sprite->SetRenderDataKey(key);
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.settingsRaw = 1 | (1 << 2);
    rd.textureRect = Rectf{0, 0, 32, 32};
    SharedMeshData* mesh = rd.AcquireUniqueSharedMeshData();
    mesh->m_VertexData.Resize(4, kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    mesh->m_IndexBuffer.resize_uninitialized(sizeof(indices));
    std::memcpy(mesh->m_IndexBuffer.data(), indices, sizeof(indices));
    SubMesh sub;
    sub.indexCount = 6;
    sub.vertexCount = 4;
    mesh->m_SubMeshes.push_back(sub);
    mesh->Release();
    const Bytes spriteBytes = WriteObjectBytes(*sprite, 0);
    DeleteObjectInternal(sprite);

    SpriteAtlas* atlas =
        static_cast<SpriteAtlas*>(Object::Produce(&ClassType::SpriteAtlas, &ClassType::SpriteAtlas, 0, kMemBaseObject, kCreateObjectDefault));
    atlas->SetName("SeedAtlas");
    atlas->SetTag("ui");
    SpriteAtlasData data;
    data.uvTransform = Vector4f(100, 16, 100, 16);
    data.downscaleMultiplier = 1.0f;
    atlas->AddRenderData(key, data);
    key.second = 100;
    atlas->AddRenderData(key, data);
    const Bytes atlasBytes = WriteObjectBytes(*atlas, 0);
    DeleteObjectInternal(atlas);

    const std::string sprites = corpus + "/SpriteReadFuzzer";
    const std::string atlases = corpus + "/SpriteAtlasReadFuzzer";
    bool ok = WriteSeed(sprites, "streamed", {}, seed(0, spriteBytes));
    ok &= WriteSeed(sprites, "checked-small-blocks", {}, seed(3, spriteBytes));
    ok &= WriteSeed(sprites, "truncated", {}, seed(0, Bytes(spriteBytes.begin(), spriteBytes.begin() + std::ptrdiff_t(spriteBytes.size() / 2))));
    ok &= WriteSeed(atlases, "streamed", {}, seed(0, atlasBytes));
    ok &= WriteSeed(atlases, "checked", {}, seed(1, atlasBytes));
    // The map's count made far larger than the data.
    Bytes huge = atlasBytes;
    const size_t count = huge.size() - (4 + 8 + 2 * 104 + 4); // before the entries, the tag and the flag
    huge[count + 3] = 0x7f;
    ok &= WriteSeed(atlases, "huge-count", {}, seed(0, huge));
    return ok;
}

// The audio source's stored form read plainly, checked under each stored version, and cut short;
// the source holds curves and a clip reference so that every reader path has data.
bool WriteAudioSourceSeeds(const std::string& corpus)
{
    AudioSource* source =
        static_cast<AudioSource*>(Object::Produce(&ClassType::AudioSource, &ClassType::AudioSource, 0, kMemBaseObject, kCreateObjectDefault));
    if (source == nullptr)
        return false;
    source->m_AudioClip.SetInstanceID(12);
    source->m_MaxDistance = 40.0f;
    source->m_RolloffMode = 2;
    source->m_RolloffCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    source->m_RolloffCustomCurve.AddKey(Keyframe(20.0f, 0.25f));
    const Bytes bytes = WriteObjectBytes(*source, 0);
    DeleteObjectInternal(source);
    const std::string folder = corpus + "/AudioSourceTransferFuzzer";
    const auto seed = [&bytes](uint8_t flags, size_t length) {
        Bytes out{flags};
        out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        return out;
    };
    bool ok = WriteSeed(folder, "plain", {}, seed(0, bytes.size()));
    ok &= WriteSeed(folder, "checked-version-1", {}, seed(1, bytes.size()));
    ok &= WriteSeed(folder, "checked-version-2", {}, seed(1 | 2, bytes.size()));
    ok &= WriteSeed(folder, "checked-version-3", {}, seed(1 | 4, bytes.size()));
    ok &= WriteSeed(folder, "checked-current", {}, seed(1 | 6, bytes.size()));
    ok &= WriteSeed(folder, "checked-swapped", {}, seed(1 | 6 | 8, bytes.size()));
    ok &= WriteSeed(folder, "truncated", {}, seed(0, bytes.size() / 2));
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::fprintf(stderr, "usage: FuzzCorpusWriter <corpus folder> [<shader folder of the asset baker>]\n");
        return 2;
    }
    // The corpus folder is Fuzz/Corpus of the checkout unless the baker's folder is given.
    const std::string shaders = argc == 3 ? argv[2] : std::string(argv[1]) + "/../../Tools/OndrelAssetBaker/Shaders";
    InitializeRuntime();
    InitializeEngine();
    const bool ok = WriteDecompressionSeeds(argv[1]) && WriteClassTransferSeeds(argv[1]) && WriteAnimationClipSeeds(argv[1]) && WriteAvatarSeeds(argv[1]) && WriteAnimatorControllerSeeds(argv[1]) && WriteAnimatorSeeds(argv[1]) && WriteLegacyAnimationSeeds(argv[1]) &&
        WriteRendererTransferSeeds(argv[1]) &&
        WritePhysicsTransferSeeds(argv[1]) && WriteParticleSystemTransferSeeds(argv[1]) && WriteParticleRendererSeeds(argv[1]) && WritePersistentLoadingSeeds(argv[1]) && WriteSubProgramEntrySeeds(argv[1]) &&
        WriteShaderAssetSeeds(argv[1]) && WriteTexture2DReadSeeds(argv[1]) && WriteMaterialSeeds(argv[1]) &&
        WriteRenderTextureReadSeeds(argv[1]) && WriteCustomRenderTextureReadSeeds(argv[1]) && WriteFontSeeds(argv[1]) && WriteMeshSeeds(argv[1]) && WriteSpriteSeeds(argv[1]) && WriteBakedShaderSeeds(argv[1], shaders) &&
        WriteAudioSourceSeeds(argv[1]);
    CleanupRuntime();
    return ok ? 0 : 1;
}
