// Shader: the asset class of a shader. A loaded shader holds its parsed form, the program data of
// the running device's platform and the shaders it was resolved against; after loading it builds
// its runtime form (RuntimeShader), drops the parsed form and program data, and from then on
// serves the runtime form to materials, render loops and scripts. A shader that cannot run (no
// usable subshader, or every subshader lost at draw time) runs with the error shader's form, the
// default form, which all such shaders share.
//
// Also here: the error and clear shaders, the two deferred lists through which draw-time failures
// ask for repair, the record of the last pass a script activated, and the renderer-to-platform
// table of the program data.
//
// Threads: the transfer and AfterLoadOnLoadingThread run on the loading thread; the deferred queues
// take entries from any thread that applies passes; everything else is for the main thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

class RuntimeShader;
class Shader;
class ShaderPass;
struct SerializedShader;

/// The shaders a shader resolves its fallback, UsePass and dependency names against.
using ShaderDependencyList = dynamic_array<PPtr<Shader>>;
/// Orders shader references by instance id (signed), for maps keyed by shader.
struct ShaderPPtrLess
{
    bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const { return a.GetInstanceID() < b.GetInstanceID(); }
};

/// Shader compiler platforms of the program data; kShaderCompilerPlatformNone means none.
inline constexpr uint32_t kShaderCompilerPlatformNone = 21;
inline constexpr int kRendererToShaderCompilerPlatformCount = 24;
/// The platform whose programs a device of the renderer kind runs (none for kinds outside the table).
uint32_t GetShaderCompilerPlatformForRenderer(int renderer);
/// The entry of `platforms` to unpack on the current device: 0 on the null device (renderer 4)
/// without a search; else the first entry of the device's platform, or 0 with the error "Desired
/// shader compiler platform %u is not available in shader blob".
uint32_t FindShaderCompilerPlatformIndex(const dynamic_array<uint32_t>& platforms);
uint32_t FindShaderCompilerPlatformIndex(const uint32_t* platforms, size_t count);

/// The last pass a script activated through a material: the shader it used and the pass
/// application's result (-1 invalid). The material binding writes it; a shader that loses its
/// runtime form invalidates the result. Main thread.
struct ScriptedPassActivation
{
    int32_t shaderInstanceID = 0;
    int32_t result = -1;
};
ScriptedPassActivation& GetLastScriptedPassActivation();

class Shader : public NamedObject
{
public:
    typedef NamedObject Super;

    /// Starts with the default form and an empty parsed form; resolves at once unless created on
    /// a loading thread.
    explicit Shader(MemLabelId label, ObjectCreationMode mode = kCreateObjectDefault);
    /// Frees what the shader still owns (its own runtime form and parsed form when
    /// CleanupOnMainThread did not run) and forgets the error or clear shader if this is one.
    ~Shader() override;
    /// How many shader objects have been destroyed in this process: a pointer found for an
    /// instance id stays the shader of that id while the count is unchanged. Any thread.
    static uint32_t GetDestroyedShaderCount() { return s_DestroyedShaderCount.load(std::memory_order_relaxed); }

    /// Before destruction: invalidates the last scripted pass naming the shader, frees the own
    /// runtime form and the parsed form, and lets the materials drop the shader.
    void CleanupOnMainThread() override;
    /// Builds the runtime form when the load left it pending.
    void AfterLoad(int mode) override;
    /// A freshly read shader running as the default form gives it up and waits for its build.
    void AfterLoadOnLoadingThread() override;
    const TypeRecord* GetType() const override;
    /// The shader name (as GetShaderName); the asset name stays NamedObject's.
    const char* GetName() const override;
    void SetName(const char* name) override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    /// The name messages and GPU program labels carry: the parsed form's name once built (empty
    /// until then, or whatever SetName gave).
    virtual const core::string& GetShaderName() const { return m_ShaderName; }
    void SetShaderName(const char* name) { m_ShaderName = name != nullptr ? name : ""; }
    /// The asset name the stored object carries.
    const char* GetAssetName() const { return NamedObject::GetName(); }

    // ---- life cycle ----
    /// Builds when the build is pending or no runtime form exists, once per parsed form; does
    /// nothing while this shader is being built (a fallback or UsePass cycle then finds no form).
    void BuildIfNeeded();
    /// Builds the runtime form from the parsed form (see the .cpp), then drops both.
    void BuildRuntimeShader();
    /// Resolves the runtime form and finds the shadow-caster pass again.
    void ResolveRuntimeShader();
    bool IsBuildPending() const { return m_BuildPending; }
    bool IsBuilding() const { return m_Building; }

    // ---- accessors ----
    /// The runtime form in use: the shader's own, the default form, or null.
    RuntimeShader* GetRuntimeShader() const { return m_RuntimeShader; }
    const RuntimeShader* GetRuntimeShaderConst() const { return m_RuntimeShader; }
    /// Installs an owned runtime form (null: none); the previous own form is destroyed. For
    /// shaders made by hand (tests); loaded shaders build theirs.
    void SetRuntimeShader(RuntimeShader* form);
    /// True unless the shader runs as the error shader (the default form).
    bool IsSupported() const;
    /// The runtime form's active subshader (0 without a form).
    int GetActiveSubShaderIndex() const;
    /// The shadow-caster pass of the subshader: null (index 0) when the subshader casts no
    /// shadows or is out of range, its own first SHADOWCASTER pass, else the shader's.
    ShaderPass* GetShadowCasterPass(int subShaderIndex, int& passIndex) const;
    /// The first subshader whose tags hold the tag with the value, or -1.
    int GetSubShaderWithTagValue(int32_t tagID, int32_t valueID) const;

    /// The parsed form while the shader is not built (null afterwards).
    SerializedShader* GetParsedForm() const { return m_ParsedForm; }
    /// The program data of the running platform: a 32-bit entry count, (offset, length) pairs and
    /// the entries, little-endian. Empty once built.
    dynamic_array<uint8_t>& GetProgramData() { return m_ProgramData; }
    const dynamic_array<uint8_t>& GetProgramData() const { return m_ProgramData; }
    /// Entry `index` of the program data: false (null, 0) when there is none, when the index is
    /// not below the count, or when the table names bytes outside the data.
    bool GetProgramDataBlob(uint32_t index, const uint8_t*& data, uint32_t& length) const;
    ShaderDependencyList& GetDependencies() { return m_Dependencies; }
    const ShaderDependencyList& GetDependencies() const { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }

    // ---- the error and clear shaders ----
    /// The error shader, loaded from the built-in resources on first use (null when missing);
    /// its runtime form becomes the default form.
    static Shader* GetErrorShader();
    /// The error shader if it is known, without loading.
    static Shader* PeekErrorShader();
    /// Makes `shader` the error shader (the built-in loader, and tests): its runtime form becomes
    /// the default form, which the shader system then owns. Null forgets the error shader.
    static void SetErrorShader(Shader* shader);
    /// The runtime form that shaders which cannot run share (null without an error shader).
    static RuntimeShader* GetDefaultRuntimeShader();
    /// The clear shader, loaded from the built-in resources on first use.
    static Shader* GetClearShader();
    /// Graphics start-up: loads the error shader.
    static void LoadDefaultShaders();
    /// Graphics shutdown: frees the default form (every shader using it is left without a form),
    /// forgets the error and clear shaders.
    static void UnloadDefaultShaders();
    /// The level-of-detail limit of every shader without its own (the largest int).
    static int32_t GetGlobalMaximumLOD();

    // ---- deferred repair ----
    /// Asks for the shader (0 for null) to run as the error shader before the next rendering.
    static void QueueResetToErrorShader(const Shader* shader);
    /// Asks for the shader's subshaders to be validated again before the next rendering.
    static void QueueRevalidation(const Shader* shader);
    /// Copies of the two lists, in the order entries were queued.
    static dynamic_array<int32_t> GetQueuedResets();
    static dynamic_array<int32_t> GetQueuedRevalidations();
    /// Empties both lists.
    static void ClearDeferredQueues();
    /// Prunes the revalidated shaders, switches the reset ones (and those left without a
    /// subshader) to the error shader, and lets every material re-derive its shader. The camera
    /// calls it before it renders and the player loop once a frame. Main thread.
    static void ProcessDeferredShaderUpdates();

    ONDREL_DECLARE_OBJECT_SERIALIZE(Shader)

private:
    static std::atomic<uint32_t> s_DestroyedShaderCount; // see GetDestroyedShaderCount
    // The runtime form goes (destroyed when owned); shadow-caster pass forgotten.
    void DropRuntimeShader();
    void FindShadowCasterPass();
    void InvalidateScriptedPassActivation() const;
    void RunAsDefaultShader();
    // Destroys the default form after every shader pointing at it has let go of it.
    static void FreeDefaultRuntimeShader();

    RuntimeShader* m_RuntimeShader = nullptr;
    bool m_OwnsRuntimeShader = false;
    ShaderPass* m_ShadowCasterPass = nullptr;
    int32_t m_ShadowCasterPassIndex = 0;
    core::string m_ShaderName;
    dynamic_array<uint8_t> m_ProgramData;
    ShaderDependencyList m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_BuildPending = false;
    bool m_Building = false;
    SerializedShader* m_ParsedForm = nullptr;
};
