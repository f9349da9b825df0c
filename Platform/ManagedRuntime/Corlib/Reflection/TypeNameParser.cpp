/*
 * Turns the text of a reflection type name into a ParsedTypeName, then looks that up among the
 * registered images. ParseTypeName drives a recursive-descent reader whose position, part count
 * and first failure reason are shared by every nesting level. ResolveTypeName works on the parsed
 * form alone: it picks the image, walks from the outermost class to the nested one, resolves
 * generic arguments by calling itself and wraps the result in arrays last. Parsing touches no
 * class records, so a well-formed name can still resolve to null.
 */
#include "Platform/ManagedRuntime/Corlib/Reflection/TypeNameParser.h"

#include "Platform/ManagedRuntime/Corlib/Reflection/RuntimeType.h"

namespace mr {

namespace {

bool IsTypeNameSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Characters that end a name part; NUL and control characters are never part of a name.
bool IsTypeNameDelimiter(char c)
{
    return c == ',' || c == '[' || c == ']' || c == '+' || c == '&' || c == '*' || c == '\\';
}

// A cursor over the text that only moves forward. A read method returns false as soon as something
// is malformed and its callers pass that straight up, so the output may be partly filled after a
// failure.
class TypeNameReader {
public:
    TypeNameReader(std::string_view text, std::string* error) : m_Text(text), m_Error(error) {}

    // A type name; withAssembly: an assembly part may follow (top level and "[[...]]" arguments).
    bool ReadType(ParsedTypeName& out, bool withAssembly, uint32_t depth)
    {
        // The top level is depth 0 and the limit itself is allowed, so with a limit of 8 the ninth
        // level of arguments inside arguments is refused.
        if (depth > kMaxTypeNameDepth)
            return Fail("generic arguments nested too deeply");
        SkipSpaces();
        std::string first;
        if (!ReadPart(first))
            return false;
        // Splits at the last dot: "System.Text.Rune" gives the namespace "System.Text" and the
        // name "Rune". A name without a dot keeps the empty namespace.
        size_t dot = first.rfind('.');
        if (dot != std::string::npos) {
            out.m_Namespace = first.substr(0, dot);
            first.erase(0, dot + 1);
            if (first.empty() || out.m_Namespace.empty() || out.m_Namespace.back() == '.' || out.m_Namespace.front() == '.')
                return Fail("empty namespace or name");
        }
        out.m_Names.push_back(std::move(first));
        while (Peek() == '+') {
            ++m_Position;
            if (!Count())
                return false;
            std::string nested;
            if (!ReadPart(nested))
                return false;
            if (nested.find('.') != std::string::npos)
                return Fail("a nested name has no namespace");
            out.m_Names.push_back(std::move(nested));
        }
        // Generic arguments: "[" followed by an argument, not "]" (which is an array rank).
        if (Peek() == '[' && PeekAt(1) != ']') {
            ++m_Position;
            do {
                SkipSpaces();
                if (!Count())
                    return false;
                // The reference stays valid while the argument is read, because the recursive call
                // adds to the argument's own list and not to this one.
                ParsedTypeName& argument = out.m_GenericArguments.emplace_back();
                // Inner brackets let an argument carry its own assembly. In "Gen`1[[Ns.A, Asm]]"
                // the comma starts A's assembly part; in "Gen`2[Ns.A,Ns.B]" assembly parts are
                // off, so the comma is left for the loop condition and separates two arguments.
                if (Peek() == '[') {
                    ++m_Position;
                    if (!ReadType(argument, true, depth + 1))
                        return false;
                    SkipSpaces();
                    if (!Expect(']'))
                        return false;
                } else if (!ReadType(argument, false, depth + 1)) {
                    return false;
                }
                SkipSpaces();
            } while (Peek() == ',' && ++m_Position);
            if (!Expect(']'))
                return false;
        }
        while (Peek() == '[' && PeekAt(1) == ']') {
            m_Position += 2;
            ++out.m_ArrayRanks;
            if (!Count())
                return false;
        }
        // The mark comes after the ranks: "Ns.A[]&" parses, while in "Ns.A&[]" the brackets are
        // left over and fail the parse.
        if (Peek() == '&') {
            ++m_Position;
            out.m_ByRef = true;
        }
        SkipSpaces();
        if (withAssembly && Peek() == ',') {
            ++m_Position;
            if (!ReadAssembly(out.m_Assembly))
                return false;
        }
        return true;
    }

    bool AtEnd()
    {
        SkipSpaces();
        return m_Position == m_Text.size();
    }
    bool Fail(const char* reason)
    {
        // The first reason wins, so the innermost failure is the one reported. The caller's string
        // has to be empty on entry to receive it.
        if (m_Error && m_Error->empty())
            *m_Error = reason;
        return false;
    }

private:
    char Peek() const { return m_Position < m_Text.size() ? m_Text[m_Position] : '\0'; }
    char PeekAt(size_t ahead) const { return m_Position + ahead < m_Text.size() ? m_Text[m_Position + ahead] : '\0'; }
    void SkipSpaces()
    {
        while (m_Position < m_Text.size() && IsTypeNameSpace(m_Text[m_Position]))
            ++m_Position;
    }
    bool Expect(char c)
    {
        if (Peek() != c)
            return Fail("unbalanced brackets");
        ++m_Position;
        return true;
    }
    // One counter serves the whole text, nested arguments included. "A+B[][]" uses three parts,
    // the nested name and two ranks; the outermost name is free. The pieces of an assembly part
    // count too.
    bool Count()
    {
        if (++m_Parts > kMaxTypeNameParts)
            return Fail("too many parts");
        return true;
    }
    // One name part: up to a delimiter, trailing blanks dropped; empty is malformed.
    bool ReadPart(std::string& part)
    {
        size_t start = m_Position;
        while (m_Position < m_Text.size() && !IsTypeNameDelimiter(m_Text[m_Position])) {
            if (static_cast<unsigned char>(m_Text[m_Position]) < 0x20 && !IsTypeNameSpace(m_Text[m_Position]))
                return Fail("a control character in the name");
            ++m_Position;
        }
        if (Peek() == '\\')
            return Fail("escaped characters are not supported");
        // Only the stored text loses its trailing blanks. m_Position stays at the delimiter, so
        // "Outer +Inner" still meets its plus sign.
        size_t end = m_Position;
        while (end > start && IsTypeNameSpace(m_Text[end - 1]))
            --end;
        if (end == start)
            return Fail("an empty name");
        part.assign(m_Text.substr(start, end - start));
        return true;
    }
    // "Name[, Key=Value]...": up to the end of the text or the "]" that closes a generic argument.
    bool ReadAssembly(std::string& assembly)
    {
        bool first = true;
        for (;;) {
            SkipSpaces();
            size_t start = m_Position;
            // An opening bracket also ends the piece, though nothing here accepts it: the caller
            // then fails on a missing "]" or on text left at the end.
            while (m_Position < m_Text.size() && m_Text[m_Position] != ',' && m_Text[m_Position] != ']' && m_Text[m_Position] != '[') {
                if (static_cast<unsigned char>(m_Text[m_Position]) < 0x20 && !IsTypeNameSpace(m_Text[m_Position]))
                    return Fail("a control character in the assembly name");
                ++m_Position;
            }
            size_t end = m_Position;
            while (end > start && IsTypeNameSpace(m_Text[end - 1]))
                --end;
            std::string_view piece = m_Text.substr(start, end - start);
            if (piece.empty())
                return Fail("an empty assembly part");
            if (first) {
                if (piece.find('=') != std::string_view::npos)
                    return Fail("the assembly has no name");
                assembly.assign(piece);
                first = false;
            } else {
                // "Version=1.0" passes; "Version", "=1.0" and "Version=" do not.
                size_t equals = piece.find('=');
                if (equals == std::string_view::npos || equals == 0 || equals + 1 == piece.size())
                    return Fail("an assembly property is not Key=Value");
            }
            if (!Count())
                return false;
            if (Peek() != ',')
                return true;
            ++m_Position;
        }
    }

    std::string_view m_Text;
    std::string* m_Error;
    size_t m_Position = 0;
    uint32_t m_Parts = 0;
};

// Needs at least one entry in m_Names. Each further name is looked up only among the nested
// classes of the class before it, and a missing level makes k null, which ends the walk.
ManagedClass* FindInImage(ManagedImage* image, const ParsedTypeName& name, bool ignoreCase)
{
    ManagedClass* k = nullptr;
    if (!ignoreCase) {
        k = image->FindClass(name.m_Namespace.c_str(), name.m_Names[0].c_str());
    } else {
        // When several classes differ only in case, the first in the image's order is taken.
        for (ManagedClass* candidate : image->m_Classes)
            if (SameReflectionName(candidate->m_Name, name.m_Names[0], true) && SameReflectionName(candidate->m_Namespace, name.m_Namespace, true)) {
                k = candidate;
                break;
            }
    }
    for (size_t i = 1; k && i < name.m_Names.size(); ++i) {
        ManagedClass* found = nullptr;
        for (ManagedClass* nested : k->m_Nested)
            if (SameReflectionName(nested->m_Name, name.m_Names[i], ignoreCase)) {
                found = nested;
                break;
            }
        k = found;
    }
    return k;
}

}  // namespace

// Folds only A to Z, so other letters must match byte for byte and no locale is involved.
// Comparing the lengths first keeps b[i] in range.
bool SameReflectionName(const std::string& a, const std::string& b, bool ignoreCase)
{
    if (a.size() != b.size())
        return false;
    if (!ignoreCase)
        return a == b;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool ParseTypeName(std::string_view text, ParsedTypeName& out, std::string* error)
{
    out = ParsedTypeName();
    TypeNameReader reader(text, error);
    if (text.size() > kMaxTypeNameLength)
        return reader.Fail("the name is too long");
    if (!reader.ReadType(out, true, 0))
        return false;
    // ReadType stops at the first character it cannot use, so leftovers such as the "*" of "Ns.A*"
    // are noticed only here.
    if (!reader.AtEnd())
        return reader.Fail("unexpected text after the name");
    return true;
}

ManagedClass* ResolveTypeName(const ParsedTypeName& name, bool ignoreCase)
{
    if (name.m_Names.empty())
        return nullptr;
    ClassRegistry& registry = ClassRegistry::Get();
    ManagedClass* k = nullptr;
    if (!name.m_Assembly.empty()) {
        ManagedImage* image = registry.FindImage(name.m_Assembly.c_str());
        if (!image && ignoreCase)
            for (ManagedImage* candidate : registry.Images())
                if (SameReflectionName(candidate->m_Assembly.m_Name, name.m_Assembly, true) || SameReflectionName(candidate->m_Name, name.m_Assembly, true))
                    image = candidate;
        if (image)
            k = FindInImage(image, name, ignoreCase);
    } else {
        // The core library goes first, so its class wins over one of the same name elsewhere; the
        // loop skips it to avoid searching it twice.
        ManagedImage* corlib = registry.CorlibImage();
        k = FindInImage(corlib, name, ignoreCase);
        if (!k)
            for (ManagedImage* image : registry.Images())
                if (image != corlib && (k = FindInImage(image, name, ignoreCase)))
                    break;
    }
    if (!k)
        return nullptr;
    if (!name.m_GenericArguments.empty()) {
        std::vector<ManagedClass*> arguments;
        for (const ParsedTypeName& argument : name.m_GenericArguments) {
            ManagedClass* a = ResolveTypeName(argument, ignoreCase);
            // A by-reference type cannot be a generic argument, so one such argument fails the
            // whole name.
            if (!a || argument.m_ByRef)
                return nullptr;
            arguments.push_back(a);
        }
        k = FindOrMakeGenericInstance(k, arguments);
        if (!k)
            return nullptr;
    }
    // Arrays come after the generic instance, so "Gen`1[[A]][]" is an array of instances. Two
    // ranks wrap twice, giving an array of arrays.
    for (uint32_t i = 0; i < name.m_ArrayRanks; ++i)
        k = ArrayClassOf(k);
    return k;
}

}  // namespace mr
