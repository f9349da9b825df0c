// Small conversions the web module's managed tests share: texts and bytes to and from the
// runtime's strings and byte arrays, the class and message of what a call raised, and a python3
// run whose standard output is returned. Main thread.
#pragma once

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace WebTestText
{
inline mr::String Text(const std::string& text)
{
    return mr::String::FromUtf8(text.c_str(), text.size());
}

inline std::string Utf8(mr::String text)
{
    return text ? text.ToUtf8() : std::string("(null)");
}

inline mr::Array<uint8_t> Bytes(const std::string& bytes)
{
    mr::Array<uint8_t> array = mr::Array<uint8_t>::New(static_cast<int64_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(array.Data(), bytes.data(), bytes.size());
    return array;
}

inline std::string FromBytes(mr::Array<uint8_t> bytes)
{
    if (!bytes)
        return "(null)";
    return std::string(reinterpret_cast<const char*>(bytes.Data()), static_cast<size_t>(bytes.get_Length()));
}

/// "Namespace.Class: message" of what `call` raised, "" when nothing.
inline std::string Raised(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        auto* exception = static_cast<System::Exception*>(static_cast<mr::Object*>(e.Object()));
        return exception->GetClass()->m_FullName + ": " + Utf8(exception->message);
    }
    return "";
}

/// Runs `python3 script` and returns what it printed ("" when it could not run).
inline std::string RunPython(const std::string& scriptPath)
{
    std::string out;
    if (FILE* pipe = ::popen(("python3 " + scriptPath + " 2>&1").c_str(), "r"))
    {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, got);
        ::pclose(pipe);
    }
    return out;
}
} // namespace WebTestText
