// The animator's parameters and state queries: every parameter call goes to all controller
// playables its bound outputs reach, which hold the values, and answers the OR of their codes;
// the queries ask the first of them. Parameter names become identifiers through the standard
// CRC-32 of their UTF-8 text. Main thread.
#include <cmath>
#include <cstring>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Core/String.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Utilities/Checksum.h"

int32_t Animator::StringToHash(const char* text, size_t length)
{
    if (text == nullptr || length == 0)
        return 0;
    return static_cast<int32_t>(ComputeCRC32(text, length));
}

int32_t Animator::StringToHash(ScriptingStringPtr text)
{
    if (text == nullptr)
        return 0;
    // The whole managed string, an embedded zero included.
    const core::string utf8 = Scripting::StringToCoreString(text);
    return StringToHash(utf8.data(), utf8.size());
}

namespace AnimatorParameterDetail
{
template<class Call>
int32_t Forward(const dynamic_array<AnimatorControllerPlayable*>& playables, size_t boundOutputs, Call call)
{
    if (boundOutputs == 0)
        return Animator::kParameterNoBoundOutputs;
    int32_t result = Animator::kParameterNoControllerPlayable;
    // Every playable that knows the parameter takes the value, whatever the others answer.
    for (AnimatorControllerPlayable* playable : playables)
        result |= call(*playable);
    return result;
}
} // namespace AnimatorParameterDetail

int32_t Animator::SetBool(int32_t id, bool value)
{
    return AnimatorParameterDetail::Forward(m_ControllerPlayables, m_BoundOutputs.size(),
        [&](AnimatorControllerPlayable& p) { return p.SetBool(static_cast<uint32_t>(id), &value); });
}

int32_t Animator::SetInteger(int32_t id, int32_t value)
{
    return AnimatorParameterDetail::Forward(m_ControllerPlayables, m_BoundOutputs.size(),
        [&](AnimatorControllerPlayable& p) { return p.SetInteger(static_cast<uint32_t>(id), value); });
}

int32_t Animator::SetTrigger(int32_t id)
{
    return AnimatorParameterDetail::Forward(m_ControllerPlayables, m_BoundOutputs.size(),
        [&](AnimatorControllerPlayable& p) { return p.SetTrigger(static_cast<uint32_t>(id)); });
}

int32_t Animator::ResetTrigger(int32_t id)
{
    return AnimatorParameterDetail::Forward(m_ControllerPlayables, m_BoundOutputs.size(),
        [&](AnimatorControllerPlayable& p) { return p.ResetTrigger(static_cast<uint32_t>(id)); });
}

bool Animator::IsInTransition(int32_t layer) const
{
    if (m_BoundOutputs.empty() || m_ControllerPlayables.empty())
        return false;
    return m_ControllerPlayables[0]->IsInTransition(layer);
}

bool Animator::GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const
{
    info = AnimatorStateInfo();
    if (which < 0 || which > 3 || m_BoundOutputs.empty() || m_ControllerPlayables.empty())
        return false;
    if (!m_ControllerPlayables[0]->GetStateInfo(layer, which, info))
    {
        info = AnimatorStateInfo();
        return false;
    }
    return true;
}

bool Animator::GetCurrentStateInfo(int32_t layer, AnimatorStateInfo& info) const
{
    return GetAnimatorStateInfo(layer, 0, info);
}

void Animator::SetSpeed(float speed)
{
    // Normal play runs forward or stands still: negative speeds, NaN and infinities become 0.
    if (m_RecorderMode == 0)
        speed = speed > 0.0f && std::isfinite(speed) ? speed : 0.0f;
    else if (!std::isfinite(speed))
        speed = 0.0f;
    m_Speed = speed;
    if (GetRuntimeAnimatorController() != nullptr)
        if (AnimatorControllerPlayable* playable = GetControllerPlayable())
            playable->m_Speed = speed;
}
