/*
 * Binds a script asset's stored names to a live scripting class. The names arrive through Transfer
 * or Init; AfterLoad or AfterLoadOnLoadingThread then calls RebuildBinding, which looks the class
 * up and swaps the counted cache reference in m_ScriptCache. GetClass and GetScriptType answer
 * from that cache and not from the names, so names set without a rebuild don't show there. The
 * free functions at the end name classes and search lists of instance IDs for a matching script.
 */
#include "Runtime/Mono/MonoScript.h"

#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Serialize/ScriptFieldTransfers.h"

namespace
{
// The constant is there for its initialiser, which attaches the factory and object size to the
// type record during static initialisation.
const bool kMonoScriptAttached = AttachClassImplementation(
    ClassType::MonoScript, ClassImplementation{&MonoScript::Produce, static_cast<int32_t>(sizeof(MonoScript)), nullptr, nullptr, nullptr});

// Stored assembly identifiers of version 1 and older data, as assembly name and namespace.
void ConvertAssemblyIdentifier(core::string& assemblyName, core::string& nameSpace)
{
    // The two special names replace the namespace as well; any other name keeps it and is wrapped,
    // so "CSharp" becomes "Assembly - CSharp.dll".
    if (assemblyName == "Ondrel Engine Special")
    {
        assemblyName = "OndrelEngine.dll";
        nameSpace = "OndrelEngine";
    }
    else if (assemblyName == "Ondrel Editor Special")
    {
        assemblyName = "OndrelEditor.dll";
        nameSpace = "OndrelEditor";
    }
    else
        assemblyName = core::string("Assembly - ") + assemblyName + ".dll";
}

bool IsLiveScriptOf(Object* object)
{
    // A true result is what makes the callers' static_cast to MonoScript valid; a null object
    // gives false.
    return object != nullptr && object->IsDerivedFrom(&ClassType::MonoScript);
}
} // namespace

MonoScript::MonoScript(MemLabelId label) : TextAsset(label), m_ClassName(label), m_Namespace(label), m_AssemblyName(label)
{
}

MonoScript::~MonoScript()
{
    // After CleanupOnMainThread the pointer is already null, so the reference is not dropped
    // twice.
    ReleaseCache();
}

const TypeRecord* MonoScript::GetType() const
{
    return &ClassType::MonoScript;
}

Object* MonoScript::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(MonoScript, label)(label);
}

void MonoScript::CleanupOnMainThread()
{
    ReleaseCache();
    TextAsset::CleanupOnMainThread();
}

void MonoScript::AfterLoad(int mode)
{
    TextAsset::AfterLoad(mode);
    // Bit 2: the loading thread has bound the script already.
    if ((mode & 2) == 0)
        RebuildBinding();
}

void MonoScript::AfterLoadOnLoadingThread()
{
    RebuildBinding();
}

void MonoScript::RebuildBinding()
{
    // The class name comes from the virtual getter, so a subclass can supply its own. A null class
    // still gets a cache, of kind kScriptKindMissingClass.
    ScriptingClassPtr klass = Scripting::ClassFromAssembly(m_AssemblyName.c_str(), m_Namespace.c_str(), GetScriptClassName().c_str());
    // The old reference goes first: if this script was the cache's last user, binding to the same
    // class builds a new cache.
    ReleaseCache();
    // A non-zero order overwrites the order in the cache, which all scripts of the class share; 0
    // leaves the cache's own order alone.
    m_ScriptCache = AcquireScriptCache(klass, this, m_ExecutionOrder);
}

void MonoScript::ReleaseCache()
{
    ReleaseAndClear(m_ScriptCache);
}

ScriptingClassPtr MonoScript::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr;
}

int MonoScript::GetScriptType() const
{
    // Unclassified (-1) therefore means not bound, while a bound script whose class is unusable
    // reports a kind of -2 or lower.
    return m_ScriptCache != nullptr ? m_ScriptCache->GetScriptType() : kScriptKindUnclassified;
}

core::string MonoScript::GetScriptFullClassName() const
{
    // For example "Game" and "Outer/Inner" give "Game.Outer/Inner"; without this case a class with
    // no namespace would start with a dot.
    if (m_Namespace.empty())
        return m_ClassName;
    return m_Namespace + "." + m_ClassName;
}

void MonoScript::Init(const core::string& text, const core::string& className, const core::string& nameSpace, const core::string& assemblyName,
    bool isEditorScript)
{
    // Init leaves m_ScriptCache as it is, so a rebuild has to follow before GetClass reflects the
    // new names.
    SetScriptText(text);
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash = Hash128();
    if (MonoManager* manager = GetMonoManagerPtr())
        manager->AddScript(GetInstanceID());
}

void MonoScript::InitFromClass(ScriptingClassPtr klass)
{
    const char* nameSpace = Scripting::GetClassNamespace(klass);
    const char* assembly = Scripting::GetClassAssemblyName(klass);
    // A null namespace or assembly is stored as an empty string, and the script is marked as not
    // an editor script.
    Init(core::string(), GetNestedClassName(klass), nameSpace != nullptr ? nameSpace : "", assembly != nullptr ? assembly : "", false);
}

MonoScript* MonoScript::CreateForClass(ScriptingClassPtr klass)
{
    Object* object = Object::Produce(&ClassType::MonoScript, &ClassType::MonoScript, 0, kMemBaseObject, kCreateObjectDefault);
    MonoScript* script = static_cast<MonoScript*>(object);
    if (script == nullptr)
        return nullptr;
    // The order matters: the names must be in place before AfterLoad, because the binding made
    // there looks the class up by them.
    script->Reset();
    script->InitFromClass(klass);
    // 4 & 2 is 0, so AfterLoad does the binding itself; no loading thread has done it for this
    // object.
    script->AfterLoad(4);
    return script;
}

template <class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // The source text is not stored: only the names.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    // The fields below are numbers, strings and a hash with no object references, so a remapping
    // pass ends with the base class's part.
    if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kMonoScriptNameMetaFlags);
        transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kMonoScriptNameMetaFlags);
        transfer.Transfer(m_ClassName, "m_ClassName", kMonoScriptNameMetaFlags);
        transfer.Transfer(m_Namespace, "m_Namespace", kMonoScriptNameMetaFlags);
        transfer.Transfer(m_AssemblyName, "m_AssemblyName", kMonoScriptNameMetaFlags);
        // Restricted to old data because the conversion is not repeatable: "Assembly - A.dll"
        // would turn into "Assembly - Assembly - A.dll.dll".
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            core::string identifier;
            transfer.Transfer(identifier, "m_AssemblyIdentifier");
            // A non-empty old identifier takes the place of the assembly name; otherwise the
            // conversion works on whatever m_AssemblyName already holds.
            if (!identifier.empty())
                m_AssemblyName = identifier;
            ConvertAssemblyIdentifier(m_AssemblyName, m_Namespace);
        }
        transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kMetaInternalField);
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

core::string GetNestedClassName(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return core::string();
    core::string name = Scripting::GetClassName(klass);
    // Each enclosing class is put in front: "Inner", then "Middle/Inner", then
    // "Outer/Middle/Inner".
    for (ScriptingClassPtr outer = Scripting::GetDeclaringClass(klass); outer != nullptr; outer = Scripting::GetDeclaringClass(outer))
        name = core::string(Scripting::GetClassName(outer)) + "/" + name;
    return name;
}

core::string GetScriptClassIdentifier(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return core::string();
    // Only the namespace is asked of the outermost class; assembly and nested name come from klass
    // itself. Inner inside Outer of namespace Game in A.dll gives "A.dll:Game:Outer/Inner".
    ScriptingClassPtr outermost = klass;
    while (ScriptingClassPtr outer = Scripting::GetDeclaringClass(outermost))
        outermost = outer;
    const char* assembly = Scripting::GetClassAssemblyName(klass);
    const char* nameSpace = Scripting::GetClassNamespace(outermost);
    return core::string(assembly != nullptr ? assembly : "") + ":" + (nameSpace != nullptr ? nameSpace : "") + ":" + GetNestedClassName(klass);
}

MonoScript* FindScriptForClass(const std::vector<int32_t>& scripts, ScriptingClassPtr klass)
{
    for (int32_t instanceID : scripts)
    {
        Object* object = Object::IDToPointer(instanceID);
        // IDs without a live script are skipped. A null klass matches the first script that is
        // unbound or whose class is missing.
        if (IsLiveScriptOf(object) && static_cast<MonoScript*>(object)->GetClass() == klass)
            return static_cast<MonoScript*>(object);
    }
    return nullptr;
}

MonoScript* FindScriptByClassName(const std::vector<int32_t>& scripts, const char* name)
{
    if (name == nullptr)
        return nullptr;
    // "Game.UI.Button" splits at the last dot into namespace "Game.UI" and class "Button". A
    // nested class must be given with its slash, as in "Game.Outer/Inner".
    const char* dot = std::strrchr(name, '.');
    const core::string className(dot != nullptr ? dot + 1 : name);
    const core::string nameSpace = dot != nullptr ? core::string(name, static_cast<size_t>(dot - name)) : core::string();
    for (int32_t instanceID : scripts)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (!IsLiveScriptOf(object))
            continue;
        MonoScript* script = static_cast<MonoScript*>(object);
        // The test is on the dot and not on an empty namespace: "Foo" matches in any namespace,
        // ".Foo" only a script whose namespace is empty.
        if (script->GetScriptClassName() == className && (dot == nullptr || script->GetNameSpace() == nameSpace))
            return script;
    }
    return nullptr;
}

Object* FindScriptAssetForClass(ScriptingClassPtr klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? FindScriptForClass(manager->GetScripts(), klass) : nullptr;
}
