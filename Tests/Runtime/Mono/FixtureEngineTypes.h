// Engine types of the module "Fixture" for the bridge's tests (their wrapper classes live in
// "OndrelEngine.FixtureModule.dll"), and a native object of any of them.
#pragma once

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"

namespace FixtureEngineTypes
{
inline TypeRecord g_Base;     // FixtureBase: a managed class of its own
inline TypeRecord g_Child;    // FixtureChild (of FixtureBase): none, wraps as FixtureBase
inline TypeRecord g_Orphan;   // FixtureOrphan: none anywhere, wraps as OndrelEngine.Object
inline TypeRecord g_TwinA;    // two types named FixtureTwin
inline TypeRecord g_TwinB;
inline TypeRecord g_NotObject; // FixtureNotObject: its managed class is no engine-object wrapper
inline TypeRecord g_Audio;    // FixtureAudio: found in the module's second namespace

inline void Register(TypeManager& types)
{
    auto add = [&](TypeRecord& live, const char* name, const TypeRecord* base, int32_t id) {
        TypeRegistration registration;
        registration.image.className = name;
        registration.image.base = base;
        registration.image.module = "Fixture";
        registration.image.persistentTypeID = id;
        registration.image.size = 64;
        registration.liveRecord = &live;
        types.RegisterType(registration);
    };
    add(g_Base, "FixtureBase", &ClassType::Object, 9100001);
    add(g_Child, "FixtureChild", &g_Base, 9100002);
    add(g_Orphan, "FixtureOrphan", &ClassType::Object, 9100003);
    add(g_TwinA, "FixtureTwin", &ClassType::Object, 9100004);
    add(g_TwinB, "FixtureTwin", &ClassType::Object, 9100005);
    add(g_NotObject, "FixtureNotObject", &ClassType::Object, 9100006);
    add(g_Audio, "FixtureAudio", &ClassType::Object, 9100007);
}

// A native engine object of a fixture type (or of any type), made and deleted by the test.
class FixtureNative : public Object
{
public:
    FixtureNative(MemLabelId label, const TypeRecord* type, bool scriptOwner) : Object(label), m_Type(type), m_ScriptOwner(scriptOwner) {}
    const TypeRecord* GetType() const override { return m_Type; }
    bool IsScriptInstanceOwner() const override { return m_ScriptOwner; }

    static FixtureNative* Make(const TypeRecord& type, bool scriptOwner = false)
    {
        FixtureNative* native = ONDREL_NEW(FixtureNative, kMemBaseObject)(kMemBaseObject, &type, scriptOwner);
        Object::AllocateAndAssignInstanceID(native);
        return native;
    }

private:
    const TypeRecord* m_Type;
    bool m_ScriptOwner;
};
} // namespace FixtureEngineTypes
