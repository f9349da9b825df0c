// ScriptMapper: the project-wide manager (table slot 4) that finds shaders by name: the table the
// build stored of every shader the player must be able to find, each name with its shader
// reference, plus the translation of legacy shader names. Also the finder the shader build uses
// for fallback, UsePass and dependency names. Loaded with the project settings; read on the main
// thread and by the shader build, which takes no lock (the table changes only while it loads).
//
// For the materials and engine code: GetScriptMapper()->FindShader(name) is the lookup by name
// (null when no shader of that name or legacy name resolves).
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/String.h"
#include "Runtime/Shaders/Shader.h"

/// The stored table (one name per shader reference) and its name index, rebuilt after every read.
struct NameToObjectMap
{
    std::map<PPtr<Shader>, core::string, ShaderPPtrLess> m_ObjectToName;
    // Equal names keep the order of m_ObjectToName.
    std::multimap<core::string, PPtr<Shader>> m_NameToObject;

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    /// Makes m_NameToObject the exchanged pairs of m_ObjectToName, in its order.
    void RebuildNameIndex();
};

class ScriptMapper final : public GlobalGameManager
{
public:
    /// The bit of a transfer's flags that leaves the table out unless m_PreloadShaders is set.
    static constexpr uint32_t kSkipShaderTableFlag = 0x02000000u;

    explicit ScriptMapper(MemLabelId label);
    ~ScriptMapper() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    /// The shader registered under the name (among equal names the last that resolves, unless it
    /// is hidden with flags 61 and an earlier one resolved), else under the name's legacy
    /// translation; null when none resolves.
    Shader* FindShader(const core::string& name) const;
    Shader* FindShader(const char* name) const;
    /// The table; whoever changes it (tools and tests) rebuilds the name index after.
    NameToObjectMap& GetShaderTable() { return m_Shaders; }
    bool m_PreloadShaders = false;

    ONDREL_DECLARE_OBJECT_SERIALIZE(ScriptMapper)

private:
    Shader* FindShaderExact(const core::string& name) const;

    NameToObjectMap m_Shaders;
};

/// The manager in slot 4, or null when there is none.
ScriptMapper* GetScriptMapper();

/// The current name of a legacy shader name (the first of 78 rows whose old name equals it
/// exactly), or null.
const char* TranslateLegacyShaderName(const char* name);

/// The shader of a fallback, UsePass or dependency name for the shader build: baked, only the
/// dependency list is searched (by name or legacy name); otherwise the script mapper, and the
/// found shader joins the list once. Either way a shader whose build is pending builds first.
Shader* FindDependencyShader(const core::string& name, ShaderDependencyList& dependencies, bool baked);
