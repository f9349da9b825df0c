// The compiled form of a managed regular expression: PCRE2's 16-bit code (JIT-compiled when the
// machine allows), its group names, and one bounded match step. A program never changes once
// compiled and may run on several threads at once; each thread keeps its own match data, match
// context and JIT stack. The static Regex methods share programs through a small cache.
#pragma once

#include "Platform/ManagedRuntime/ManagedString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_16;

namespace mr {

struct RegexProgram {
    static constexpr uint32_t kMatchLimit = 10000000;   // backtracking steps of one match attempt
    static constexpr uint32_t kDepthLimit = 1000000;    // nested backtracking frames (interpreter)
    static constexpr uint32_t kHeapLimitKiB = 65536;    // interpreter frame memory
    static constexpr size_t kJitStackStart = 32 * 1024;
    static constexpr size_t kJitStackMax = 1024 * 1024;

    pcre2_real_code_16* m_Code = nullptr;
    bool m_Jit = false;
    uint32_t m_GroupCount = 1;  // groups including group 0
    std::u16string m_Pattern;
    int32_t m_Options = 0;
    std::vector<std::u16string> m_GroupNames;  // by number: the name, or the number's text

    RegexProgram() = default;
    RegexProgram(const RegexProgram&) = delete;
    RegexProgram& operator=(const RegexProgram&) = delete;
    ~RegexProgram();

    // The number of a named (or numeric-text) group, or -1.
    int32_t GroupNumber(std::u16string_view name) const;
};

using RegexProgramPtr = std::shared_ptr<const RegexProgram>;

// Compiles a pattern under managed RegexOptions bits; throws the managed exceptions of the
// Regex constructor.
RegexProgramPtr CompileRegex(String pattern, int32_t options);
// The cached program of (pattern, options), compiling and caching it when absent; the cache
// keeps the most recently used ones.
RegexProgramPtr CachedRegex(String pattern, int32_t options);
bool RegexCacheHoldsProgram(std::u16string_view pattern, int32_t options);

// One match attempt from `start`: true with 2 × m_GroupCount offsets (-1 for groups that did not
// take part), false when nothing matches. Past the limits: RegexMatchTimeoutException naming the
// input and pattern (`input` is only for the exception).
bool RunRegex(const RegexProgram& program, String input, size_t start, int32_t* offsets);
// As RunRegex without offsets (IsMatch).
bool TestRegex(const RegexProgram& program, String input, size_t start);

// Where the search continues after a match [begin, end): at end, or one code point further for
// an empty match; past the text when nothing remains.
size_t NextRegexStart(std::u16string_view text, int32_t begin, int32_t end);

}  // namespace mr
