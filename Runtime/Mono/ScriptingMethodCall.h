// Calling managed methods from native code: a fixed list of at most 12 typed arguments and the
// call record built on it. Both are plain records kept on the caller's stack; setting up and
// invoking allocates nothing on the engine side. A managed exception never escapes: it comes back
// in the out-parameter and, unless turned off, is logged against the call's instance id.
// Attached threads (scripts run on the main thread).
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Mono/ScriptingTypes.h"

enum ScriptingArgumentKind : int32_t
{
    kScriptingArgumentBoolean = 0,
    kScriptingArgumentInt = 1,
    kScriptingArgumentFloat = 2,
    kScriptingArgumentDouble = 3,
    kScriptingArgumentString = 4,
    kScriptingArgumentObject = 5,
    kScriptingArgumentStructPointer = 6, // a value passed by reference
    kScriptingArgumentArray = 7,
    kScriptingArgumentEnum = 8,
    kScriptingArgumentInt64 = 9,
    kScriptingArgumentIntPtr = 10,
    kScriptingArgumentValue64 = 11, // any other 8-byte value
    kScriptingArgumentOut = 12,     // the address of the caller's output slot
};

class ScriptingArgumentList
{
public:
    static constexpr int kMaxArguments = 12;

    ScriptingArgumentList() { Clear(); }
    ScriptingArgumentList(const ScriptingArgumentList& other) { CopyFrom(other); }
    ScriptingArgumentList& operator=(const ScriptingArgumentList& other)
    {
        CopyFrom(other);
        return *this;
    }

    // Pointers zeroed, count 0.
    void Clear()
    {
        std::memset(m_Pointers, 0, sizeof(m_Pointers));
        m_Count = 0;
    }
    // Rebuilds this list from another in order: values are copied into this list's own slots
    // (a boolean is 1 only when the source byte is exactly 1), pointers are copied. Itself: nothing.
    void CopyFrom(const ScriptingArgumentList& other);

    // Each appends at the current count; a 13th argument is refused with an error (false) and the
    // list stays as it was.
    bool AddBoolean(bool value) { return AddValue(kScriptingArgumentBoolean, static_cast<uint8_t>(value ? 1 : 0)); }
    bool AddInt(int32_t value) { return AddValue(kScriptingArgumentInt, value); }
    bool AddFloat(float value) { return AddValue(kScriptingArgumentFloat, value); }
    bool AddDouble(double value) { return AddValue(kScriptingArgumentDouble, value); }
    bool AddEnum(int32_t value) { return AddValue(kScriptingArgumentEnum, value); }
    bool AddInt64(int64_t value) { return AddValue(kScriptingArgumentInt64, value); }
    bool AddIntPtr(void* value) { return AddValue(kScriptingArgumentIntPtr, value); }
    bool AddValue64(uint64_t value) { return AddValue(kScriptingArgumentValue64, value); }
    // A new managed string from UTF-8 (null text: a null string).
    bool AddString(const char* utf8);
    bool AddStringObject(ScriptingStringPtr string) { return AddPointer(kScriptingArgumentString, string); }
    bool AddObject(ScriptingObjectPtr object) { return AddPointer(kScriptingArgumentObject, object); }
    bool AddArray(ScriptingArrayPtr array) { return AddPointer(kScriptingArgumentArray, array); }
    bool AddStructPointer(void* value) { return AddPointer(kScriptingArgumentStructPointer, value); }
    bool AddOutArgument(void* slot) { return AddPointer(kScriptingArgumentOut, slot); }

    int GetCount() const { return m_Count; }
    int32_t GetKind(int index) const { return index >= 0 && index < m_Count ? m_Kinds[index] : -1; }
    void* const* GetPointers() const { return m_Pointers; }
    void** GetPointers() { return m_Pointers; }
    // The 8-byte value slot of an argument position.
    uint8_t* GetValueSlot(int index) { return reinterpret_cast<uint8_t*>(&m_Values[index]); }

protected:
    static void ReportFull();
    template <class T>
    bool AddValue(int32_t kind, T value)
    {
        static_assert(sizeof(T) <= sizeof(uint64_t));
        if (m_Count >= kMaxArguments)
        {
            ReportFull();
            return false;
        }
        m_Values[m_Count] = 0;
        std::memcpy(&m_Values[m_Count], &value, sizeof(T));
        m_Pointers[m_Count] = &m_Values[m_Count];
        m_Kinds[m_Count] = kind;
        ++m_Count;
        return true;
    }
    bool AddPointer(int32_t kind, void* pointer)
    {
        if (m_Count >= kMaxArguments)
        {
            ReportFull();
            return false;
        }
        m_Pointers[m_Count] = pointer;
        m_Kinds[m_Count] = kind;
        ++m_Count;
        return true;
    }

    uint64_t m_Values[kMaxArguments];
    void* m_Pointers[kMaxArguments];
    int32_t m_Kinds[kMaxArguments];
    int32_t m_Count;
};

class ScriptingMethodCall : public ScriptingArgumentList
{
public:
    // A static method, or an instance method whose target is set later.
    explicit ScriptingMethodCall(ScriptingMethodPtr method = nullptr)
        : m_Method(method), m_Target(nullptr), m_ValueTarget(nullptr), m_InstanceID(0), m_LogException(true)
    {
    }
    // On an object; a value-type method with a boxed target runs on the value inside the box.
    static ScriptingMethodCall ScriptingMethodCallOnObject(ScriptingObjectPtr target, ScriptingMethodPtr method);
    // The first method of the name in the target's class or its parents, any parameter count.
    static ScriptingMethodCall ScriptingMethodCallByName(ScriptingObjectPtr target, const char* methodName);
    static ScriptingMethodCall ScriptingMethodCallOnClass(ScriptingClassPtr klass, const char* methodName);
    static ScriptingMethodCall ScriptingMethodCallInAssembly(const char* assembly, const char* nameSpace, const char* className, const char* methodName);

    ScriptingMethodPtr GetMethod() const { return m_Method; }
    void SetTarget(ScriptingObjectPtr target) { m_Target = target; }
    // The address of a value the method of a value type works on (used while no target object is set).
    void SetValueTarget(void* value) { m_ValueTarget = value; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    void SetLogException(bool log) { m_LogException = log; }

    // The result, or null: also after an exception (it stays in *exception) and without a method.
    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception = nullptr);
    // False after an exception, else the boxed result's first byte.
    bool InvokeBool(ScriptingExceptionPtr* exception = nullptr);
    // 0 after an exception, else the boxed 32-bit result.
    int32_t InvokeInt(ScriptingExceptionPtr* exception = nullptr);
    ScriptingStringPtr InvokeString(ScriptingExceptionPtr* exception = nullptr);
    // Calls only when the argument count equals the method's parameter count, else null.
    ScriptingObjectPtr InvokeChecked(ScriptingExceptionPtr* exception = nullptr);
    // Lowers the count to the method's parameter count when more arguments were added.
    void AdjustArgumentCount();

private:
    ScriptingMethodPtr m_Method;
    ScriptingObjectPtr m_Target;
    void* m_ValueTarget;
    int32_t m_InstanceID;
    bool m_LogException;
};

namespace Scripting
{
// The runtime's call with the list's argument pointers.
ScriptingObjectPtr InvokeMethodWithArguments(ScriptingMethodPtr method, ScriptingObjectPtr target, ScriptingArgumentList& arguments,
    ScriptingExceptionPtr* exception);
// The per-frame calls' short path: what ScriptingMethodCallOnObject(target, method) with no
// arguments added and Invoke do, for a method known to take no parameters (the script cache's
// slots), without building an argument list. The result, or null; an exception stays in
// *exception and is logged with the instance id when `logException` is set.
ScriptingObjectPtr InvokeWithoutArguments(ScriptingMethodPtr method, ScriptingObjectPtr target, int32_t instanceID,
    ScriptingExceptionPtr* exception = nullptr, bool logException = true);
} // namespace Scripting
