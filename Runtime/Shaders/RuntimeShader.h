// RuntimeShader: the run-time form of a Shader: the subshaders that suit the device, in order of
// preference, each with its passes, and what materials and render loops read of the whole shader
// (active subshader, subshader per render path, render queue, batching and projector flags, the
// default property values, the properties render states read). Built from the parsed form by the
// shader build (ShaderBuilder.cpp), resolved by its shader after every build, pruned again when
// programs fail at draw time. Built and pruned on the main thread; read wherever passes are
// applied while no build or pruning runs.
//
// For the materials: GetDefaultProperties is the sheet a material's saved values merge over,
// PrepareStateObjects makes every pass's device state objects for a material's state key (call it
// when the material's state hash changes), and GetRenderStateProperties lists the properties whose
// values feed that hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/UsedPropertyList.h"

class ShaderPass;
class ShaderPropertySheet;
class SubShader;
struct SerializedShader;

class RuntimeShader
{
public:
    RuntimeShader();
    /// Releases the default properties and frees every subshader, kept or removed.
    ~RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;

    /// The build of a parsed form (see the file comment): a form with at least one subshader, or
    /// null with "Shader is not supported on this GPU ..." unless the parsed form disables it.
    /// `dependencies` is the shader's list (emptied and refilled unless `baked`).
    static RuntimeShader* CreateChecked(const SerializedShader& source, ShaderDependencyList& dependencies, bool baked, Shader& shader);
    /// The same without the check: the form may have no subshader.
    static RuntimeShader* CreateFromSerialized(const SerializedShader& source, ShaderDependencyList& dependencies, bool baked, Shader& shader);

    int GetSubShaderCount() const { return static_cast<int>(m_SubShaders.size()); }
    /// The subshader at `index`, or null outside the list.
    SubShader* GetSubShader(int index) const;
    /// Appends a subshader the form now owns (null is ignored).
    void AddSubShader(SubShader* subShader);

    /// Build step 1: appends a fallback copy of every subshader of the fallback shader's current
    /// form (the error shader's when it runs as one); messages when it is missing or has none.
    void ApplyFallback(const SerializedShader& source, Shader& shader, ShaderDependencyList& dependencies, bool baked);
    /// Build step 2: looks the declared dependencies up (messages for missing ones), drops the
    /// unsupported subshaders and collects the render-state properties.
    void CheckDependencies(const SerializedShader& source, ShaderDependencyList& dependencies, bool baked);
    /// Moves every subshader that RemoveUnsupportedPasses rejects to the removed list, keeping
    /// the order of the others.
    void RemoveUnsupportedSubShaders();
    /// Frees the removed subshaders.
    void FreeRemovedSubShaders();
    int GetRemovedSubShaderCount() const { return static_cast<int>(m_RemovedSubShaders.size()); }
    /// Recomputes the subshader summaries, the subshader of each render path, the active subshader,
    /// the queue and the tag flags. `shader` names the shader in messages and may be null.
    void Resolve(const Shader* shader);

    /// The first SHADOWCASTER pass over the subshaders in order and its index; null and 0 when none.
    ShaderPass* FindShadowCasterPass(int& passIndex) const;
    /// With `activeOnly` the tag's value id in the active subshader, else in the first subshader
    /// that has the tag; 0 when not found.
    int32_t GetTag(int32_t tagID, bool activeOnly) const;
    /// The subshader's own queue, else the shader's.
    int32_t GetSubShaderQueue(int index) const;
    /// Makes the state objects of `key` for every pass of every subshader (main thread).
    void PrepareStateObjects(uint32_t key, const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet);

    /// The first subshader that passes the level-of-detail and pipeline tests (0 when none does).
    int GetActiveSubShaderIndex() const { return m_ActiveSubShaderIndex; }
    void SetActiveSubShaderIndex(int index) { m_ActiveSubShaderIndex = index; }
    /// The active subshader, or null when the index names none.
    SubShader* GetActiveSubShader() const { return GetSubShader(m_ActiveSubShaderIndex); }
    /// The subshader to use for render-path group 0 to 5 (ShaderRenderPathGroup), or -1.
    int GetRenderPathSubShader(int group) const { return group >= 0 && group < 6 ? m_RenderPathSubShaders[group] : -1; }
    int32_t GetRenderQueue() const { return m_RenderQueue; }
    /// The shader's own LOD limit; -1: the global maximum applies.
    int32_t GetMaximumLOD() const { return m_MaximumLOD; }
    void SetMaximumLOD(int32_t lod) { m_MaximumLOD = lod; }
    bool GetIgnoreProjector() const { return m_IgnoreProjector; }
    /// 1 for "true", 2 for LodFading, else 0.
    int32_t GetDisableBatching() const { return m_DisableBatching; }
    bool HasLitPass() const { return m_HasLitPass; }
    const dynamic_array<int32_t>& GetRenderStateProperties() const { return m_RenderStateProperties; }
    /// Whether a render state or the shadow-caster pass reads the property: the properties whose
    /// change makes a material's state hashes stale. Keeps a filter of them, made again when the
    /// form's subshaders or its render-state list change size, or the caster's used properties publish
    /// a new block (as its GPU programs are made, on any thread). Main thread.
    bool IsStateHashProperty(int32_t id) const { return MayBeStateHashProperty(id) && IsStateHashPropertySlow(id); }
    /// The filter's quick answer: false when the kept filter is current and rules the property
    /// out, true when IsStateHashProperty must look.
    bool MayBeStateHashProperty(int32_t id) const
    {
        const StateHashFilter& filter = m_StateHashFilter;
        const UsedPropertyList::Block* casterBlock = filter.casterProperties != nullptr ? filter.casterProperties->GetPublished() : nullptr;
        return filter.subShaderCount != m_SubShaders.size() || filter.stateCount != m_RenderStateProperties.size() || filter.casterBlock != casterBlock ||
            (filter.bits & (uint64_t(1) << (static_cast<uint32_t>(id) & 63))) != 0;
    }
    /// The declared properties with their defaults; null before the build sets them.
    ShaderPropertySheet* GetDefaultProperties() const { return m_DefaultProperties; }
    /// Takes over one reference of the sheet (releasing the previous one).
    void SetDefaultProperties(ShaderPropertySheet* sheet);

    const core::string& GetName() const { return m_Name; }
    const core::string& GetCustomEditorName() const { return m_CustomEditorName; }
    const core::string& GetFallbackName() const { return m_FallbackName; }
    /// The parsed form's dependency pairs: (name, shader name).
    const std::vector<std::pair<core::string, core::string>>& GetDependencies() const { return m_Dependencies; }

    core::string m_Name;
    core::string m_CustomEditorName;
    core::string m_FallbackName;

private:
    dynamic_array<SubShader*> m_SubShaders;
    dynamic_array<SubShader*> m_RemovedSubShaders;
    int32_t m_RenderPathSubShaders[6] = {-1, -1, -1, -1, -1, -1};
    int m_ActiveSubShaderIndex = 0;
    int32_t m_RenderQueue = 2000;
    int32_t m_MaximumLOD = -1;
    bool m_IgnoreProjector = false;
    int32_t m_DisableBatching = 0;
    bool m_HasLitPass = false;
    dynamic_array<int32_t> m_RenderStateProperties;
    // IsStateHashProperty's filter (bit id & 63 for each such id) and what it was made from.
    struct StateHashFilter
    {
        uint64_t bits = 0;
        const UsedPropertyList* casterProperties = nullptr; // the caster pass's used properties
        // The caster's published block the bits were made from: GPU programs made later, on any
        // thread, publish a new one.
        const UsedPropertyList::Block* casterBlock = nullptr;
        size_t subShaderCount = SIZE_MAX;
        size_t stateCount = 0;
    };
    bool IsStateHashPropertySlow(int32_t id) const;
    mutable StateHashFilter m_StateHashFilter;
    ShaderPropertySheet* m_DefaultProperties = nullptr;
    std::vector<std::pair<core::string, core::string>> m_Dependencies;
};
