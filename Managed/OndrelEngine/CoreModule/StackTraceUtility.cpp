/*
 * Turns recorded managed frames, exceptions and raw trace text into readable stack traces, with
 * file names cut to paths within the project folder. ExtractFormattedStackTrace does the shared
 * formatting: ExtractStackTrace hands it the current stack, and ExtractStringFromExceptionInternal
 * hands it the frames of an exception chain and then the current stack. PostprocessStacktrace
 * works from text instead, rewriting a finished trace line by line, with IsSystemStacktraceType
 * picking out engine and library lines. The formatter and the postprocessor share the project
 * folder, so SetProjectFolder has to run first for paths to come out shortened.
 */
#include "Managed/OndrelEngine/CoreModule/StackTraceUtility.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace OndrelEngine
{
namespace StackTraceUtilityText
{
constexpr const char* kLocationOpen = " (at ";
constexpr const char* kLocationClose = ")";
constexpr const char* kRethrow = "Rethrow as ";
constexpr const char* kFramePrefix = "at ";          // three characters, dropped from a line's start
constexpr const char* kLocationMarker = " in: ";     // five characters, turned into the location text
constexpr const char* kNativeOffsetOpen = " [0x";
constexpr const char* kBracketClose = "]";
constexpr const char* kMissingFile = "<filename unknown>";
constexpr const char* kUnmanagedFrame = "(native frame)";
constexpr const char* kEditorRendering = "OndrelEditor.EditorRendering:";
constexpr const char* kGeneratedFrames[] = {"(runtime invoke)", "(generated thunk)", "(delegate invoke)"};
constexpr const char* kBracketOpen = "[";
// The final dot keeps a prefix from matching longer names: "System.IO.File" matches,
// "SystemsGame.Run" does not.
constexpr const char* kSystemPrefixes[] = {"OndrelEngine.", "OndrelEditor.", "System.", "Mirrak.", "mscorlib.", "Microsoft."};
constexpr const char* kNullException = "ExtractStringFromExceptionInternal called with null exception";
constexpr const char* kNotException = "ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception";

// The logging entry points whose frames carry no location: four types, one method.
struct LoggingEntryPoint
{
    const char* nameSpace;
    const char* type;
    const char* method; // null: every method of the type
};
constexpr LoggingEntryPoint kLoggingEntryPoints[] = {
    {"OndrelEngine", "Debug", nullptr},
    {"OndrelEngine", "Logger", nullptr},
    {"OndrelEngine", "DebugLogHandler", nullptr},
    {"OndrelEngine", "OndrelLogWriter", nullptr},
    {"OndrelEngine", "MonoBehaviour", "print"},
};

// A text shorter than the prefix compares unequal, so no length check is needed.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    // The length check must come first: for a shorter text, size() - n would wrap round to a huge
    // position.
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

std::string Trim(const std::string& text)
{
    const char* kSpace = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(kSpace);
    if (first == std::string::npos)
        return std::string();
    // Some character outside the set exists here, so find_last_not_of cannot fail: "  a " gives
    // first 2, last 2 and a length of 1.
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Swaps one character for one, so the length and every position stay the same; the prefix cut in
// ExtractFormattedStackTrace relies on that.
std::string ForwardSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // An empty search text is found at every position, so the loop below would never end.
    if (from.empty())
        return;
    // The search resumes after the inserted text, so a replacement that contains the search text
    // is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The method must have a declaring class, which is read unchecked; ExtractFormattedStackTrace
// skips frames without one before it calls this.
bool IsLoggingEntryPoint(const mr::MethodInfo& method)
{
    const mr::ManagedClass* k = method.m_Declaring;
    for (const LoggingEntryPoint& e : kLoggingEntryPoints)
        if (k->m_Namespace == e.nameSpace && k->m_Name == e.type && (!e.method || method.m_Name == e.method))
            return true;
    return false;
}

std::string TypeText(const mr::ManagedClass* k)
{
    // The full name without generic arguments: namespace, separator, type (nested with '/').
    std::string name = k->m_FullName;
    const size_t bracket = name.find('[');
    return bracket == std::string::npos ? name : name.substr(0, bracket);
}
} // namespace StackTraceUtilityText

using namespace StackTraceUtilityText;

// Puts a string object in projectFolder, so that a trace taken before SetProjectFolder has one to
// convert.
void StackTraceUtility::cctor()
{
    StaticsStorage().projectFolder = mr::String::FromUtf8("");
}

// Stores the folder with forward slashes, the form both readers compare against. A null or empty
// folder is stored as given.
void StackTraceUtility::SetProjectFolder(mr::String folder)
{
    if (!mr::String::IsNullOrEmpty(folder))
        folder = mr::String::FromUtf8(ForwardSlashes(folder.ToUtf8()).c_str());
    S().projectFolder = folder;
}

std::string StackTraceUtility::ExtractFormattedStackTrace(const std::vector<mr::ShadowFrameRecord>& frames)
{
    std::string text;
    text.reserve(255);
    const std::string project = S().projectFolder.ToUtf8();
    for (const mr::ShadowFrameRecord& frame : frames)
    {
        const mr::MethodInfo* method = frame.m_Method;
        // A frame without a method or a declaring class has no name to print and leaves no line at
        // all.
        if (!method || !method->m_Declaring)
            continue;
        text += TypeText(method->m_Declaring);
        text += ":";
        text += method->m_Name;
        text += "(";
        for (size_t i = 0; i < method->m_Parameters.size(); ++i)
        {
            if (i)
                text += ", ";
            const mr::ManagedType* p = method->m_Parameters[i];
            text += p && p->m_Class ? p->m_Class->m_Name : std::string("?");
        }
        text += ")";
        if (frame.m_File)
        {
            // The frame keeps its name and parameters but ends before the location, so the first
            // location in a logged trace is that of the code which called the logger.
            if (IsLoggingEntryPoint(*method))
            {
                text += "\n";
                continue;
            }
            // With project "C:/game/", the file "C:\game\Assets\A.cs" matches in its forward-slash
            // form and is cut by 8 characters to "Assets\A.cs".
            std::string file = frame.m_File;
            // The test is made on the forward-slash form; the prefix is cut from the name as it is.
            if (!project.empty() && StartsWith(ForwardSlashes(file), project.c_str()))
                file = file.substr(project.size());
            text += kLocationOpen;
            text += file;
            text += ":";
            text += std::to_string(frame.m_Line);
            text += kLocationClose;
        }
        text += "\n";
    }
    return text;
}

mr::String StackTraceUtility::ExtractStackTrace()
{
    return mr::String::FromUtf8(ExtractFormattedStackTrace(mr::CaptureCurrentStack(1)).c_str());
}

void StackTraceUtility::ExtractStringFromExceptionInternal(mr::Ref<mr::Object> exceptionObject, mr::String& message, mr::String& stackTrace)
{
    if (!exceptionObject)
        mr::Throw<System::ArgumentException>(mr::String::FromUtf8(kNullException));
    mr::Ref<System::Exception> exception = mr::As<System::Exception>(exceptionObject);
    if (!exception)
        mr::Throw<System::ArgumentException>(mr::String::FromUtf8(kNotException));

    std::string text;
    std::string trace;
    std::string description;
    // Walks from the outermost exception inwards and puts each inner trace in front, so the text
    // reads in the order of throwing. For A with inner B it gives B's frames, a blank line,
    // "Rethrow as A: message", then A's frames. The description is overwritten on each turn and so
    // ends as that of the innermost exception.
    for (mr::Ref<System::Exception> e = exception; e; e = e->innerException)
    {
        // The exception holds its frames as a raw pointer and a count; they are copied into a
        // vector for the formatter. A null pointer, as when no frames were recorded, gives an
        // empty trace.
        const auto* frames = reinterpret_cast<const mr::ShadowFrameRecord*>(e->stackFrames.m_Value);
        std::string own = frames ? ExtractFormattedStackTrace(std::vector<mr::ShadowFrameRecord>(frames, frames + e->stackFrameCount)) : std::string();
        trace = trace.empty() ? own : own + "\n" + trace;
        description = TypeText(e->GetClass());
        // A null or blank message leaves the type name alone, without a dangling ": ". The trimmed
        // copy serves the test; the message is added untrimmed.
        mr::String eMessage = e->get_Message();
        if (eMessage && !Trim(eMessage.ToUtf8()).empty())
            description += ": " + eMessage.ToUtf8();
        // An exception with an inner one is the rethrow of it, so its heading goes above its own
        // frames before the next turn puts the inner trace on top.
        if (e->innerException)
            trace = kRethrow + description + "\n" + trace;
    }
    text.reserve(trace.size() * 2 + 512);
    text += trace;
    text += "\n";
    // The exception's frames reach from the throw to the catch; the current stack adds the callers
    // that led to this point.
    text += ExtractFormattedStackTrace(mr::CaptureCurrentStack(1));
    message = mr::String::FromUtf8(description.c_str());
    stackTrace = mr::String::FromUtf8(text.c_str());
}

// The argument is typed as an object but has to be a string, since it is cast before the prefixes
// are tried.
bool StackTraceUtility::IsSystemStacktraceType(mr::Ref<mr::Object> name)
{
    const std::string text = mr::Cast<mr::String>(name).ToUtf8();
    for (const char* prefix : kSystemPrefixes)
        if (StartsWith(text, prefix))
            return true;
    return false;
}

// Splits the text into trimmed lines, drops or rewrites them in order, and joins what is left with
// a newline after each. The strip flag governs the removal of editor, bracketed and engine lines;
// the other rewriting is done in both cases.
mr::String StackTraceUtility::PostprocessStacktrace(mr::String input, bool strip)
{
    if (!input)
        return mr::String::FromUtf8("");
    const std::string whole = input.ToUtf8();
    std::vector<std::string> lines;
    // The last piece is pushed even without a newline after it: "a\nb" gives two lines, and "a\n"
    // gives "a" and an empty one that the next loop skips.
    for (size_t start = 0;;)
    {
        const size_t end = whole.find('\n', start);
        lines.push_back(Trim(whole.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const std::string project = S().projectFolder.ToUtf8();
    auto isSystem = [](const std::string& line) { return IsSystemStacktraceType(mr::String::FromUtf8(line.c_str())); };
    std::string result;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::string line = lines[i];
        if (line.empty() || line[0] == '\n' || StartsWith(line, kUnmanagedFrame))
            continue;
        // This ends the whole trace, not just the line: the frames below belong to the editor's
        // drawing loop.
        if (strip && StartsWith(line, kEditorRendering))
            break;
        bool generated = false;
        for (const char* marker : kGeneratedFrames)
            generated = generated || line.find(marker) != std::string::npos;
        if (generated)
            continue;
        if (strip && StartsWith(line, kBracketOpen) && EndsWith(line, kBracketClose))
            continue;
        // Of a run of system lines the last one survives, because it shows which engine call the
        // user's code made. Its location is cut, as it points into engine source.
        if (strip && isSystem(line))
        {
            if (i + 1 < lines.size() && isSystem(lines[i + 1]))
                continue;
            const size_t location = line.find(kLocationOpen);
            if (location != std::string::npos)
                line.resize(location);
        }
        if (StartsWith(line, kFramePrefix))
            line.erase(0, std::strlen(kFramePrefix));
        // Drops the code offset along with the space before it: "Game.Run () [0x0001f] in:
        // A.cs:12" becomes "Game.Run () in: A.cs:12". Without a closing bracket the line is left
        // whole.
        const size_t offset = line.find(kNativeOffsetOpen);
        if (offset != std::string::npos)
        {
            const size_t close = line.find(kBracketClose, offset);
            if (close != std::string::npos)
                line.erase(offset, close + std::strlen(kBracketClose) - offset);
        }
        ReplaceAll(line, kMissingFile, "");
        // Slashes are turned before the folder is looked for, since the stored folder has forward
        // slashes.
        line = ForwardSlashes(line);
        if (!project.empty())
            ReplaceAll(line, project, "");
        // The last marker is the one used, because the closing bracket goes at the end of the
        // line: "Game.Run () in: A.cs:12" becomes "Game.Run () (at A.cs:12)".
        const size_t marker = line.rfind(kLocationMarker);
        if (marker != std::string::npos)
        {
            line.replace(marker, std::strlen(kLocationMarker), kLocationOpen);
            line += kLocationClose;
        }
        result += line;
        result += "\n";
    }
    return mr::String::FromUtf8(result.c_str());
}
} // namespace OndrelEngine

// The engine finds these methods by name, so a renamed method needs its caller changed too.
// ExtractFormattedStackTrace is not described, as it takes and returns C++ types.
MR_DESCRIBE(OndrelEngine::StackTraceUtility, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "StackTraceUtility").Sealed();
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, projectFolder, mr::Private);
    MR_STATIC_METHOD(c, SetProjectFolder, mr::Public);
    MR_STATIC_METHOD(c, ExtractStackTrace, mr::Public);
    MR_STATIC_METHOD(c, ExtractStringFromExceptionInternal, mr::Internal);
    MR_STATIC_METHOD(c, PostprocessStacktrace, mr::Internal);
    MR_STATIC_METHOD(c, IsSystemStacktraceType, mr::Internal);
}
