// Shader libraries of the Metal-shaped stand-in. A source is not compiled: it is stripped of
// comments, its prepended "#define XLT_REMAP_I" / "#define XLT_REMAP_O" lines are kept, and the
// functions declared `vertex`, `fragment` or `kernel` at file scope become the library's entry
// points. Unbalanced braces, a source without an entry point or two entry points of one name give
// an error object instead.
// Any thread.
#pragma once

#include <string>
#include <vector>

#include "Platform/Metal/MTLObjects.h"

enum MTLFunctionType : uint32_t
{
    MTLFunctionTypeVertex = 1,
    MTLFunctionTypeFragment = 2,
    MTLFunctionTypeKernel = 3,
};

class MTLCompileError : public MTLObject
{
public:
    explicit MTLCompileError(std::string description, std::string failureReason = {})
        : MTLObject("MTLCompileError"), m_Description(std::move(description)), m_FailureReason(std::move(failureReason))
    {
    }
    const std::string& LocalizedDescription() const { return m_Description; }
    const std::string& LocalizedFailureReason() const { return m_FailureReason; }

private:
    std::string m_Description;
    std::string m_FailureReason;
};

/// What a source is compiled with.
class MTLCompileOptions : public MTLObject
{
public:
    MTLCompileOptions() : MTLObject("MTLCompileOptions") {}
    bool fastMathEnabled = true;
};

class MTLFunction : public MTLObject
{
public:
    MTLFunction(std::string name, uint32_t type) : MTLObject("MTLFunction"), m_Name(std::move(name)), m_Type(type) {}
    const std::string& Name() const { return m_Name; }
    uint32_t FunctionType() const { return m_Type; }
    /// What its library was compiled with: the remap defines and the fast-math option.
    const std::vector<std::string>& RemapDefines() const { return m_RemapDefines; }
    bool FastMathEnabled() const { return m_FastMath; }

private:
    friend class MTLLibrary;
    std::string m_Name;
    uint32_t m_Type;
    std::vector<std::string> m_RemapDefines;
    bool m_FastMath = true;
};

class MTLLibrary : public MTLObject
{
public:
    struct Entry
    {
        std::string name;
        uint32_t type;
    };

    /// The library of a source, or null with `error` set (when given).
    static NSRef<MTLLibrary> Compile(const std::string& source, NSRef<MTLCompileError>* error, bool fastMath = true);

    /// Null for a name the library does not have.
    NSRef<MTLFunction> NewFunctionWithName(const std::string& name) const;
    const std::vector<Entry>& Functions() const { return m_Functions; }
    /// The "#define XLT_REMAP_..." lines, as written.
    const std::vector<std::string>& RemapDefines() const { return m_RemapDefines; }

private:
    MTLLibrary() : MTLObject("MTLLibrary") {}
    std::vector<Entry> m_Functions;
    std::vector<std::string> m_RemapDefines;
    bool m_FastMath = true;
};

/// Sources compiled (successfully or not) since the last reset, for tests.
int MTLLibraryCompileCount();
void ResetMTLLibraryCompileCount();
