// System.Diagnostics.StackTrace and StackFrame over the shadow stack: the current thread's frames,
// or the frames recorded in an exception when it was thrown. Innermost frame first. A frame of a
// binding (an internal call) has no method. Made and read on the thread that asks.
//
// The text form of recorded frames (Exception.StackTrace), one line per frame:
//   "  at Ns.Type.Method(System.Int32,OndrelEngine.Vector3)"  then " in file:line" when known;
//   "  at <internal call name>" for a binding's frame. Nested types are written "Outer+Inner".
#pragma once

#include "Platform/ManagedRuntime/Corlib/Reflection/MemberInfo.h"
#include "Platform/ManagedRuntime/ShadowStack.h"

namespace System::Diagnostics {

class StackFrame : public mr::Object {
    MR_CLASS(StackFrame, mr::Object)
public:
    mr::IntPtr methodRecord;  // the mr::MethodInfo; 0 for a binding's frame
    mr::IntPtr bindingName;   // the internal-call name (static text) of a binding's frame
    mr::String fileName;      // null without file information
    int32_t lineNumber;

    mr::Ref<Reflection::MethodBase> GetMethod();  // null for a binding's frame
    mr::String GetFileName() { return fileName; }
    int32_t GetFileLineNumber() { return lineNumber; }
    // "Ns.Type.Method(Param,Types)", or the internal-call name.
    mr::String ToString() override;
};

class StackTrace : public mr::Object {
    MR_CLASS(StackTrace, mr::Object)
public:
    mr::Array<mr::Ref<StackFrame>> frames;

    // The current thread's frames without the `skipFrames` innermost ones; empty on a thread
    // that is not attached or has no frames.
    void ctor() { ctor(0, false); }
    void ctor(int32_t skipFrames, bool needFileInfo);
    // The frames recorded when the exception was thrown; none when it never was.
    void ctor(mr::Ref<Exception> exception, bool needFileInfo);
    int32_t get_FrameCount() { return frames ? frames.get_Length() : 0; }
    mr::Ref<StackFrame> GetFrame(int32_t index);  // null outside 0..FrameCount-1
    mr::String ToString() override;  // the frames' text lines, as Exception.StackTrace writes them

private:
    void Fill(const mr::ShadowFrameRecord* records, size_t count, bool needFileInfo);
};

}  // namespace System::Diagnostics

namespace mr {
// One text line of a frame (the form above).
std::string StackFrameLine(const ShadowFrameRecord& frame);
// "Ns.Outer+Inner.Method(System.Int32,Ns.Point)" of a method record.
std::string StackFrameMethodName(const MethodInfo* method);
}  // namespace mr
