/*
 * Raises managed exceptions as C++ exceptions and turns them into text. Throw records the current
 * shadow stack in the exception object and then throws a wrapper that keeps the object alive
 * through a strong handle. While the wrapper travels outwards, AddBindingFrame can insert further
 * frames into that record, and StackFramesToText and ExceptionToText read it back. The record is a
 * heap block plus a count, held in the exception's own fields, innermost frame first.
 */
#include "Platform/ManagedRuntime/ManagedException.h"

#include "Platform/ManagedRuntime/Corlib/Diagnostics/StackTrace.h"
#include "Platform/ManagedRuntime/GcHandles.h"
#include "Platform/ManagedRuntime/GcHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ShadowStack.h"

#include <cmath>
#include <cstring>
#include <new>

namespace mr {

MirrakExceptionWrapper::MirrakExceptionWrapper(mr::Object* exception)
    : m_Object(exception), m_Handle(GcHandleTable::Global().NewStrong(exception, false))
{
}

// A copy takes a strong handle of its own. The destructor frees m_Handle, so two wrappers sharing
// one handle would release it twice.
MirrakExceptionWrapper::MirrakExceptionWrapper(const MirrakExceptionWrapper& other)
    : std::exception(other), m_Object(other.m_Object), m_Handle(GcHandleTable::Global().NewStrong(other.m_Object, false))
{
}

MirrakExceptionWrapper::~MirrakExceptionWrapper()
{
    GcHandleTable::Global().Free(m_Handle);
}

static void RecordStack(System::Exception* e)
{
    std::vector<ShadowFrameRecord> frames = CaptureCurrentStack(0);
    // Cleared before anything can fail, so an empty capture or a failed allocation leaves an
    // exception without frames. Throwing the same object again replaces its earlier record.
    e->stackFrames.m_Value = 0;
    e->stackFrameCount = 0;
    if (frames.empty())
        return;
    size_t bytes = frames.size() * sizeof(ShadowFrameRecord);
    void* block = GcHeap::AllocatePointerFree(bytes);
    if (!block)
        return;
    std::memcpy(block, frames.data(), bytes);
    e->stackFrames.m_Value = reinterpret_cast<intptr_t>(block);
    e->stackFrameCount = static_cast<int32_t>(frames.size());
}

void AddBindingFrame(const MirrakExceptionWrapper& exception, const char* binding, const char* file, int32_t line)
{
    auto* e = static_cast<System::Exception*>(exception.Object());
    ShadowStack* stack = CurrentShadowStack();
    if (!e || !stack)
        return;
    // Recorded innermost first: the last `depth` records are the frames still below the binding.
    const uint32_t depth = stack->Depth();
    const size_t count = e->stackFrameCount > 0 ? static_cast<size_t>(e->stackFrameCount) : 0;
    // With fewer records than the current depth, the subtraction below would wrap around, as both
    // operands are unsigned.
    if (depth >= kMaxShadowFrames || count < depth)
        return;
    const auto* frames = reinterpret_cast<const ShadowFrameRecord*>(e->stackFrames.m_Value);
    // With 5 records and a depth of 2, the new frame goes to index 3: records 0 to 2 keep their
    // places, and 3 and 4 move to 4 and 5. The old block has no spare room, so a larger one is
    // filled before the exception is switched to it.
    const size_t at = count - depth;
    void* block = GcHeap::AllocatePointerFree((count + 1) * sizeof(ShadowFrameRecord));
    if (!block)
        return;
    auto* grown = static_cast<ShadowFrameRecord*>(block);
    if (count)
        std::memcpy(grown, frames, at * sizeof(ShadowFrameRecord));
    grown[at] = {nullptr, file, line, binding};
    if (count)
        std::memcpy(grown + at + 1, frames + at, (count - at) * sizeof(ShadowFrameRecord));
    e->stackFrames.m_Value = reinterpret_cast<intptr_t>(block);
    e->stackFrameCount = static_cast<int32_t>(count + 1);
}

void Throw(Ref<System::Exception> exception)
{
    System::Exception* e = exception.get();
    if (!e)
        ThrowNullReference();  // `throw null` raises NullReferenceException
    RecordStack(e);
    throw MirrakExceptionWrapper(e);
}

void ThrowNullReference()
{
    Throw<System::NullReferenceException>();
}

void ThrowInvalidCast(const ManagedClass* from, const ManagedClass* to)
{
    std::string text = "Unable to cast object of type '" + (from ? from->m_FullName : std::string()) + "' to type '" +
                       (to ? to->m_FullName : std::string()) + "'.";
    Throw<System::InvalidCastException>(String::FromUtf8(text.c_str()));
}

void ThrowOverflow()
{
    Throw<System::OverflowException>(String::FromUtf8("Arithmetic operation resulted in an overflow."));
}

void ThrowDivideByZero()
{
    Throw<System::DivideByZeroException>(String::FromUtf8("Attempted to divide by zero."));
}

// Throws the wrapper directly instead of going through Throw, so no stack is recorded and no frame
// block is needed. Every call that gets this far throws the same exception object.
void ThrowOutOfMemory()
{
    // Made once, so that running out of memory does not need memory to report it.
    static Object* preallocated = [] {
        // The uncollectable cell holds a reference to the shared object, so that the collector
        // does not reclaim it between throws.
        void* cell = GcHeap::AllocateUncollectable(sizeof(Object*));
        Object* o = AllocateOrNull(ClassOf<System::OutOfMemoryException>());
        if (cell)
            *static_cast<Object**>(cell) = o;
        return o;
    }();
    if (!preallocated)
        throw std::bad_alloc();
    throw MirrakExceptionWrapper(preallocated);
}

int32_t ToInt32(float value)
{
    return ToInt32(static_cast<double>(value));
}

int32_t ToInt32(double value)
{
    // Tested before the cast, because converting NaN or an out-of-range double to an integer is
    // undefined in C++.
    if (std::isnan(value) || value >= 2147483648.0 || value < -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t ToInt32Checked(double value)
{
    // The bounds allow for truncation towards zero: -2147483648.9 becomes -2147483648 and passes,
    // while -2147483649.0 throws. At the top, 2147483647.9 still gives 2147483647.
    if (std::isnan(value) || value >= 2147483648.0 || value <= -2147483649.0)
        ThrowOverflow();
    return static_cast<int32_t>(value);
}

Ref<System::Exception> CreateException(ManagedImage* image, const char* nameSpace, const char* name, const char* message)
{
    if (!image)
        return nullptr;
    ManagedClass* k = image->FindClass(nameSpace, name);
    if (!k || !k->IsSubclassOf(ClassOf<System::Exception>(), false))
        return nullptr;
    Object* o = AllocateOrNull(k);
    if (!o)
        return nullptr;
    System::Exception* e = static_cast<System::Exception*>(o);
    // The qualified call runs the base Exception constructor on an object of the class found by
    // name; a constructor declared by that class itself is not called here.
    e->System::Exception::ctor(String::FromUtf8(message ? message : ""));
    return Ref<System::Exception>(e);
}

Ref<System::Exception> CreateArgumentNullException(const char* parameterName)
{
    return New<System::ArgumentNullException>(String::FromUtf8(parameterName ? parameterName : ""));
}

std::string StackFramesToText(const System::Exception* e)
{
    std::string text;
    const ShadowFrameRecord* frames = reinterpret_cast<const ShadowFrameRecord*>(e->stackFrames.m_Value);
    for (int32_t i = 0; frames && i < e->stackFrameCount; ++i) {
        if (i)
            text += "\n";
        text += StackFrameLine(frames[i]);
    }
    return text;
}

std::string ExceptionToText(Object* o)
{
    if (!o)
        return "null";
    std::string text = o->GetClass()->m_FullName;
    if (!o->GetClass()->IsSubclassOf(ClassOf<System::Exception>(), false))
        return text;
    System::Exception* e = static_cast<System::Exception*>(o);
    std::string message;
    // Reading the message can itself raise a managed exception; the stored field is then used, so
    // that the report still gets written.
    try {
        message = e->get_Message().ToUtf8();
    } catch (const MirrakExceptionWrapper&) {
        message = e->message.ToUtf8();
    }
    if (!message.empty())
        text += ": " + message;
    // The inner text comes complete with its own frames, so those lines stand before the frames of
    // the outer exception.
    if (e->innerException)
        text += " ---> " + ExceptionToText(e->innerException.ObjectStart());
    std::string frames = StackFramesToText(e);
    if (!frames.empty())
        text += "\n" + frames;
    return text;
}

void ReportUnhandledException(Object* exception)
{
    ReportError("Unhandled managed exception: %s", ExceptionToText(exception).c_str());
}

}  // namespace mr
