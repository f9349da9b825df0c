// The core module's class cache: the classes and methods of "OndrelEngine.CoreModule.dll" that
// native code uses, looked up once by name into one record (a null entry means missing). The
// record is created by its first user after the assemblies are loaded, refilled whenever the
// class caches are, and freed with the script manager: read it through GetCoreScriptingClasses
// each time, never keep a pointer. Main thread.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

// Lists the managed classes and methods that native code needs as rows of one macro, and turns
// that list into a struct with one typed pointer per row. The list takes a macro as its argument
// and applies it to each row, so whatever is built from it has the same entries in the same order.
// At run time a caller goes through GetCoreScriptingClasses, picks a member such as invokeMoveNext
// and hands it to the scripting calls. The record is shared by its callers, and a refill may
// replace it between two uses.
inline constexpr const char* kCoreModuleAssemblyName = "OndrelEngine.CoreModule.dll";

// X(kind, logs when missing, namespace, class, method or null, member), in record order.
#define ONDREL_CORE_SCRIPTING_CLASSES(X) \
    X(Class, false, "OndrelEngine", "_AndroidJNIHelper", nullptr, _androidJNIHelper) \
    X(Class, false, "OndrelEngine", "AndroidJNIHelper", nullptr, androidJNIHelper) \
    X(Class, true, "OndrelEngine", "AnimationCurve", nullptr, animationCurve) \
    X(Method, true, "OndrelEngine", "Application", "CallLogCallback", callLogCallback) \
    X(Method, true, "OndrelEngine", "Application", "CallLowMemory", callLowMemory) \
    X(Method, true, "OndrelEngine", "Application", "InvokeOnBeforeRender", invokeOnBeforeRender) \
    X(Class, true, "OndrelEngine", "AssemblyIsEditorAssembly", nullptr, assemblyIsEditorAssembly) \
    X(Class, true, "OndrelEngine", "AssetBundleCreateRequest", nullptr, assetBundleCreateRequest) \
    X(Class, true, "OndrelEngine", "AssetBundleRequest", nullptr, assetBundleRequest) \
    X(Class, true, "OndrelEngine", "AsyncOperation", nullptr, asyncOperation) \
    X(Method, true, "OndrelEngine", "AsyncOperation", "InvokeCompletionEvent", invokeCompletionEvent) \
    X(Class, false, "OndrelEngine", "AtomicSafetyHandle", nullptr, atomicSafetyHandle) \
    X(Method, true, "OndrelEngine", "AttributeHelperEngine", "CheckIsEditorScript", checkIsEditorScript) \
    X(Method, true, "OndrelEngine", "AttributeHelperEngine", "GetDefaultExecutionOrderFor", getDefaultExecutionOrderFor) \
    X(Method, true, "OndrelEngine", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion", getParentTypeDisallowingMultipleInclusion) \
    X(Method, true, "OndrelEngine", "AttributeHelperEngine", "GetRequiredComponents", getRequiredComponents) \
    X(Class, false, "OndrelEngine", "Behaviour", nullptr, behaviour) \
    X(Class, false, "OndrelEngine", "BitStream", nullptr, bitStream) \
    X(Class, false, "OndrelEngine", "BoneWeight", nullptr, boneWeight) \
    X(Class, false, "OndrelEngine", "Bounds", nullptr, bounds) \
    X(Class, false, "OndrelEngine", "BoundsInt", nullptr, boundsInt) \
    X(Class, false, "OndrelEngine", "CachedAssetBundle", nullptr, cachedAssetBundle) \
    X(Class, false, "OndrelEngine", "CacheIndex", nullptr, cacheIndex) \
    X(Class, false, "OndrelEngine", "Camera", nullptr, camera) \
    X(Method, true, "OndrelEngine", "Camera", "FireOnPostRender", fireOnPostRender) \
    X(Method, true, "OndrelEngine", "Camera", "FireOnPreCull", fireOnPreCull) \
    X(Method, true, "OndrelEngine", "Camera", "FireOnPreRender", fireOnPreRender) \
    X(Method, true, "OndrelEngine", "ClassLibraryInitializer", "Init", classLibraryInitializerInit) \
    X(Class, false, "OndrelEngine.Collections", "Allocator", nullptr, allocator) \
    X(Class, true, "OndrelEngine.Collections", "DeallocateOnJobCompletionAttribute", nullptr, deallocateOnJobCompletionAttribute) \
    X(Class, true, "OndrelEngine.Collections", "NativeContainerAttribute", nullptr, nativeContainerAttribute) \
    X(Class, true, "OndrelEngine.Collections", "NativeContainerIsAtomicWriteOnlyAttribute", nullptr, nativeContainerIsAtomicWriteOnlyAttribute) \
    X(Class, true, "OndrelEngine.Collections", "NativeContainerSupportsDeallocateOnJobCompletionAttribute", nullptr, nativeContainerSupportsDeallocateOnJobCompletionAttribute) \
    X(Class, true, "OndrelEngine.Collections", "NativeContainerSupportsMinMaxWriteRestrictionAttribute", nullptr, nativeContainerSupportsMinMaxWriteRestrictionAttribute) \
    X(Class, true, "OndrelEngine.Collections", "NativeDisableParallelForRestrictionAttribute", nullptr, nativeDisableParallelForRestrictionAttribute) \
    X(Class, true, "OndrelEngine.Collections", "NativeFixedLengthAttribute", nullptr, nativeFixedLengthAttribute) \
    X(Class, true, "OndrelEngine.Collections", "NativeMatchesParallelForLengthAttribute", nullptr, nativeMatchesParallelForLengthAttribute) \
    X(Class, true, "OndrelEngine.Collections", "ReadOnlyAttribute", nullptr, readOnlyAttribute) \
    X(Class, true, "OndrelEngine.Collections", "WriteOnlyAttribute", nullptr, writeOnlyAttribute) \
    X(Class, false, "OndrelEngine", "Color", nullptr, color) \
    X(Class, false, "OndrelEngine", "Color32", nullptr, color32) \
    X(Class, false, "OndrelEngine", "ColorGamut", nullptr, colorGamut) \
    X(Class, true, "OndrelEngine", "Component", nullptr, component) \
    X(Class, true, "OndrelEngine", "ContextMenu", nullptr, contextMenu) \
    X(Class, true, "OndrelEngine", "Coroutine", nullptr, coroutine) \
    X(Method, true, "OndrelEngine.CSSLayout", "Native", "CSSNodeMeasureInvoke", cssNodeMeasureInvoke) \
    X(Method, true, "OndrelEngine", "CullingGroup", "SendEvents", sendEvents) \
    X(Class, false, "OndrelEngine", "CustomRenderTexture", nullptr, customRenderTexture) \
    X(Class, false, "OndrelEngine", "CustomRenderTextureUpdateZone", nullptr, customRenderTextureUpdateZone) \
    X(Class, false, "OndrelEngine", "DefaultExecutionOrder", nullptr, defaultExecutionOrder) \
    X(Class, false, "OndrelEngine", "DiagnosticSwitch", nullptr, diagnosticSwitch) \
    X(Method, false, "OndrelEngine", "DiagnosticSwitch", "AppendDiagnosticSwitchToList", appendDiagnosticSwitchToList) \
    X(Class, false, "OndrelEngine", "Display", nullptr, display) \
    X(Method, true, "OndrelEngine", "Display", "FireDisplaysUpdated", fireDisplaysUpdated) \
    X(Method, true, "OndrelEngine", "Display", "RecreateDisplayList", recreateDisplayList) \
    X(Method, false, "OndrelEngine", "EnumInfo", "CreateEnumInfoFromNativeEnum", createEnumInfoFromNativeEnum) \
    X(Class, false, "OndrelEngine.Events", "OndrelEventBase", nullptr, ondrelEventBase) \
    X(Class, true, "OndrelEngine.Experimental.Playables", "CameraPlayable", nullptr, cameraPlayable) \
    X(Class, true, "OndrelEngine.Experimental.Playables", "MaterialEffectPlayable", nullptr, materialEffectPlayable) \
    X(Class, true, "OndrelEngine.Experimental.Playables", "TextureMixerPlayable", nullptr, textureMixerPlayable) \
    X(Class, true, "OndrelEngine.Experimental.Playables", "TexturePlayableOutput", nullptr, texturePlayableOutput) \
    X(Class, false, "OndrelEngine.Experimental.Rendering", "CameraProperties", nullptr, cameraProperties) \
    X(Class, false, "OndrelEngine.Experimental.Rendering", "CoreCameraValues", nullptr, coreCameraValues) \
    X(Class, false, "OndrelEngine.Experimental.Rendering", "CullResults", nullptr, cullResults) \
    X(Class, false, "OndrelEngine.Experimental.Rendering", "DrawShadowsSettings", nullptr, drawShadowsSettings) \
    X(Method, true, "OndrelEngine.Experimental.Rendering", "RenderPipelineManager", "CleanupRenderPipeline", cleanupRenderPipeline) \
    X(Method, true, "OndrelEngine.Experimental.Rendering", "RenderPipelineManager", "DoRenderLoop_Internal", doRenderLoop_Internal) \
    X(Class, false, "OndrelEngine.Experimental.Rendering", "ScriptableCullingParameters", nullptr, scriptableCullingParameters) \
    X(Class, false, "OndrelEngine.Experimental.Rendering", "ShadowSplitData", nullptr, shadowSplitData) \
    X(Class, false, "OndrelEngine.Experimental.Rendering", "VisibleLight", nullptr, visibleLight) \
    X(Class, false, "OndrelEngine.Experimental.Rendering", "VisibleReflectionProbe", nullptr, visibleReflectionProbe) \
    X(Class, false, "OndrelEngine", "ExposedReference`1", nullptr, exposedReference) \
    X(Class, true, "OndrelEngine", "FailedToLoadScriptObject", nullptr, failedToLoadScriptObject) \
    X(Class, true, "OndrelEngine", "Gradient", nullptr, gradient) \
    X(Class, false, "OndrelEngine", "GradientAlphaKey", nullptr, gradientAlphaKey) \
    X(Class, false, "OndrelEngine", "GradientColorKey", nullptr, gradientColorKey) \
    X(Class, false, "OndrelEngine", "Hash128", nullptr, hash128) \
    X(Class, false, "OndrelEngine", "HelpURLAttribute", nullptr, helpURLAttribute) \
    X(Class, false, "OndrelEngine", "HideInInspector", nullptr, hideInInspector) \
    X(Class, false, "OndrelEngine", "HostData", nullptr, hostData) \
    X(Class, false, "OndrelEngine", "ImageEffectAfterScale", nullptr, imageEffectAfterScale) \
    X(Class, false, "OndrelEngine", "ImageEffectOpaque", nullptr, imageEffectOpaque) \
    X(Class, false, "OndrelEngine", "ImageEffectTransformsToLDR", nullptr, imageEffectTransformsToLDR) \
    X(Class, true, "OndrelEngine.iOS", "LocalNotification", nullptr, localNotification) \
    X(Class, false, "OndrelEngine.iOS", "OnDemandResourcesRequest", nullptr, onDemandResourcesRequest) \
    X(Class, true, "OndrelEngine.iOS", "RemoteNotification", nullptr, remoteNotification) \
    X(Class, true, "OndrelEngine", "ISerializationCallbackReceiver", nullptr, iSerializationCallbackReceiver) \
    X(Method, true, "OndrelEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize", onAfterDeserialize) \
    X(Method, true, "OndrelEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize", onBeforeSerialize) \
    X(Class, true, "OndrelEngine", "Keyframe", nullptr, keyframe) \
    X(Class, false, "OndrelEngine", "LayerMask", nullptr, layerMask) \
    X(Class, false, "OndrelEngine", "LightmapData", nullptr, lightmapData) \
    X(Class, false, "OndrelEngine", "LOD", nullptr, lod) \
    X(Method, true, "OndrelEngine", "ManagedStreamHelpers", "ManagedStreamLength", managedStreamLength) \
    X(Method, true, "OndrelEngine", "ManagedStreamHelpers", "ManagedStreamRead", managedStreamRead) \
    X(Method, true, "OndrelEngine", "ManagedStreamHelpers", "ManagedStreamSeek", managedStreamSeek) \
    X(Class, false, "OndrelEngine", "Material", nullptr, material) \
    X(Class, false, "OndrelEngine", "Matrix4x4", nullptr, matrix4x4) \
    X(Class, true, "OndrelEngine", "MonoBehaviour", nullptr, monoBehaviour) \
    X(Method, true, "OndrelEngine.Networking.PlayerConnection", "PlayerConnection", "ConnectedCallbackInternal", connectedCallbackInternal) \
    X(Method, true, "OndrelEngine.Networking.PlayerConnection", "PlayerConnection", "DisconnectedCallback", disconnectedCallback) \
    X(Method, true, "OndrelEngine.Networking.PlayerConnection", "PlayerConnection", "MessageCallbackInternal", messageCallbackInternal) \
    X(Class, false, "OndrelEngine", "NetworkMessageInfo", nullptr, networkMessageInfo) \
    X(Class, false, "OndrelEngine", "NetworkPlayer", nullptr, networkPlayer) \
    X(Class, false, "OndrelEngine", "NetworkViewID", nullptr, networkViewID) \
    X(Class, true, "OndrelEngine", "Object", nullptr, object) \
    X(Class, false, "OndrelEngine", "Plane", nullptr, plane) \
    X(Class, true, "OndrelEngine.Playables", "Playable", nullptr, playable) \
    X(Class, true, "OndrelEngine.Playables", "PlayableAsset", nullptr, playableAsset) \
    X(Method, true, "OndrelEngine.Playables", "PlayableAsset", "Internal_CreatePlayable", internal_CreatePlayable) \
    X(Method, true, "OndrelEngine.Playables", "PlayableAsset", "Internal_GetPlayableAssetDuration", internal_GetPlayableAssetDuration) \
    X(Class, true, "OndrelEngine.Playables", "PlayableBehaviour", nullptr, playableBehaviour) \
    X(Class, false, "OndrelEngine.Playables", "PlayableGraph", nullptr, playableGraph) \
    X(Class, false, "OndrelEngine.Playables", "PlayableHandle", nullptr, playableHandle) \
    X(Class, true, "OndrelEngine.Playables", "PlayableOutput", nullptr, playableOutput) \
    X(Class, false, "OndrelEngine.Playables", "PlayableOutputHandle", nullptr, playableOutputHandle) \
    X(Class, true, "OndrelEngine.Playables", "ScriptPlayableOutput", nullptr, scriptPlayableOutput) \
    X(Class, true, "OndrelEngine", "PreferBinarySerialization", nullptr, preferBinarySerialization) \
    X(Class, false, "OndrelEngine", "ProceduralPropertyDescription", nullptr, proceduralPropertyDescription) \
    X(Class, false, "OndrelEngine.Profiling", "CustomSampler", nullptr, customSampler) \
    X(Class, false, "OndrelEngine.Profiling", "Profiler", nullptr, profiler) \
    X(Class, false, "OndrelEngine.Profiling", "Recorder", nullptr, recorder) \
    X(Class, false, "OndrelEngine.Profiling", "Sampler", nullptr, sampler) \
    X(Class, false, "OndrelEngine", "PropertyName", nullptr, propertyName) \
    X(Class, false, "OndrelEngine", "Quaternion", nullptr, quaternion) \
    X(Class, false, "OndrelEngine", "Rect", nullptr, rect) \
    X(Class, false, "OndrelEngine", "RectInt", nullptr, rectInt) \
    X(Class, false, "OndrelEngine", "RectOffset", nullptr, rectOffset) \
    X(Method, true, "OndrelEngine", "RectTransform", "SendReapplyDrivenProperties", sendReapplyDrivenProperties) \
    X(Class, false, "OndrelEngine.Rendering", "CommandBuffer", nullptr, commandBuffer) \
    X(Class, false, "OndrelEngine.Rendering", "GPUFence", nullptr, gpuFence) \
    X(Class, false, "OndrelEngine.Rendering", "GraphicsDeviceType", nullptr, graphicsDeviceType) \
    X(Class, false, "OndrelEngine.Rendering", "ReflectionProbeBlendInfo", nullptr, reflectionProbeBlendInfo) \
    X(Class, false, "OndrelEngine.Rendering", "SphericalHarmonicsL2", nullptr, sphericalHarmonicsL2) \
    X(Class, false, "OndrelEngine", "RenderTexture", nullptr, renderTexture) \
    X(Class, false, "OndrelEngine", "Resolution", nullptr, resolution) \
    X(Class, true, "OndrelEngine", "ResourceRequest", nullptr, resourceRequest) \
    X(Class, false, "OndrelEngine", "RPC", nullptr, rpc) \
    X(Class, true, "OndrelEngine.SceneManagement", "SceneManager", nullptr, sceneManager) \
    X(Method, true, "OndrelEngine.SceneManagement", "SceneManager", "Internal_ActiveSceneChanged", internal_ActiveSceneChanged) \
    X(Method, true, "OndrelEngine.SceneManagement", "SceneManager", "Internal_SceneLoaded", internal_SceneLoaded) \
    X(Method, true, "OndrelEngine.SceneManagement", "SceneManager", "Internal_SceneUnloaded", internal_SceneUnloaded) \
    X(Class, true, "OndrelEngine", "ScriptableObject", nullptr, scriptableObject) \
    X(Method, true, "OndrelEngine", "SendMouseEvents", "DoSendMouseEvents", doSendMouseEvents) \
    X(Method, true, "OndrelEngine", "SendMouseEvents", "SetMouseMoved", setMouseMoved) \
    X(Class, true, "OndrelEngine.Serialization", "FormerlySerializedAsAttribute", nullptr, formerlySerializedAsAttribute) \
    X(Class, true, "OndrelEngine", "SerializeField", nullptr, serializeField) \
    X(Class, true, "OndrelEngine", "SerializePrivateVariables", nullptr, serializePrivateVariables) \
    X(Class, true, "OndrelEngine", "SetupCoroutine", nullptr, setupCoroutine) \
    X(Method, true, "OndrelEngine", "SetupCoroutine", "InvokeMember", invokeMember) \
    X(Method, true, "OndrelEngine", "SetupCoroutine", "InvokeMoveNext", invokeMoveNext) \
    X(Method, true, "OndrelEngine", "StackTraceUtility", "ExtractStackTrace", extractStackTrace) \
    X(Method, true, "OndrelEngine", "StackTraceUtility", "PostprocessStacktrace", postprocessStacktrace) \
    X(Method, true, "OndrelEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal", extractStringFromExceptionInternal) \
    X(Method, true, "OndrelEngine", "StackTraceUtility", "SetProjectFolder", setProjectFolder) \
    X(Class, false, "OndrelEngine", "Texture", nullptr, texture) \
    X(Class, false, "OndrelEngine", "TrackedReference", nullptr, trackedReference) \
    X(Method, true, "OndrelEngine.U2D", "SpriteAtlasManager", "RequestAtlas", requestAtlas) \
    X(Method, true, "OndrelEngine.U2D", "SpriteAtlasManager", "PostRegisteredAtlas", postRegisteredAtlas) \
    X(Method, true, "OndrelEngine", "UnhandledExceptionHandler", "RegisterUECatcher", registerUECatcher) \
    X(Class, true, "OndrelEngine", "OndrelException", nullptr, ondrelException) \
    X(Method, true, "OndrelEngine", "OndrelSynchronizationContext", "ExecuteTasks", executeTasks) \
    X(Method, true, "OndrelEngine", "OndrelSynchronizationContext", "InitializeSynchronizationContext", initializeSynchronizationContext) \
    X(Class, false, "OndrelEngine", "Vector2", nullptr, vector2) \
    X(Class, false, "OndrelEngine", "Vector2Int", nullptr, vector2Int) \
    X(Class, false, "OndrelEngine", "Vector3", nullptr, vector3) \
    X(Class, false, "OndrelEngine", "Vector3Int", nullptr, vector3Int) \
    X(Class, false, "OndrelEngine", "Vector4", nullptr, vector4) \
    X(Class, true, "OndrelEngine", "WaitForEndOfFrame", nullptr, waitForEndOfFrame) \
    X(Class, true, "OndrelEngine", "WaitForFixedUpdate", nullptr, waitForFixedUpdate) \
    X(Class, true, "OndrelEngine", "WaitForSeconds", nullptr, waitForSeconds) \
    X(Class, false, "OndrelEngine", "YieldInstruction", nullptr, yieldInstruction)

// Turns a Class row into its member. The end of this macro's name must match the first column of
// the list exactly, because the kind is pasted onto the prefix; a row of a kind without such a
// macro does not compile. The semicolon belongs to the expansion, as the rows follow one another
// without separators. A generic class is listed by its metadata name, with a backtick and the
// number of type parameters, as ExposedReference is; the member name leaves that ending out
// because it has to be a C++ identifier.
#define ONDREL_CORE_SCRIPTING_MEMBER_Class(member) ScriptingClassPtr member;
// Turns a Method row into its member. Such a row names its class itself and needs no Class row
// beside it: Application has three method rows and no class row, while Camera has both. The
// entries are independent, so camera can be set while fireOnPreCull is null; test the very member
// that is about to be used. A row holds only the method's name, with no parameter count or
// signature, so it cannot tell overloads apart.
#define ONDREL_CORE_SCRIPTING_MEMBER_Method(member) ScriptingMethodPtr member;

// The data members have no initialisers: they start as null only because Initialize zeroes the
// memory, and a plain local of this type would hold indeterminate pointers that a null test cannot
// catch. Code that compares a class with an entry tests the entry first, as the yield handling in
// Coroutine.cpp does. There a missing waitForSeconds makes the check false, and the coroutine ends
// up waiting one frame instead of the seconds asked for.
struct CoreScriptingClasses
{
// Chooses the declaration by the row's kind. For the row of Camera's FireOnPreCull, the kind
// Method gives ONDREL_CORE_SCRIPTING_MEMBER_Method(fireOnPreCull), which becomes
// "ScriptingMethodPtr fireOnPreCull;". The logging flag and the three names are accepted but not
// used here, since they matter to the lookup and not to the layout. All six parameters must stay
// in step with the columns of the list.
#define ONDREL_CORE_SCRIPTING_MEMBER(kind, logs, nameSpace, className, methodName, member) ONDREL_CORE_SCRIPTING_MEMBER_##kind(member)
    // Expands to 172 members, the number that kEntryCount repeats by hand, so adding or removing a
    // row means changing both. Member names must be unique across the list even though class names
    // repeat, as with SceneManager's four rows. The row order is also the memory layout: a row
    // inserted in the middle moves each later member, and code still built with the old order
    // would read the wrong entries. A row added after yieldInstruction needs a backslash on the
    // row before it.
    ONDREL_CORE_SCRIPTING_CLASSES(ONDREL_CORE_SCRIPTING_MEMBER)
#undef ONDREL_CORE_SCRIPTING_MEMBER

    static constexpr int kEntryCount = 172;

    // The current record; when there is none, Initialize and the registration of the
    // Initialize/Release pair as a class cache.
    static CoreScriptingClasses& GetOrCreate();
    // Allocates a new zeroed record, makes it current and fills it in record order.
    static void Initialize();
    // Frees the current record.
    static void Release();
    static bool Exists();
};

// The current record, created on first use. Before a script manager exists nothing can be found:
// the answer is then an empty record that is not kept as current.
CoreScriptingClasses& GetCoreScriptingClasses();
