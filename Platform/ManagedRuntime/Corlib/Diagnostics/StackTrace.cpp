/*
 * Turns shadow-stack records into managed StackFrame objects and writes frames as text. The two
 * working StackTrace constructors get their records from the live stack or from an exception, then
 * hand them to Fill, which builds the frames array. ToString goes the other way: it rebuilds a
 * native record from each StackFrame, so that its lines come from the same StackFrameLine that
 * serves raw records.
 */
#include "Platform/ManagedRuntime/Corlib/Diagnostics/StackTrace.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"

MR_DESCRIBE(System::Diagnostics::StackFrame, c)
{
    c.Name(mr::kCorlibImageName, "System.Diagnostics", "StackFrame");
    MR_FIELD(c, methodRecord, mr::Private);
    MR_FIELD(c, bindingName, mr::Private);
    MR_FIELD(c, fileName, mr::Private);
    MR_FIELD(c, lineNumber, mr::Private);
    MR_METHOD(c, GetMethod, mr::Public).Virtual();
    MR_METHOD(c, GetFileName, mr::Public).Virtual();
    MR_METHOD(c, GetFileLineNumber, mr::Public).Virtual();
    MR_METHOD(c, ToString, mr::Public).Virtual();
}

MR_DESCRIBE(System::Diagnostics::StackTrace, c)
{
    using T = System::Diagnostics::StackTrace;
    c.Name(mr::kCorlibImageName, "System.Diagnostics", "StackTrace");
    MR_FIELD(c, frames, mr::Private);
    // The casts choose one ctor overload each; a bare &T::ctor would be ambiguous.
    c.Method<static_cast<void (T::*)()>(&T::ctor)>(".ctor", mr::Public);
    c.Method<static_cast<void (T::*)(int32_t, bool)>(&T::ctor)>(".ctor", mr::Public);
    c.Method<static_cast<void (T::*)(mr::Ref<System::Exception>, bool)>(&T::ctor)>(".ctor", mr::Public);
    MR_PROPERTY_GET(c, FrameCount);
    MR_METHOD(c, GetFrame, mr::Public).Virtual();
    MR_METHOD(c, ToString, mr::Public).Virtual();
}

namespace mr {

namespace {

std::string StackTraceTypeName(const ManagedClass* k)
{
    std::string name = k->m_FullName;  // records nest with "/"; traces with "+"
    for (char& c : name)
        if (c == '/')
            c = '+';
    return name;
}

}  // namespace

// A method without a declaring class gives its bare name. Parameters are joined by a comma without
// a blank, and a by-ref one gets "&", as in "Ns.Type.Method(System.Int32&,System.String)".
std::string StackFrameMethodName(const MethodInfo* m)
{
    std::string text = m->m_Declaring ? StackTraceTypeName(m->m_Declaring) + "." : std::string();
    text += m->m_Name + "(";
    for (size_t i = 0; i < m->m_Parameters.size(); ++i) {
        if (i)
            text += ",";
        text += StackTraceTypeName(m->m_Parameters[i]->m_Class);
        if (m->m_Parameters[i]->m_ByRef)
            text += "&";
    }
    return text + ")";
}

// The method wins over the binding name. The line carries no line break; the caller joins the
// lines.
std::string StackFrameLine(const ShadowFrameRecord& frame)
{
    std::string text = "  at ";
    if (frame.m_Method)
        text += StackFrameMethodName(frame.m_Method);
    else
        text += frame.m_Binding ? frame.m_Binding : "<unknown>";
    if (frame.m_File)
        text += " in " + std::string(frame.m_File) + ":" + std::to_string(frame.m_Line);
    return text;
}

}  // namespace mr

namespace System::Diagnostics {

mr::Ref<Reflection::MethodBase> StackFrame::GetMethod()
{
    return mr::MethodObjectOf(reinterpret_cast<const mr::MethodInfo*>(methodRecord.m_Value));
}

mr::String StackFrame::ToString()
{
    // Same order of choice as StackFrameLine, but without the leading "  at " and the file
    // position.
    const auto* m = reinterpret_cast<const mr::MethodInfo*>(methodRecord.m_Value);
    const char* binding = reinterpret_cast<const char*>(bindingName.m_Value);
    std::string text = m ? mr::StackFrameMethodName(m) : binding ? std::string(binding) : std::string("<unknown>");
    return mr::String::FromUtf8(text.c_str());
}

// The method record and binding name are kept as raw addresses, so both must outlive the frames;
// the file name is copied into a managed string. A count of 0 gives an empty array, and records
// may then be null.
void StackTrace::Fill(const mr::ShadowFrameRecord* records, size_t count, bool needFileInfo)
{
    frames = mr::Array<mr::Ref<StackFrame>>::New(static_cast<int64_t>(count));
    for (size_t i = 0; i < count; ++i) {
        mr::Ref<StackFrame> f = mr::New<StackFrame>();
        f->methodRecord.m_Value = reinterpret_cast<intptr_t>(records[i].m_Method);
        f->bindingName.m_Value = reinterpret_cast<intptr_t>(records[i].m_Binding);
        if (needFileInfo && records[i].m_File) {
            f->fileName = mr::String::FromUtf8(records[i].m_File);
            f->lineNumber = records[i].m_Line;
        }
        frames[static_cast<int32_t>(i)] = f;
    }
}

void StackTrace::ctor(int32_t skipFrames, bool needFileInfo)
{
    Base::ctor();
    // A negative skipFrames counts as 0; cast directly, -1 would ask to skip 4294967295 frames.
    std::vector<mr::ShadowFrameRecord> records = mr::CaptureCurrentStack(skipFrames > 0 ? static_cast<uint32_t>(skipFrames) : 0);
    // Made through reflection, the constructor has a frame of its own: it is not the caller's.
    if (!records.empty() && records[0].m_Method && records[0].m_Method->m_Declaring == mr::ClassOf<StackTrace>())
        records.erase(records.begin());
    Fill(records.data(), records.size(), needFileInfo);
}

void StackTrace::ctor(mr::Ref<Exception> exception, bool needFileInfo)
{
    Base::ctor();
    if (!exception)
        mr::Throw<ArgumentNullException>(mr::String::FromUtf8("e"));
    // The exception holds the address of its record array as an integer. A zero address or a count
    // of 0 or less gives an empty trace.
    const auto* records = reinterpret_cast<const mr::ShadowFrameRecord*>(exception->stackFrames.m_Value);
    size_t count = records && exception->stackFrameCount > 0 ? static_cast<size_t>(exception->stackFrameCount) : 0;
    Fill(records, count, needFileInfo);
}

mr::Ref<StackFrame> StackTrace::GetFrame(int32_t index)
{
    // An index out of range gives null instead of an exception. The test of frames comes first
    // because it is null until a constructor has run.
    if (!frames || index < 0 || index >= frames.get_Length())
        return nullptr;
    return frames[index];
}

mr::String StackTrace::ToString()
{
    std::string text;
    for (int32_t i = 0; i < get_FrameCount(); ++i) {
        mr::Ref<StackFrame> f = frames[i];
        mr::ShadowFrameRecord record;
        record.m_Method = reinterpret_cast<const mr::MethodInfo*>(f->methodRecord.m_Value);
        record.m_Binding = reinterpret_cast<const char*>(f->bindingName.m_Value);
        // The record only borrows the file text, so this string must live until StackFrameLine has
        // returned.
        std::string file = f->fileName ? f->fileName.ToUtf8() : std::string();
        record.m_File = f->fileName ? file.c_str() : nullptr;
        record.m_Line = f->lineNumber;
        // The break goes before each line except the first, so the text doesn't end with one.
        text += (i ? "\n" : "") + mr::StackFrameLine(record);
    }
    return mr::String::FromUtf8(text.c_str());
}

}  // namespace System::Diagnostics
