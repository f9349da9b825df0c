/*
 * Scans shader source text instead of compiling it, and hands out function objects for the entry
 * points it finds. `Compile` strips comments first, then collects the leading remap defines, then
 * walks the remaining text once while tracking brace and parenthesis depth. Whatever it gathers
 * lives in the new library, and `NewFunctionWithName` copies from there into each function it
 * makes. The one piece of shared state is an atomic count of compile calls.
 */
#include "Platform/Metal/MTLLibrary.h"

#include <atomic>
#include <cctype>

namespace MTLLibraryDetail
{
std::atomic<int> g_CompileCount{0};

// The source with comments replaced by spaces (line ends kept); string literals are left as they are.
std::string StripComments(const std::string& s)
{
    // The branches move `i` themselves, and each stops on the last character it handled because
    // the loop's own `++i` steps past it. An unterminated comment or string simply runs `i` to the
    // end of the text.
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/')
        {
            while (i < s.size() && s[i] != '\n')
                ++i;
            if (i < s.size())
                out += '\n';
        }
        else if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*')
        {
            i += 2;
            while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/'))
            {
                if (s[i] == '\n')
                    out += '\n';
                ++i;
            }
            ++i;
            out += ' ';
        }
        else if (s[i] == '"')
        {
            out += s[i++];
            while (i < s.size() && s[i] != '"' && s[i] != '\n')
            {
                // An escaped character is copied together with its backslash, so the quote in `\"`
                // does not end the literal and a `//` after it is not taken for a comment.
                if (s[i] == '\\' && i + 1 < s.size())
                    out += s[i++];
                out += s[i++];
            }
            if (i < s.size())
                out += s[i];
        }
        else
            out += s[i];
    }
    return out;
}

bool IsIdentifierChar(char c)
{
    // The cast matters: `isalnum` is undefined for negative values, which a plain `char` can hold
    // for non-ASCII bytes.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
} // namespace MTLLibraryDetail

int MTLLibraryCompileCount()
{
    return MTLLibraryDetail::g_CompileCount.load(std::memory_order_relaxed);
}

void ResetMTLLibraryCompileCount()
{
    MTLLibraryDetail::g_CompileCount.store(0, std::memory_order_relaxed);
}

NSRef<MTLLibrary> MTLLibrary::Compile(const std::string& source, NSRef<MTLCompileError>* error, bool fastMath)
{
    using namespace MTLLibraryDetail;
    // Counted before anything can fail, so refused sources are included.
    g_CompileCount.fetch_add(1, std::memory_order_relaxed);
    // Every refusal goes through here; the half-filled library is released as its reference goes
    // out of scope. On success `error` is left untouched.
    auto fail = [&](const std::string& message) -> NSRef<MTLLibrary> {
        if (error != nullptr)
            *error = MakeNSRef<MTLCompileError>("Compilation failed", message);
        return nullptr;
    };
    const std::string text = StripComments(source);
    // The constructor is private, so the object is created here and adopted rather than made
    // through `MakeNSRef`.
    NSRef<MTLLibrary> library = NSRef<MTLLibrary>::Adopt(new MTLLibrary());
    library->m_FastMath = fastMath;

    // Prepended remap defines: the "#define XLT_REMAP_I/O" lines before the first other line.
    size_t lineStart = 0;
    // Blank lines, including those left by stripped comments, are passed over; the first line of
    // another kind ends the search, so later remap defines are not collected. The test is a prefix
    // match, so any name that begins with `XLT_REMAP_I` or `XLT_REMAP_O` counts.
    while (lineStart < text.size())
    {
        size_t end = text.find('\n', lineStart);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(lineStart, end - lineStart);
        const size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos)
        {
            line = line.substr(first);
            if (line.rfind("#define XLT_REMAP_I", 0) != 0 && line.rfind("#define XLT_REMAP_O", 0) != 0)
                break;
            library->m_RemapDefines.push_back(line);
        }
        lineStart = end + 1;
    }

    int depth = 0;
    int parens = 0;
    for (size_t i = 0; i < text.size();)
    {
        const char c = text[i];
        if (c == '{' || c == '}')
        {
            depth += c == '{' ? 1 : -1;
            // Checked at each brace because a total alone would accept `}{`, which ends at depth
            // 0.
            if (depth < 0)
                return fail("program_source: unbalanced braces: '}' without '{'");
            ++i;
            continue;
        }
        if (c == '(' || c == ')')
        {
            parens += c == '(' ? 1 : -1;
            ++i;
            continue;
        }
        if (!IsIdentifierChar(c) || (i > 0 && IsIdentifierChar(text[i - 1])))
        {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && IsIdentifierChar(text[end]))
            ++end;
        const std::string word = text.substr(i, end - i);
        i = end;
        // The three keywords count only at file scope and outside parentheses, so a parameter or
        // local variable called `vertex` declares nothing.
        if (depth != 0 || parens != 0 || (word != "vertex" && word != "fragment" && word != "kernel"))
            continue;
        // Return type and name up to the parameter list: the last identifier before '(' names it.
        std::string name;
        size_t j = i;
        // Each identifier overwrites the previous one: for `vertex VOut main0(` the name is first
        // `VOut`, then `main0`. Reaching `;` or `{` first means no function is declared here.
        // Reading `text[j - 1]` is valid because a keyword precedes `j`.
        while (j < text.size() && text[j] != '(' && text[j] != ';' && text[j] != '{')
        {
            if (IsIdentifierChar(text[j]) && !IsIdentifierChar(text[j - 1]))
            {
                size_t k = j;
                while (k < text.size() && IsIdentifierChar(text[k]))
                    ++k;
                name = text.substr(j, k - j);
                j = k;
            }
            else
                ++j;
        }
        if (j < text.size() && text[j] == '(' && !name.empty())
        {
            // One name can declare one entry point only, as a compiler refuses a redefinition.
            for (const Entry& existing : library->m_Functions)
                if (existing.name == name)
                    return fail("program_source: redefinition of entry point '" + name + "'");
            library->m_Functions.push_back(
                Entry{name, word == "vertex" ? uint32_t(MTLFunctionTypeVertex) : word == "fragment" ? uint32_t(MTLFunctionTypeFragment) : uint32_t(MTLFunctionTypeKernel)});
        }
        // Resumes on the stopping character itself, so the main loop still counts that `(` or `{`.
        i = j;
    }
    if (depth != 0)
        return fail("program_source: unbalanced braces: '{' without '}'");
    if (library->m_Functions.empty())
        return fail("program_source: no vertex, fragment or kernel function");
    return library;
}

NSRef<MTLFunction> MTLLibrary::NewFunctionWithName(const std::string& name) const
{
    for (const Entry& entry : m_Functions)
        if (entry.name == name)
        {
            // Each call makes a new object with its own copies of the defines and the fast-math
            // flag, so it does not depend on the library staying alive.
            NSRef<MTLFunction> function = MakeNSRef<MTLFunction>(entry.name, entry.type);
            function->m_RemapDefines = m_RemapDefines;
            function->m_FastMath = m_FastMath;
            return function;
        }
    return nullptr;
}
