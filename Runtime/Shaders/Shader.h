// Shader: the asset class of a shader as pass application and program creation see it: its shader
// name (which messages and GPU program labels carry, apart from the asset name), its instance id,
// the program data of the running platform with its blob table, its runtime form, the error shader
// whose first pass stands in for programs that cannot run, and the two deferred lists through
// which draw-time failures ask for repair (reset to the error shader, or revalidation).
// A named asset that the built-in resources file and scenes hold and that start-up finds under
// its asset name ("Internal-ErrorShader.shader"). Loading the parsed form, building and the
// repair itself belong to the shader asset's life cycle, which completes this class. Main
// thread, except the deferred queues (any thread that applies passes) and the read-only accessors.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

class RuntimeShader;

class Shader : public NamedObject
{
public:
    typedef NamedObject Super;

    explicit Shader(MemLabelId label);
    ~Shader() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    /// The shader name that messages and GPU program labels carry (the parsed form's name, set by
    /// the build; empty until then), apart from the asset name GetName gives.
    const core::string& GetShaderName() const { return m_ShaderName; }
    void SetShaderName(const char* name) { m_ShaderName = name != nullptr ? name : ""; }

    /// The runtime form in use: the shader's own, the error shader's (the default form), or null.
    RuntimeShader* GetRuntimeShader() const { return m_RuntimeShader; }
    /// Installs an owned runtime form (null: none); the previous own form is destroyed.
    void SetRuntimeShader(RuntimeShader* form);
    /// True unless the shader runs as the error shader.
    bool IsSupported() const;

    /// The program data of the running platform: a 32-bit entry count, (offset, length) pairs and
    /// the entries, little-endian.
    dynamic_array<uint8_t>& GetProgramData() { return m_ProgramData; }
    const dynamic_array<uint8_t>& GetProgramData() const { return m_ProgramData; }
    /// Entry `index` of the program data: false (null, 0) when there is none, when the index is
    /// not below the count, or when the table names bytes outside the data.
    bool GetProgramDataBlob(uint32_t index, const uint8_t*& data, uint32_t& length) const;

    /// The error shader, loaded from the built-in resources on first use (null when missing).
    static Shader* GetErrorShader();
    /// The error shader if it is known, without loading.
    static Shader* PeekErrorShader();
    /// Makes `shader` the error shader (the built-in loader, and tests); null forgets it.
    static void SetErrorShader(Shader* shader);
    /// The runtime form that shaders which cannot run share: the error shader's.
    static RuntimeShader* GetDefaultRuntimeShader();

    /// Asks for the shader (0 for null) to run as the error shader before the next rendering.
    static void QueueResetToErrorShader(const Shader* shader);
    /// Asks for the shader's subshaders to be validated again before the next rendering.
    static void QueueRevalidation(const Shader* shader);
    /// Copies of the two lists, in the order entries were queued.
    static dynamic_array<int32_t> GetQueuedResets();
    static dynamic_array<int32_t> GetQueuedRevalidations();
    /// Empties both lists (the repair step, and tests).
    static void ClearDeferredQueues();

    ONDREL_DECLARE_OBJECT_SERIALIZE(Shader)

private:
    RuntimeShader* m_RuntimeShader = nullptr;
    bool m_OwnsRuntimeShader = false;
    core::string m_ShaderName;
    dynamic_array<uint8_t> m_ProgramData;
};
