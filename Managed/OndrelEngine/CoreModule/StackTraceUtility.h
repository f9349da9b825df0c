// OndrelEngine.StackTraceUtility: the managed half of the engine's stack traces. The engine calls
// SetProjectFolder, ExtractStackTrace, ExtractStringFromExceptionInternal and PostprocessStacktrace
// by name; the traces are built from the runtime's record of the managed frames. Any attached
// thread; the project folder is written once at start-up.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/ShadowStack.h"

#include <vector>

namespace OndrelEngine
{
class StackTraceUtility : public mr::Object
{
    MR_CLASS(StackTraceUtility, mr::Object)
    struct Statics
    {
        mr::String projectFolder; // forward slashes
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    static void SetProjectFolder(mr::String folder);
    // The calling managed stack without the caller's own frame, one line per frame.
    static mr::String ExtractStackTrace();
    // Innermost exception's "Type: message", and every trace of the chain with the current stack.
    static void ExtractStringFromExceptionInternal(mr::Ref<mr::Object> exception, mr::String& message, mr::String& stackTrace);
    static mr::String PostprocessStacktrace(mr::String text, bool stripEngineInternalInformation);
    static bool IsSystemStacktraceType(mr::Ref<mr::Object> name);

    // Frames, innermost first, as "Namespace.Type:Method(Param, Types) (at file:line)" lines.
    static std::string ExtractFormattedStackTrace(const std::vector<mr::ShadowFrameRecord>& frames);
};
} // namespace OndrelEngine
