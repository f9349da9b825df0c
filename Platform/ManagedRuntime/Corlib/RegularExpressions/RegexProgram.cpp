/*
 * Compiles managed patterns into shared, immutable PCRE2 programs and runs them against UTF-16
 * input. CompileRegex checks the options, translates them to engine flags and builds the group
 * name table; CachedRegex puts a mutex-guarded, most-recently-used list in front of it. RunRegex
 * and TestRegex both go through RunMatch, which borrows the calling thread's match context, JIT
 * stack and result block and turns engine errors into managed exceptions. Offsets are copied out
 * before RunRegex returns, because the next match on that thread overwrites the block.
 * NextRegexStart gives the position from which a following search continues.
 */
#include "Platform/ManagedRuntime/Corlib/RegularExpressions/RegexProgram.h"

#include "Platform/ManagedRuntime/Corlib/Collections/CollectionSupport.h"
#include "Platform/ManagedRuntime/Corlib/RegularExpressions/Regex.h"
#include "Platform/ManagedRuntime/ManagedException.h"

// Must come before pcre2.h: it makes the unsuffixed pcre2_ names mean the 16-bit functions and
// types.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <list>
#include <mutex>

namespace mr {

namespace {

using System::Text::RegularExpressions::RegexOptions;

// Bit 128 is absent, so an options value of 128 is out of range, while 64 and 256 pass this mask
// and are then refused as not supported.
constexpr int32_t kKnownOptions = 1 | 2 | 4 | 8 | 16 | 32 | 64 | 256 | 512;

// Serves both compile and match codes. A negative length means the engine had no text for the code
// or the buffer was too small, and the bare number is given instead.
std::string RegexErrorText(int code)
{
    PCRE2_UCHAR16 buffer[256];
    int n = pcre2_get_error_message(code, buffer, sizeof(buffer) / sizeof(buffer[0]));
    if (n < 0)
        return "error " + std::to_string(code);
    return Utf16ToUtf8(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(n));
}

// Per-thread matching state: programs are shared, these are not.
struct RegexThreadState {
    pcre2_match_context* m_Context = nullptr;
    pcre2_jit_stack* m_JitStack = nullptr;
    pcre2_match_data* m_Data = nullptr;
    uint32_t m_DataPairs = 0;

    // A failed context allocation leaves m_Context null for ThreadState to report. A missing JIT
    // stack is tolerated: JIT code then runs on the engine's small default stack.
    RegexThreadState()
    {
        m_Context = pcre2_match_context_create(nullptr);
        if (!m_Context)
            return;
        pcre2_set_match_limit(m_Context, RegexProgram::kMatchLimit);
        pcre2_set_depth_limit(m_Context, RegexProgram::kDepthLimit);
        pcre2_set_heap_limit(m_Context, RegexProgram::kHeapLimitKiB);
        m_JitStack = pcre2_jit_stack_create(RegexProgram::kJitStackStart, RegexProgram::kJitStackMax, nullptr);
        if (m_JitStack)
            pcre2_jit_stack_assign(m_Context, nullptr, m_JitStack);
    }
    // The engine's free functions accept null, so a partly built state is released the same way.
    ~RegexThreadState()
    {
        pcre2_match_data_free(m_Data);
        pcre2_jit_stack_free(m_JitStack);
        pcre2_match_context_free(m_Context);
    }
    // Returns a block with room for at least the given number of offset pairs, growing but never
    // shrinking. With 16 pairs held, a request for 3 reuses the block and a request for 20
    // replaces it, dropping the earlier results.
    pcre2_match_data* Data(uint32_t pairs)
    {
        if (!m_Data || m_DataPairs < pairs) {
            pcre2_match_data_free(m_Data);
            m_DataPairs = std::max<uint32_t>(pairs, 16);
            m_Data = pcre2_match_data_create(m_DataPairs, nullptr);
            if (!m_Data) {
                m_DataPairs = 0;
                ThrowOutOfMemory();
            }
        }
        return m_Data;
    }
};

// The state is built on a thread's first match and freed when the thread ends. No lock is needed,
// since a JIT stack and a result block must not serve two matches at once.
RegexThreadState& ThreadState()
{
    static thread_local RegexThreadState state;
    if (!state.m_Context)
        ThrowOutOfMemory();
    return state;
}

[[noreturn]] void ThrowRegexLimit(const RegexProgram& program, String input)
{
    Throw<System::Text::RegularExpressions::RegexMatchTimeoutException>(
        input, String::FromUtf16(program.m_Pattern.data(), program.m_Pattern.size()));
}

// The match itself: JIT code first; a JIT stack that runs out falls back to the interpreter,
// whose frames live on the heap under the depth and heap limits.
int RunMatch(const RegexProgram& program, String input, size_t start, pcre2_match_data* data)
{
    RegexThreadState& state = ThreadState();
    std::u16string_view text = input.View();
    PCRE2_SPTR16 subject = reinterpret_cast<PCRE2_SPTR16>(text.data());
    int rc;
    if (program.m_Jit) {
        rc = pcre2_jit_match(program.m_Code, subject, text.size(), start, 0, data, state.m_Context);
        // PCRE2_NO_JIT matters in the retry: without it pcre2_match would pick the JIT code again
        // and run into the same stack limit.
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
            rc = pcre2_match(program.m_Code, subject, text.size(), start, PCRE2_NO_JIT, data, state.m_Context);
    } else {
        rc = pcre2_match(program.m_Code, subject, text.size(), start, 0, data, state.m_Context);
    }
    // Callers see only these two outcomes, a non-negative count or PCRE2_ERROR_NOMATCH; every
    // other code leaves by exception.
    if (rc >= 0 || rc == PCRE2_ERROR_NOMATCH)
        return rc;
    if (rc == PCRE2_ERROR_NOMEMORY)
        ThrowOutOfMemory();
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_JIT_STACKLIMIT)
        ThrowRegexLimit(program, input);
    std::string message = "The pattern '" + Utf16ToUtf8(program.m_Pattern.data(), program.m_Pattern.size()) +
                          "' could not be matched: " + RegexErrorText(rc) + ".";
    Throw<System::ArgumentException>(String::FromUtf8(message.c_str()));
}

// The key is the pattern text plus the raw option bits, so the same pattern with None and with
// Compiled takes two entries although both compile with the same flags.
struct RegexCacheEntry {
    std::u16string m_Pattern;
    int32_t m_Options;
    RegexProgramPtr m_Program;
};

struct RegexCache {
    std::mutex m_Mutex;
    std::list<RegexCacheEntry> m_Entries;  // most recently used first
};

RegexCache& Cache()
{
    static RegexCache* const cache = new RegexCache();  // lives until exit: threads may still match
    return *cache;
}

}  // namespace

// Runs when the last shared_ptr goes, so evicting a program from the cache cannot free code that a
// match still holds.
RegexProgram::~RegexProgram()
{
    pcre2_code_free(m_Code);
}

// Linear search in which the lowest number wins. Unnamed groups are found by their decimal text,
// because CompileRegex stores that as their name.
int32_t RegexProgram::GroupNumber(std::u16string_view name) const
{
    for (size_t i = 0; i < m_GroupNames.size(); ++i)
        if (m_GroupNames[i] == name)
            return static_cast<int32_t>(i);
    return -1;
}

// Compiled and CultureInvariant are accepted but add no engine flag.
RegexProgramPtr CompileRegex(String pattern, int32_t options)
{
    if (!pattern)
        ThrowArgumentNull("pattern");
    if ((options & ~kKnownOptions) != 0)
        ThrowArgumentOutOfRange("options", "Specified argument was out of the range of valid values.");
    if (options & static_cast<int32_t>(RegexOptions::RightToLeft))
        Throw<System::NotSupportedException>(String::FromUtf8("RegexOptions.RightToLeft is not supported."));
    if (options & static_cast<int32_t>(RegexOptions::ECMAScript))
        Throw<System::NotSupportedException>(String::FromUtf8("RegexOptions.ECMAScript is not supported."));
    // The managed dialect: \uXXXX and \xXX escapes, Unicode classes, LF as the only line end.
    uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX;
    if (options & static_cast<int32_t>(RegexOptions::IgnoreCase))
        flags |= PCRE2_CASELESS;
    if (options & static_cast<int32_t>(RegexOptions::Multiline))
        flags |= PCRE2_MULTILINE;
    // Singleline lets the dot match LF, while Multiline changes where ^ and $ match; they are
    // independent and may be combined.
    if (options & static_cast<int32_t>(RegexOptions::Singleline))
        flags |= PCRE2_DOTALL;
    if (options & static_cast<int32_t>(RegexOptions::IgnorePatternWhitespace))
        flags |= PCRE2_EXTENDED;
    if (options & static_cast<int32_t>(RegexOptions::ExplicitCapture))
        flags |= PCRE2_NO_AUTO_CAPTURE;
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (!context)
        ThrowOutOfMemory();
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    std::u16string_view text = pattern.View();
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(text.data()), text.size(), flags, &error, &errorOffset, context);
    // Needed only during compilation, and freed before the error branch because that branch leaves
    // by exception.
    pcre2_compile_context_free(context);
    if (!code) {
        if (error == PCRE2_ERROR_HEAPLIMIT || error == PCRE2_ERROR_NOMEMORY)
            ThrowOutOfMemory();
        std::string message = "Invalid pattern '" + pattern.ToUtf8() + "' at offset " + std::to_string(errorOffset) + ". " +
                              RegexErrorText(error) + ".";
        Throw<System::ArgumentException>(String::FromUtf8(message.c_str()), String::FromUtf8("pattern"));
    }
    auto program = std::make_shared<RegexProgram>();
    program->m_Code = code;
    program->m_Pattern = std::u16string(text);
    program->m_Options = options;
    // A JIT failure is not an error; RunMatch then uses the interpreter for this program.
    program->m_Jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
    uint32_t captures = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
    // One more than the captures, for group 0, the whole match. For (?<y>\d+)-(\d+) the engine
    // reports 2 captures, the count is 3, and the names start as "0", "1", "2" and end as "0",
    // "y", "2".
    program->m_GroupCount = captures + 1;
    program->m_GroupNames.resize(program->m_GroupCount);
    for (uint32_t i = 0; i < program->m_GroupCount; ++i) {
        std::string number = std::to_string(i);
        program->m_GroupNames[i] = std::u16string(number.begin(), number.end());
    }
    uint32_t nameCount = 0, entrySize = 0;
    PCRE2_SPTR16 table = nullptr;
    pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &nameCount);
    pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &table);
    // Each entry: the group number in one unit, then the zero-terminated name.
    for (uint32_t i = 0; i < nameCount && table; ++i) {
        // entrySize counts 16-bit units, not bytes, which is why it is applied to a char16_t
        // pointer.
        const char16_t* entry = reinterpret_cast<const char16_t*>(table) + static_cast<size_t>(i) * entrySize;
        uint32_t number = entry[0];
        if (number < program->m_GroupCount)
            program->m_GroupNames[number] = std::u16string(entry + 1);
    }
    return program;
}

// A hit moves its entry to the front without copying it. A pattern that fails to compile throws
// before the insertion and is never cached. Two threads missing on the same key may each insert an
// entry; both programs work, and lookups take the one nearer the front.
RegexProgramPtr CachedRegex(String pattern, int32_t options)
{
    if (!pattern)
        ThrowArgumentNull("pattern");
    std::u16string_view text = pattern.View();
    RegexCache& cache = Cache();
    {
        std::lock_guard lock(cache.m_Mutex);
        for (auto it = cache.m_Entries.begin(); it != cache.m_Entries.end(); ++it) {
            if (it->m_Options == options && it->m_Pattern == text) {
                if (it != cache.m_Entries.begin())
                    cache.m_Entries.splice(cache.m_Entries.begin(), cache.m_Entries, it);
                return cache.m_Entries.front().m_Program;
            }
        }
    }
    RegexProgramPtr program = CompileRegex(pattern, options);  // outside the lock: it may throw
    std::lock_guard lock(cache.m_Mutex);
    cache.m_Entries.push_front({std::u16string(text), options, program});
    while (cache.m_Entries.size() > static_cast<size_t>(System::Text::RegularExpressions::Regex::kCacheSize))
        cache.m_Entries.pop_back();
    return program;
}

// Leaves the order of the entries alone, so asking does not protect a pattern from eviction.
bool RegexCacheHoldsProgram(std::u16string_view pattern, int32_t options)
{
    RegexCache& cache = Cache();
    std::lock_guard lock(cache.m_Mutex);
    for (const RegexCacheEntry& e : cache.m_Entries)
        if (e.m_Options == options && e.m_Pattern == pattern)
            return true;
    return false;
}

// The caller provides room for 2 * m_GroupCount values, which stay untouched when there is no
// match.
bool RunRegex(const RegexProgram& program, String input, size_t start, int32_t* offsets)
{
    pcre2_match_data* data = ThreadState().Data(program.m_GroupCount);
    int rc = RunMatch(program, input, start, data);
    if (rc == PCRE2_ERROR_NOMATCH)
        return false;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    // rc is one more than the highest group that took part. For (a)|(b) on "a" it is 2 of 3
    // groups, giving 0, 1, 0, 1, -1, -1; on "b" it is 3, and the skipped group 1 is unset, giving
    // 0, 1, -1, -1, 0, 1.
    for (uint32_t i = 0; i < 2 * program.m_GroupCount; ++i)
        offsets[i] = ovector[i] == PCRE2_UNSET || i >= 2 * static_cast<uint32_t>(rc) ? -1 : static_cast<int32_t>(ovector[i]);
    // \K can put a match's start after its end; keep the pair ordered.
    if (offsets[0] > offsets[1])
        offsets[0] = offsets[1];
    return true;
}

// Needs no offsets, so it does not size the block for the pattern's groups: a result of 0, meaning
// too few pairs, still counts as a match.
bool TestRegex(const RegexProgram& program, String input, size_t start)
{
    return RunMatch(program, input, start, ThreadState().Data(1)) != PCRE2_ERROR_NOMATCH;
}

// Relies on begin <= end, which RunRegex ensures: an unordered pair would look non-empty and could
// return the same start again. An empty match must advance or it would be found forever. At unit 1
// of "a" followed by a surrogate pair the result is 3, not the middle of the pair. At the end of
// the text it is Length + 1, which is no valid start, so callers must compare it with the length
// first.
size_t NextRegexStart(std::u16string_view text, int32_t begin, int32_t end)
{
    size_t next = static_cast<size_t>(end);
    if (end != begin)
        return next;
    if (next < text.size() && next + 1 < text.size() && (text[next] & 0xFC00) == 0xD800 && (text[next + 1] & 0xFC00) == 0xDC00)
        return next + 2;
    return next + 1;
}

}  // namespace mr
