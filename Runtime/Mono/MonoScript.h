// MonoScript: the script asset naming a script class by assembly, namespace and class name, and
// holding a counted reference to the class's script cache. The script manager lists the script
// assets by instance ID. Loading may rebuild the binding on the loading thread; the rest runs on
// the main thread.
#pragma once

#include <vector>

#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Utilities/Hash128.h"

class MonoScriptCache;

// The meta flag of the script asset's naming fields.
inline constexpr TransferMetaFlags kMonoScriptNameMetaFlags = 0x10;

class MonoScript : public TextAsset
{
public:
    typedef TextAsset Super;

    explicit MonoScript(MemLabelId label);
    ~MonoScript() override;

    const TypeRecord* GetType() const override;
    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    void AfterLoadOnLoadingThread() override;
    bool IsSpecialAssetClass() const override { return true; }
    virtual const core::string& GetScriptClassName() const { return m_ClassName; }

    // Text, names and flag; the hash is zeroed and the script joins the script manager's list.
    void Init(const core::string& text, const core::string& className, const core::string& nameSpace, const core::string& assemblyName,
        bool isEditorScript);
    // Init from a class: empty text, the nested name ("Outer/Inner"), its namespace and assembly.
    void InitFromClass(ScriptingClassPtr klass);
    // A new script asset for a class that has none (instance ID, reset, init, awake).
    static MonoScript* CreateForClass(ScriptingClassPtr klass);

    // Finds the class again and takes its cache (the old one released).
    void RebuildBinding();
    void ReleaseCache();

    ScriptingClassPtr GetClass() const;
    // The cache's kind, -1 without a cache.
    int GetScriptType() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // "Namespace.ClassName", or the class name alone without a namespace.
    core::string GetScriptFullClassName() const;
    const core::string& GetNameSpace() const { return m_Namespace; }
    const core::string& GetAssemblyName() const { return m_AssemblyName; }
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    bool IsEditorScript() const { return m_IsEditorScript; }

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    ONDREL_DECLARE_OBJECT_SERIALIZE(MonoScript)

private:
    int32_t m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash = {};
    MonoScriptCache* m_ScriptCache = nullptr;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;
    bool m_IsEditorScript = false;
};

// "assembly:namespace of the outermost class:nested class name".
core::string GetScriptClassIdentifier(ScriptingClassPtr klass);
// The nested name of a class, outer classes first, joined by "/".
core::string GetNestedClassName(ScriptingClassPtr klass);
// The first live script of the list whose class is `klass`, or null.
MonoScript* FindScriptForClass(const std::vector<int32_t>& scripts, ScriptingClassPtr klass);
// Without ".": by class name; with: the part after the last "." is the class name, the part
// before it the namespace. Null when none.
MonoScript* FindScriptByClassName(const std::vector<int32_t>& scripts, const char* name);
