// System.Text.RegularExpressions: Regex over PCRE2's 16-bit library, matching the managed
// string's UTF-16 units directly (Unicode classes; unpaired surrogates never match but do not
// fail), with Match, Group, Capture and their collections, Replace, Split, Escape and the static
// forms over a cache of the most recently used patterns. Every match runs under a backtracking
// limit and throws RegexMatchTimeoutException past it. A Regex is immutable: any attached thread,
// several at once. Match objects are used by one thread at a time.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace mr {
struct RegexProgram;
}

namespace System::Text::RegularExpressions {

enum class RegexOptions : int32_t {
    None = 0,
    IgnoreCase = 1,
    Multiline = 2,
    ExplicitCapture = 4,
    Compiled = 8,
    Singleline = 16,
    IgnorePatternWhitespace = 32,
    RightToLeft = 64,
    ECMAScript = 256,
    CultureInvariant = 512,
};
constexpr RegexOptions operator|(RegexOptions a, RegexOptions b)
{
    return static_cast<RegexOptions>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}

// A match gave up at the engine's match, depth or memory limit (catastrophic backtracking).
class RegexMatchTimeoutException : public TimeoutException {
    MR_CLASS(RegexMatchTimeoutException, TimeoutException)
public:
    mr::String regexInput;
    mr::String regexPattern;
    using Exception::ctor;
    void ctor(mr::String input, mr::String pattern);  // the message names the pattern
    mr::String get_Input() { return regexInput; }
    mr::String get_Pattern() { return regexPattern; }
};

class Regex;
class Match;

// One captured substring of the input.
class Capture : public mr::Object {
    MR_CLASS(Capture, mr::Object)
public:
    mr::String text;  // the whole input
    int32_t index;
    int32_t length;
    int32_t get_Index() { return index; }
    int32_t get_Length() { return length; }
    mr::String get_Value();  // "" for a group that did not take part
    mr::String ToString() override { return get_Value(); }
};

// The captures of a group: its last capture only, or none when the group did not take part.
class CaptureCollection : public mr::Object {
    MR_CLASS(CaptureCollection, mr::Object)
public:
    mr::Ref<Capture> capture;
    int32_t get_Count() { return capture ? 1 : 0; }
    mr::Ref<Capture> get_Item(int32_t i);  // outside Count: ArgumentOutOfRangeException
};

class Group : public Capture {
    MR_CLASS(Group, Capture)
public:
    bool success;
    mr::String name;
    mr::Ref<CaptureCollection> captures;
    bool get_Success() { return success; }
    mr::String get_Name() { return name; }
    mr::Ref<CaptureCollection> get_Captures();
};

// The groups of a match by number (0 is the whole match) and by name; a number or name the
// pattern does not have gives a group that did not succeed.
class GroupCollection : public mr::Object {
    MR_CLASS(GroupCollection, mr::Object)
public:
    mr::Ref<Match> match;
    mr::Array<mr::Ref<Group>> groups;  // made on first use
    int32_t get_Count();
    mr::Ref<Group> get_Item(int32_t number);
    mr::Ref<Group> get_Item(mr::String groupName);
};

class Match : public Group {
    MR_CLASS(Match, Group)
public:
    mr::Ref<Regex> regex;
    mr::Array<int32_t> offsets;  // start and end per group, -1 for groups that did not take part
    int32_t searchStart;         // where the next match is searched
    mr::Ref<GroupCollection> groupCollection;
    mr::Ref<GroupCollection> get_Groups();
    // The next match after this one (an empty match advances one code point); a failed match
    // gives itself again.
    mr::Ref<Match> NextMatch();
};

// Every match of a pattern in an input, found when first asked.
class MatchCollection : public mr::Object, public mr::EnumerableCollection<MatchCollection, mr::Ref<Match>> {
    MR_CLASS(MatchCollection, mr::Object)
public:
    mr::Ref<Regex> regex;
    mr::String input;
    int32_t start;
    mr::Ref<Collections::Generic::List<mr::Ref<Match>>> found;  // null until searched
    int32_t get_Count();
    mr::Ref<Match> get_Item(int32_t i);  // outside Count: ArgumentOutOfRangeException

    int32_t EnumerationVersion() const { return 0; }
    static bool StepEnumeration(MatchCollection* owner, int32_t& cursor, mr::Ref<Match>& out);

private:
    void Search();
};

class MatchEvaluator : public mr::Delegate<mr::String(mr::Ref<Match>)> {
    MR_CLASS(MatchEvaluator, MulticastDelegate)
};

class Regex : public mr::Object {
    MR_CLASS(Regex, mr::Object)
public:
    static constexpr int32_t kCacheSize = 15;  // patterns the static methods keep compiled

    mr::String pattern;
    RegexOptions roptions;
    mr::IntPtr program;  // a std::shared_ptr<const mr::RegexProgram>, released by the finalizer

    // Compiles once. Null pattern: ArgumentNullException; a pattern the engine refuses:
    // ArgumentException with the offset and reason; RightToLeft or ECMAScript:
    // NotSupportedException; bits outside RegexOptions: ArgumentOutOfRangeException.
    void ctor(mr::String text);
    void ctor(mr::String text, RegexOptions options);
    void Finalize() override;

    RegexOptions get_Options() { return roptions; }
    mr::String ToString() override { return pattern; }
    static int32_t get_CacheSize() { return kCacheSize; }
    mr::Array<mr::String> GetGroupNames();
    mr::Array<int32_t> GetGroupNumbers();

    // Null input: ArgumentNullException; start outside 0..Length: ArgumentOutOfRangeException.
    bool IsMatch(mr::String input);
    bool IsMatch(mr::String input, int32_t start);
    mr::Ref<RegularExpressions::Match> Match(mr::String input);
    mr::Ref<RegularExpressions::Match> Match(mr::String input, int32_t start);
    mr::Ref<MatchCollection> Matches(mr::String input);
    mr::Ref<MatchCollection> Matches(mr::String input, int32_t start);
    // $n, ${name}, $0, $& and $$ in the replacement; a group that did not take part gives "";
    // a number or name the pattern lacks stays literal. count < 0: every match.
    mr::String Replace(mr::String input, mr::String replacement);
    mr::String Replace(mr::String input, mr::String replacement, int32_t count);
    mr::String Replace(mr::String input, mr::Ref<MatchEvaluator> evaluator);
    mr::String Replace(mr::String input, mr::Ref<MatchEvaluator> evaluator, int32_t count);
    // The texts between matches, with the captured groups of each match in between.
    mr::Array<mr::String> Split(mr::String input);

    static bool IsMatch(mr::String input, mr::String pattern);
    static bool IsMatch(mr::String input, mr::String pattern, RegexOptions options);
    static mr::Ref<RegularExpressions::Match> Match(mr::String input, mr::String pattern);
    static mr::Ref<RegularExpressions::Match> Match(mr::String input, mr::String pattern, RegexOptions options);
    static mr::Ref<MatchCollection> Matches(mr::String input, mr::String pattern);
    static mr::String Replace(mr::String input, mr::String pattern, mr::String replacement);
    static mr::String Replace(mr::String input, mr::String pattern, mr::String replacement, RegexOptions options);
    static mr::String Replace(mr::String input, mr::String pattern, mr::Ref<MatchEvaluator> evaluator);
    static mr::Array<mr::String> Split(mr::String input, mr::String pattern);
    static mr::Array<mr::String> Split(mr::String input, mr::String pattern, RegexOptions options);

    // Escape puts "\" before \ * + ? | { [ ( ) ^ $ . # and writes white space as \t \n \f \r or
    // "\ "; Unescape reverses escapes (ArgumentException for a bad one). Null: ArgumentNullException.
    static mr::String Escape(mr::String text);
    static mr::String Unescape(mr::String text);

    const mr::RegexProgram& Program() const;
};

}  // namespace System::Text::RegularExpressions

namespace mr {
// True when the static methods' cache holds the pattern with these options (tests).
bool RegexCacheHolds(String pattern, System::Text::RegularExpressions::RegexOptions options);
}  // namespace mr
