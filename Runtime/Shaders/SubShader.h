// SubShader: one subshader of a runtime shader: its passes in order, each held by reference (a
// pass may be shared with other subshaders and shaders through UsePass and fallbacks), its tags
// and level of detail, and the summaries the render loops read (render-path mask, forward-add
// and shadow facts, queue). Built, pruned and resolved on the main thread; read wherever passes
// are applied while no build or pruning runs.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Shaders/Shader.h"

class ShaderPass;
struct SerializedSubShader;

/// The render-path groups passes belong to by light mode; kRenderPathNone marks none.
enum ShaderRenderPathGroup : int
{
    kRenderPathVertex = 0,
    kRenderPathVertexLightmapped = 1,
    kRenderPathForward = 2,
    kRenderPathDeferredLighting = 3,
    kRenderPathDeferredShading = 4,
    kRenderPathMotionVectors = 5,
    kRenderPathNone = 6,
    kRenderPathGroupCount = 6,
};

/// The group of a pass light mode (ShaderPassLightMode), kRenderPathNone for the others.
int GetRenderPathGroupOfLightMode(int lightMode);

/// A QUEUE tag's text as a render queue: a queue name (Background 1000, Geometry 2000, AlphaTest
/// 2450, Transparent 3000, Overlay 4000, any case), optionally followed by a signed offset. False
/// for anything else, including an offset that leaves the 32-bit range.
bool ParseRenderQueue(const char* text, int32_t& queue);

class SubShader
{
public:
    using TagMap = std::map<int32_t, int32_t>;

    SubShader();
    /// Releases every pass reference.
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    /// A subshader from its parsed form: normal passes the device can make, grab passes, and the
    /// passes a UsePass names (shared). Null when a UsePass yields no pass. `dependencies` and
    /// `baked` are the shader's, for the name lookups. Allocated with kMemShader.
    static SubShader* CreateFromSerialized(const SerializedSubShader& source, ShaderDependencyList& dependencies, bool baked, Shader& shader);
    /// A copy that shares the passes (one reference more each), the tags, LOD, shadow flags and
    /// shadow-caster index; the summaries start empty for Resolve. Allocated with kMemShader.
    static SubShader* CopyForFallback(const SubShader& source);

    int GetPassCount() const { return static_cast<int>(m_Passes.size()); }
    /// The pass at `index`, or null outside the list.
    ShaderPass* GetPass(int index) const;
    /// Appends a pass, taking over one reference the caller holds (null is ignored).
    void AddPass(ShaderPass* pass);
    /// Appends to `out` every pass named exactly `name`, adding one reference to each.
    void CollectPassesByName(const char* name, dynamic_array<ShaderPass*>& out) const;

    /// Classifies the passes and drops those the device cannot run, with the rest of a render
    /// path they belonged to; false (the subshader is unusable) when a vertex-lit or untagged
    /// pass cannot run or nothing remains ("All passes removed").
    bool RemoveUnsupportedPasses(const char* shaderName);
    /// The first SHADOWCASTER pass, or -1.
    int FindShadowCasterPassIndex() const;
    /// Recomputes the render-path mask, the forward and shadow flags, the shadow-caster index and
    /// the queue from the (classified) passes and the tags; `shader` names the shader in messages.
    void Resolve(const Shader* shader);

    TagMap& GetTags() { return m_Tags; }
    const TagMap& GetTags() const { return m_Tags; }
    /// The value id of the tag, or 0 when the subshader lacks it.
    int32_t GetTag(int32_t tagID) const;
    int32_t GetLOD() const { return m_LOD; }
    void SetLOD(int32_t lod) { m_LOD = lod; }
    /// Bit g set when a pass belongs to render-path group g.
    uint32_t GetRenderPathMask() const { return m_RenderPathMask; }
    bool HasForwardAddPass() const { return m_HasForwardAddPass; }
    bool IsForwardBaseOnlyDirectional() const { return m_ForwardBaseOnlyDirectional; }
    bool HasForwardAddShadows() const { return m_ForwardAddShadows; }
    bool HasLitPass() const { return m_HasLitPass; }
    bool CastsShadows() const { return m_CastsShadows; }
    int GetShadowCasterPassIndex() const { return m_ShadowCasterPassIndex; }
    /// The subshader's own QUEUE value, -1 without one.
    int32_t GetQueue() const { return m_Queue; }

private:
    // Releases and erases the pass at `index`.
    void RemovePassAt(size_t index);

    dynamic_array<ShaderPass*> m_Passes;
    TagMap m_Tags;
    int32_t m_LOD = 0;
    uint32_t m_RenderPathMask = 0;
    bool m_HasForwardAddPass = false;
    bool m_ForwardBaseOnlyDirectional = false;
    bool m_ForwardAddShadows = false;
    bool m_HasLitPass = false;
    bool m_CastsShadows = true;
    int32_t m_ShadowCasterPassIndex = -1;
    int32_t m_Queue = -1;
};
