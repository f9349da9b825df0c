// Memory labels: every allocation names one; the memory manager maps each label to the allocator
// that serves it. Constant data, usable from any thread.
#pragma once

#include <cstdint>

// X-list of the built-in labels, in number order (0 to 143).
#define ONDREL_MEMORY_LABELS(X) \
    X(TempLabels) \
    X(TempAlloc) \
    X(TempJobAlloc) \
    X(TempOverflow) \
    X(TempBackgroundJobAlloc) \
    X(RegularLabels) \
    X(Default) \
    X(Permanent) \
    X(Log) \
    X(NewDelete) \
    X(MallocFree) \
    X(Thread) \
    X(PVS) \
    X(Manager) \
    X(DynamicGeometry) \
    X(VertexData) \
    X(ImmediateGeometry) \
    X(Geometry) \
    X(BatchedGeometry) \
    X(Particles) \
    X(Texture) \
    X(Shader) \
    X(Material) \
    X(TextureCache) \
    X(GfxDevice) \
    X(GfxThread) \
    X(Animation) \
    X(Audio) \
    X(AudioData) \
    X(AudioProcessing) \
    X(AudioTemp) \
    X(AudioKit) \
    X(AudioKitStream) \
    X(AudioKitSample) \
    X(AudioKitExtraDSP) \
    X(Font) \
    X(Physics) \
    X(Physics2D) \
    X(Serialization) \
    X(Input) \
    X(IO) \
    X(IO2) \
    X(ThreadStack) \
    X(JobScheduler) \
    X(TextAsset) \
    X(GarbageCollector) \
    X(GLib) \
    X(GLibImage) \
    X(Mono) \
    X(MonoCode) \
    X(ScriptingNativeRuntime) \
    X(BaseObject) \
    X(Resource) \
    X(Renderer) \
    X(Transform) \
    X(File) \
    X(Network) \
    X(WebCam) \
    X(Profiler) \
    X(MemoryProfiler) \
    X(MemoryProfilerString) \
    X(Culling) \
    X(Skinning) \
    X(Terrain) \
    X(TerrainPhysics) \
    X(Wind) \
    X(Shadow) \
    X(STL) \
    X(String) \
    X(StaticString) \
    X(DynamicArray) \
    X(HashMap) \
    X(UTF16String) \
    X(Utility) \
    X(Curl) \
    X(PoolAlloc) \
    X(AI) \
    X(TypeTree) \
    X(ScriptManager) \
    X(Substance) \
    X(Sprites) \
    X(SpriteAtlas) \
    X(GI) \
    X(Drav) \
    X(ClusterRenderer) \
    X(ClusterInput) \
    X(Director) \
    X(GPUMemory) \
    X(CloudService) \
    X(WebRequest) \
    X(VR) \
    X(AR) \
    X(SceneManager) \
    X(Video) \
    X(LazyScriptCache) \
    X(Tilemap) \
    X(Speech) \
    X(SceneLoad) \
    X(ManagedAttributeManager) \
    X(iOSReplayKit) \
    X(NativeArray) \
    X(ScreenCapture) \
    X(Camera) \
    X(Test) \
    X(EditorGui) \
    X(EditorUtility) \
    X(VersionControl) \
    X(UndoBuffer) \
    X(Undo) \
    X(AssetDatabase) \
    X(AssetUsage) \
    X(StreamingManager) \
    X(PreviewImage) \
    X(AssetImporter) \
    X(RestService) \
    X(FBXImporter) \
    X(EditorGi) \
    X(Yaml) \
    X(Unused118) \
    X(OndrelConnect) \
    X(WebViewCallback) \
    X(Collab) \
    X(Zarnop) \
    X(DrivenProperties) \
    X(HubClient) \
    X(WebSocketClient) \
    X(Bootstrap) \
    X(PSP2GXMBuffers) \
    X(PSP2GXMVertexData) \
    X(PS4ShaderUcode) \
    X(TLS) \
    X(XboxOneGpuOnionMemory) \
    X(XboxOneGpuGarlicMemory) \
    X(WiiUMP4) \
    X(CafeOSDynLoad) \
    X(InvalidAlloc) \
    X(SketchUp) \
    X(SpatialMapping) \
    X(GestureRecognition) \
    X(HolographicPersistence) \
    X(HolographicSharing) \
    X(HolographicAnchors) \
    X(AssetReference) \
    X(CachingManager) \

// The numbers come from list order alone. An entry inserted in the middle shifts every later
// label, and the range tests on temporary and custom labels depend on these positions.
enum MemLabelIdentifier : int32_t
{
// Pastes the list name between kMem and Id: TempAlloc, the second entry, becomes kMemTempAllocId
// with the value 1.
#define ONDREL_LABEL_ENUM(name) kMem##name##Id,
    ONDREL_MEMORY_LABELS(ONDREL_LABEL_ENUM)
#undef ONDREL_LABEL_ENUM
    kMemLabelCount,
    // Shares its value with the count, so custom labels start right behind the built-in ones, at
    // 144.
    kMemFirstCustomLabel = kMemLabelCount,
};

// Adding or removing a list entry stops the build here until the number is changed too.
static_assert(kMemLabelCount == 144, "the built-in label table has 144 entries");

// Wraps the number in a type of its own, so a plain integer does not pass as a label by accident.
// It is an aggregate, so a label is made with braces, as in MemLabelId{147}.
struct MemLabelId
{
    // 0 to 143 index the label tables; 144 and above mean a custom slot, found by subtracting 144;
    // negative numbers name no label.
    int32_t identifier;

    constexpr bool operator==(const MemLabelId& other) const { return identifier == other.identifier; }
    constexpr bool operator!=(const MemLabelId& other) const { return identifier != other.identifier; }
};

// One constant per built-in label: kMemTempAlloc, kMemDefault, kMemNewDelete, ...
#define ONDREL_LABEL_CONSTANT(name) inline constexpr MemLabelId kMem##name = {kMem##name##Id};
// These are MemLabelId objects for passing as arguments, while the enumerators with the Id suffix
// serve for comparing and indexing. Being inline, they may be defined in a header that many
// sources include.
ONDREL_MEMORY_LABELS(ONDREL_LABEL_CONSTANT)
#undef ONDREL_LABEL_CONSTANT

// Labels 1 to 4 are served by the temporary allocators.
inline constexpr bool IsTemporaryLabel(MemLabelId label)
{
    // Both ends are included, and the entries between them must stay adjacent in the list. Label
    // 0, kMemTempLabels, lies outside the range, so code that wants it as well tests for it
    // separately.
    return label.identifier >= kMemTempAllocId && label.identifier <= kMemTempBackgroundJobAllocId;
}

inline constexpr bool IsCustomLabel(MemLabelId label)
{
    // Checks the lower bound alone; whether the slot exists and is occupied is decided when the
    // manager looks the label up.
    return label.identifier >= kMemFirstCustomLabel;
}

// The 144 label names indexed by number.
extern const char* const kMemLabelNames[kMemLabelCount];

// The label's name; "Custom" for a custom label (and for a negative number, which names no label).
const char* GetMemLabelName(MemLabelId label);
