// OndrelEngine.Animator and OndrelEngine.AnimatorStateInfo: the script side of the engine's
// state-machine animator, here the layer queries a coroutine waits on (whether a layer blends
// between states, and the current state's normalised time: 1.0 is one full play) and the
// triggers a UI control fires for its visual states, and the boolean parameters scripts set by
// identifier. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Component.h"

namespace OndrelEngine
{
inline constexpr const char* kAnimationModuleAssembly = "OndrelEngine.AnimationModule.dll";

struct AnimatorStateInfo
{
    int32_t m_Name;
    int32_t m_Path;
    int32_t m_FullPath;
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_Tag;
    int32_t m_Loop;

    float get_normalizedTime() const { return m_NormalizedTime; }
    float get_length() const { return m_Length; }
    bool get_loop() const { return m_Loop != 0; }
    // The ninth field as a flag (non-zero: set); the loop flag under its snapshot name.
    bool get_stateFlag() const { return m_Loop != 0; }
    int32_t get_fullPathHash() const { return m_FullPath; }
    int32_t get_shortNameHash() const { return m_Name; }
};

class Animator : public Behaviour
{
    MR_CLASS(Animator, Behaviour)
public:
    void ctor() { Base::ctor(); }
    bool IsInTransition(int32_t layerIndex);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layerIndex);
    // Only an animator with bound playables acts on triggers.
    bool get_hasBoundPlayables();
    void SetTrigger(mr::String name) { SetTriggerString(name); }
    void SetTrigger(int32_t id) { SetTriggerID(id); }
    void SetTriggerID(int32_t id);
    void ResetTrigger(mr::String name) { ResetTriggerString(name); }
    void SetTriggerString(mr::String name);
    void ResetTriggerString(mr::String name);
    // A parameter by its identifier (StringToHash of its name); a missing one changes nothing.
    void SetBool(int32_t id, bool value) { SetBoolID(id, value); }
    void SetBoolID(int32_t id, bool value);
    void SetInteger(int32_t id, int32_t value) { SetIntegerID(id, value); }
    void SetIntegerID(int32_t id, int32_t value);
    void set_speed(float value);
    static int32_t StringToHash(mr::String name);
};
} // namespace OndrelEngine
