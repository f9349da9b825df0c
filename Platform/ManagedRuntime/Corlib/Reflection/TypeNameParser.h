// Type names as reflection writes and reads them, and their lookup among the compiled-in images:
//   "Ns.Name", "Ns.Outer+Inner", "Ns.Gen`1[[Ns.Arg, Asm]]" (or "[Ns.Arg]"), "Ns.Name[]",
//   each optionally followed by ", Assembly[, Version=..., Culture=..., PublicKeyToken=...]".
// The key=value parts of the assembly are checked for form and otherwise ignored. Names come
// from data and callers, so parsing is bounded: the text length, the nesting of generic
// arguments and the number of parts are limited. Any thread.
#pragma once

#include "Platform/ManagedRuntime/ClassRecord.h"

#include <string>
#include <string_view>
#include <vector>

namespace mr {

inline constexpr size_t kMaxTypeNameLength = 4096;
inline constexpr uint32_t kMaxTypeNameDepth = 8;   // generic arguments inside generic arguments
inline constexpr uint32_t kMaxTypeNameParts = 64;  // nesting levels, generic arguments, array ranks

struct ParsedTypeName {
    std::string m_Namespace;           // "" for none
    std::vector<std::string> m_Names;  // outermost first: {"Outer", "Inner"}
    std::vector<ParsedTypeName> m_GenericArguments;
    uint32_t m_ArrayRanks = 0;  // "[]" suffixes
    bool m_ByRef = false;       // a trailing "&"
    std::string m_Assembly;     // "" when the name has no assembly part
};

// Names compared as reflection does: exactly, or ignoring ASCII case.
bool SameReflectionName(const std::string& a, const std::string& b, bool ignoreCase);

// False for a malformed or oversized text, with the reason in *error.
bool ParseTypeName(std::string_view text, ParsedTypeName& out, std::string* error = nullptr);

// The class a parsed name names: with an assembly part, in that image only; without one, in the
// core library and then every other image in registration order. Null when absent (or when its
// generic arguments do not fit its definition). The by-reference mark is left to the caller.
ManagedClass* ResolveTypeName(const ParsedTypeName& name, bool ignoreCase);

}  // namespace mr
