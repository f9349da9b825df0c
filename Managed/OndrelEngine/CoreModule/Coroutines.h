// The managed classes the coroutine scheduler reads: YieldInstruction and its kinds (seconds,
// fixed update, end of frame), the custom instructions that report through keepWaiting (real-time
// seconds), Coroutine, the handle of a running coroutine whose first field is
// the native record, and SetupCoroutine, through which the engine steps enumerators and calls a
// script method by reflection. Main thread, except Coroutine's finaliser.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace OndrelEngine
{
class YieldInstruction : public mr::Object
{
    MR_CLASS(YieldInstruction, mr::Object)
public:
    void ctor() { Base::ctor(); }
};

class WaitForSeconds : public YieldInstruction
{
    MR_CLASS(WaitForSeconds, YieldInstruction)
public:
    float m_Seconds;
    void ctor(float seconds)
    {
        Base::ctor();
        m_Seconds = seconds;
    }
};

class WaitForFixedUpdate : public YieldInstruction
{
    MR_CLASS(WaitForFixedUpdate, YieldInstruction)
public:
    void ctor() { Base::ctor(); }
};

class WaitForEndOfFrame : public YieldInstruction
{
    MR_CLASS(WaitForEndOfFrame, YieldInstruction)
public:
    void ctor() { Base::ctor(); }
};

// Yield values that report through keepWaiting: waiting goes on while it is true. They are
// enumerators (each step asks keepWaiting), so a coroutine that yields one runs it as a nested
// coroutine and resumes once it reports false.
class CustomYieldInstruction : public mr::Object, public System::Collections::IEnumerator
{
    MR_CLASS(CustomYieldInstruction, mr::Object)
public:
    void ctor() { Base::ctor(); }
    virtual bool get_keepWaiting() { return false; }
    bool MoveNext() override { return get_keepWaiting(); }
    mr::Ref<mr::Object> get_Current() override { return mr::Ref<mr::Object>(); }
    void Reset() override {}
};

// Waits until the real time since start-up reaches waitTime.
class WaitForSecondsRealtime : public CustomYieldInstruction
{
    MR_CLASS(WaitForSecondsRealtime, CustomYieldInstruction)
public:
    float waitTime;
    void ctor(float time)
    {
        Base::ctor();
        waitTime = RealtimeSinceStartup() + time;
    }
    bool get_keepWaiting() override { return RealtimeSinceStartup() < waitTime; }

private:
    static float RealtimeSinceStartup();
};

// Made by the engine without a constructor.
class Coroutine : public YieldInstruction
{
    MR_CLASS(Coroutine, YieldInstruction)
public:
    mr::IntPtr m_Ptr; // the native record
    // Hands the record back to the engine (which frees it on the main thread).
    void Finalize() override;
};

class SetupCoroutine : public mr::Object
{
    MR_CLASS(SetupCoroutine, mr::Object)
public:
    // One step of the enumerator; its result is written as a byte at returnValueAddress.
    static void InvokeMoveNext(mr::Ref<System::Collections::IEnumerator> enumerator, mr::IntPtr returnValueAddress);
    // Calls the instance's one-parameter method of that name with the argument, converted as a
    // reflective call would convert it; the method's result.
    static mr::Ref<mr::Object> InvokeMember(mr::Ref<mr::Object> behaviour, mr::String name, mr::Ref<mr::Object> variable);
};
} // namespace OndrelEngine
