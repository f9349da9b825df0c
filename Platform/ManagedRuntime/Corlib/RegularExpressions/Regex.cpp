/*
 * Implements the managed Regex classes on top of a separate matching engine. The engine reports a
 * match as an array of offsets, a start and an end for each group, and the code here turns those
 * into Match, Group and Capture objects, replaced texts or split parts. Instance methods use the
 * program their Regex owns, while static ones take theirs from a cache and build a Regex around it
 * only when a Match must refer to one. Groups, captures and match collections are filled on first
 * use and then kept. The descriptions at the end register the types for reflection.
 */
#include "Platform/ManagedRuntime/Corlib/RegularExpressions/Regex.h"

#include "Platform/ManagedRuntime/Corlib/CharInfo.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/EnumHelpers.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/ExceptionDescription.h"
#include "Platform/ManagedRuntime/Corlib/RegularExpressions/RegexProgram.h"

namespace System::Text::RegularExpressions {

namespace {

using mr::String;

String RegexText(std::u16string_view units)
{
    return String::FromUtf16(units.data(), units.size());
}

// A start equal to the length is allowed, since an empty match can still be found at the very end.
// The null check must come first because the range check reads the length.
void CheckRegexInput(String input, int32_t start)
{
    if (!input)
        mr::ThrowArgumentNull("input");
    if (start < 0 || start > input.get_Length())
        mr::ThrowArgumentOutOfRange("startat", "Start index cannot be less than 0 or greater than input length.");
}

// Copies the engine's offsets into the Match, so the caller's buffer may be reused for the next
// search. Group g lies at offsets[2g] up to offsets[2g + 1], with -1 for a group that took no
// part.
mr::Ref<Match> MakeMatch(mr::Ref<Regex> regex, String input, const int32_t* offsets, bool success, size_t next)
{
    const mr::RegexProgram& program = regex->Program();
    mr::Ref<Match> m = mr::New<Match>();
    m->regex = regex;
    m->text = input;
    m->success = success;
    m->name = u"0"_ms;
    // A failed match gets the full array too, filled with -1, so its group count is the same as
    // that of a successful one.
    m->offsets = mr::Array<int32_t>::New(2 * static_cast<int64_t>(program.m_GroupCount));
    int32_t* o = m->offsets.Data();
    for (uint32_t i = 0; i < 2 * program.m_GroupCount; ++i)
        o[i] = success ? offsets[i] : -1;
    m->index = success ? o[0] : 0;
    m->length = success ? o[1] - o[0] : 0;
    // The field is 32 bits wide, so a larger position is capped instead of wrapping to a negative
    // number.
    m->searchStart = static_cast<int32_t>(std::min<size_t>(next, static_cast<size_t>(INT32_MAX)));
    return m;
}

mr::Ref<Match> MatchFrom(mr::Ref<Regex> regex, String input, size_t start)
{
    const mr::RegexProgram& program = regex->Program();
    // The buffer needs a pair for every group, group 0 included: three groups take six entries.
    std::vector<int32_t> offsets(2 * program.m_GroupCount);
    // A start past the end is a failed match without running the engine. The failed Match stores
    // size + 1 as its next position, which is past the end as well.
    if (start > input.View().size() || !mr::RunRegex(program, input, start, offsets.data()))
        return MakeMatch(regex, input, offsets.data(), false, input.View().size() + 1);
    return MakeMatch(regex, input, offsets.data(), true, mr::NextRegexStart(input.View(), offsets[0], offsets[1]));
}

// A Regex object over a program the static methods' cache already holds.
mr::Ref<Regex> RegexOver(String pattern, RegexOptions options, mr::RegexProgramPtr program)
{
    // Sets the object up by hand instead of through Regex::ctor, which would compile the pattern
    // again. The heap-allocated handle in m_Value belongs to this object and is deleted by
    // Finalize, just as for a constructed Regex.
    Regex* r = mr::AllocateInstance<Regex>();
    r->mr::Object::ctor();
    r->pattern = pattern;
    r->roptions = options;
    r->program.m_Value = reinterpret_cast<intptr_t>(new mr::RegexProgramPtr(std::move(program)));
    return mr::Ref<Regex>(r);
}

// One piece of a parsed replacement text: literal units, or a group's capture.
struct ReplacementPiece {
    std::u16string m_Text;
    // -1 marks a literal piece; 0 is the whole match.
    int32_t m_Group = -1;
};

bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Splits the replacement once, so that each match only has to join pieces. With one group in the
// pattern, "a$1b" becomes the literal "a", group 1 and the literal "b". A dollar sign that starts
// nothing known stays in the text as it is.
std::vector<ReplacementPiece> ParseReplacement(const mr::RegexProgram& program, std::u16string_view r)
{
    std::vector<ReplacementPiece> pieces;
    std::u16string literal;
    // Closes the literal collected so far before adding the group, which keeps the pieces in text
    // order. The clear is needed because a moved-from string has no guaranteed content.
    auto group = [&](int32_t number) {
        if (!literal.empty())
            pieces.push_back({std::move(literal), -1});
        literal.clear();
        pieces.push_back({{}, number});
    };
    for (size_t i = 0; i < r.size(); ++i) {
        char16_t c = r[i];
        if (c != u'$' || i + 1 >= r.size()) {
            literal += c;
            continue;
        }
        char16_t d = r[i + 1];
        if (d == u'$') {
            literal += u'$';
            ++i;
        } else if (d == u'&') {
            group(0);
            ++i;
        } else if (IsAsciiDigit(d)) {
            size_t end = i + 1;
            int64_t number = 0;
            // The bound stops a long run of digits before the number can overflow.
            while (end < r.size() && IsAsciiDigit(r[end]) && number < 100000)
                number = number * 10 + (r[end++] - u'0');
            // All the digits are read as one number, with no retreat to a shorter one: with three
            // groups "$12" is not group 1 followed by "2" but the literal text "$12". Only the
            // dollar sign is added below; the digits follow as ordinary characters.
            if (number < program.m_GroupCount) {
                group(static_cast<int32_t>(number));
                // Leaves i on the last digit, as the loop's own increment moves past it.
                i = end - 1;
            } else {
                literal += c;
            }
        } else if (d == u'{') {
            size_t close = r.find(u'}', i + 2);
            // A missing closing brace and an unknown name both end up as a negative number, and
            // the text is then kept literally.
            int32_t number = close == std::u16string_view::npos ? -1 : program.GroupNumber(r.substr(i + 2, close - i - 2));
            if (number >= 0) {
                group(number);
                i = close;
            } else {
                literal += c;
            }
        } else {
            literal += c;
        }
    }
    if (!literal.empty())
        pieces.push_back({std::move(literal), -1});
    return pieces;
}

// The replacement loop shared by the text and evaluator forms: `append` writes one match's
// replacement given its offsets.
template <class Append>
String ReplaceMatches(const mr::RegexProgram& program, String input, int32_t count, const Append& append)
{
    // A count of -1 replaces every match, and 0 replaces none.
    if (!input)
        mr::ThrowArgumentNull("input");
    if (count < -1)
        mr::ThrowArgumentOutOfRange("count", "Count cannot be less than -1.");
    std::u16string_view text = input.View();
    std::vector<int32_t> offsets(2 * program.m_GroupCount);
    std::u16string out;
    // `copied` is the end of the last match and `start` is where the next search begins. They are
    // separate so that, when NextRegexStart moves beyond the match, the units in between still
    // reach the output.
    size_t copied = 0, start = 0;
    int32_t done = 0;
    while ((count < 0 || done < count) && start <= text.size() && mr::RunRegex(program, input, start, offsets.data())) {
        // For "aXbX" with X replaced by "-", the first match is 1 to 2 and writes "a-", the second
        // is 3 to 4 and writes "b-", and the tail after 4 is empty: "a-b-".
        out.append(text.substr(copied, static_cast<size_t>(offsets[0]) - copied));
        append(out, offsets.data());
        copied = static_cast<size_t>(offsets[1]);
        start = mr::NextRegexStart(text, offsets[0], offsets[1]);
        ++done;
    }
    // Without a match the caller gets the same string object back, not a copy.
    if (done == 0)
        return input;
    out.append(text.substr(copied));
    return RegexText(out);
}

String ReplaceWithText(const mr::RegexProgram& program, String input, String replacement, int32_t count)
{
    if (!replacement)
        mr::ThrowArgumentNull("replacement");
    std::vector<ReplacementPiece> pieces = ParseReplacement(program, replacement.View());
    std::u16string_view text = input.View();
    return ReplaceMatches(program, input, count, [&](std::u16string& out, const int32_t* o) {
        for (const ReplacementPiece& p : pieces) {
            if (p.m_Group < 0)
                out += p.m_Text;
            else if (o[2 * p.m_Group] >= 0)
                out.append(text.substr(static_cast<size_t>(o[2 * p.m_Group]), static_cast<size_t>(o[2 * p.m_Group + 1] - o[2 * p.m_Group])));
        }
    });
}

// Takes the Regex and not just its program, because each Match handed to the evaluator refers to
// it for its group names and for NextMatch.
String ReplaceWithEvaluator(mr::Ref<Regex> regex, String input, mr::Ref<MatchEvaluator> evaluator, int32_t count)
{
    if (!evaluator)
        mr::ThrowArgumentNull("evaluator");
    const mr::RegexProgram& program = regex->Program();
    return ReplaceMatches(program, input, count, [&](std::u16string& out, const int32_t* o) {
        // The Match carries its own next position, so the evaluator can call NextMatch without
        // disturbing the loop here.
        size_t next = mr::NextRegexStart(input.View(), o[0], o[1]);
        String piece = evaluator->Invoke(MakeMatch(regex, input, o, true, next));
        out.append(piece.View());
    });
}

// Puts the text between matches into the result, with the captured groups of each match in
// between: "a1b" split by "(\d)" gives "a", "1", "b". Groups that took no part are skipped, so the
// number of parts per match can vary.
mr::Array<String> SplitMatches(const mr::RegexProgram& program, String input)
{
    if (!input)
        mr::ThrowArgumentNull("input");
    std::u16string_view text = input.View();
    std::vector<int32_t> offsets(2 * program.m_GroupCount);
    std::vector<String> parts;
    size_t copied = 0, start = 0;
    while (start <= text.size() && mr::RunRegex(program, input, start, offsets.data())) {
        parts.push_back(RegexText(text.substr(copied, static_cast<size_t>(offsets[0]) - copied)));
        for (uint32_t g = 1; g < program.m_GroupCount; ++g)
            if (offsets[2 * g] >= 0)
                parts.push_back(RegexText(text.substr(static_cast<size_t>(offsets[2 * g]), static_cast<size_t>(offsets[2 * g + 1] - offsets[2 * g]))));
        copied = static_cast<size_t>(offsets[1]);
        start = mr::NextRegexStart(text, offsets[0], offsets[1]);
    }
    // A match always adds a part, so an empty list means there was none, and the result is the
    // input as a single element. Otherwise the tail is added even when empty: "a," split by ","
    // gives "a" and "".
    if (parts.empty())
        parts.push_back(input);
    else
        parts.push_back(RegexText(text.substr(copied)));
    mr::Array<String> result = mr::Array<String>::New(static_cast<int64_t>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i)
        result[static_cast<int64_t>(i)] = parts[i];
    return result;
}


// Being noreturn, it lets the callers in Unescape go on without a return after each check.
[[noreturn]] void ThrowBadEscape(String text, const char* reason)
{
    std::string message = "Invalid escape in '" + text.ToUtf8() + "': " + reason;
    mr::Throw<ArgumentException>(String::FromUtf8(message.c_str()));
}

}  // namespace

// The message names the pattern but not the input, which is available only through the stored
// field.
void RegexMatchTimeoutException::ctor(String input, String pattern)
{
    std::string message = "The regular expression engine gave up matching the pattern '" + pattern.ToUtf8() +
                          "': the match ran past its backtracking limit.";
    Base::ctor(String::FromUtf8(message.c_str()));
    regexInput = input;
    regexPattern = pattern;
}

// The text is cut out on each call and not kept. A failed group has length 0 and so gives the
// empty string.
String Capture::get_Value()
{
    if (length == 0 || !text)
        return String::Empty();
    return text.Substring(index, length);
}

// The collection holds at most one capture, so an index that passes the check can only mean that
// one.
mr::Ref<Capture> CaptureCollection::get_Item(int32_t i)
{
    if (i < 0 || i >= get_Count())
        mr::ThrowArgumentOutOfRange("i", "Specified argument was out of the range of valid values.");
    return capture;
}

// The offsets keep one pair per group, so a successful group has exactly one capture and a failed
// one an empty collection. The result is kept, and later calls return the same object.
mr::Ref<CaptureCollection> Group::get_Captures()
{
    if (!captures) {
        mr::Ref<CaptureCollection> c = mr::New<CaptureCollection>();
        if (success) {
            mr::Ref<Capture> one = mr::New<Capture>();
            one->text = text;
            one->index = index;
            one->length = length;
            c->capture = one;
        }
        captures = c;
    }
    return captures;
}

// Two offsets per group, so six entries mean three groups, the whole match being one of them.
int32_t GroupCollection::get_Count()
{
    return match->offsets.get_Length() / 2;
}

// Groups are made on first request and kept in their slot. A number outside the pattern's groups
// does not throw: with three groups, both 5 and -1 lead to slot 3, which holds a single failed
// group with an empty name.
mr::Ref<Group> GroupCollection::get_Item(int32_t number)
{
    // Group 0 is the match itself, since a Match is also a Group; its slot in the array stays
    // unused.
    if (number == 0)
        return mr::Ref<Group>(match.get());
    int32_t count = get_Count();
    if (!groups)
        groups = mr::Array<mr::Ref<Group>>::New(count + 1);  // the last slot: the failed group
    int32_t slot = number > 0 && number < count ? number : count;
    mr::Ref<Group> g = groups[slot];
    if (g)
        return g;
    g = mr::New<Group>();
    g->text = match->text;
    if (slot < count) {
        const int32_t* o = match->offsets.Data();
        // The start offset alone tells whether the group took part. A group that did not still
        // gets its name from the program.
        g->success = o[2 * slot] >= 0;
        g->index = g->success ? o[2 * slot] : 0;
        g->length = g->success ? o[2 * slot + 1] - o[2 * slot] : 0;
        const std::u16string& name = match->regex->Program().m_GroupNames[static_cast<size_t>(slot)];
        g->name = RegexText(name);
    } else {
        g->name = String::Empty();
    }
    groups[slot] = g;
    return g;
}

mr::Ref<Group> GroupCollection::get_Item(String groupName)
{
    if (!groupName)
        mr::ThrowArgumentNull("groupname");
    int32_t number = match->regex->Program().GroupNumber(groupName.View());
    // An unknown name is turned into the group count, which is the number of the failed group's
    // slot.
    return get_Item(number < 0 ? get_Count() : number);
}

mr::Ref<GroupCollection> Match::get_Groups()
{
    if (!groupCollection) {
        mr::Ref<GroupCollection> c = mr::New<GroupCollection>();
        c->match = mr::Ref<Match>(this);
        groupCollection = c;
    }
    return groupCollection;
}

// A failed match returns itself, so a loop that tests for success can stop on it. Each call on a
// successful match searches again from searchStart; the result is not kept.
mr::Ref<Match> Match::NextMatch()
{
    if (!success)
        return mr::Ref<Match>(this);
    return MatchFrom(regex, text, static_cast<size_t>(searchStart));
}

// Finds all matches at the first access and then keeps the list. `found` is set only once the
// search is complete, so if the engine throws, the next access starts over from the beginning.
void MatchCollection::Search()
{
    if (found)
        return;
    auto list = mr::New<Collections::Generic::List<mr::Ref<Match>>>();
    mr::Ref<Match> m = MatchFrom(regex, input, static_cast<size_t>(start));
    while (m->success) {
        list->Add(m);
        m = MatchFrom(regex, input, static_cast<size_t>(m->searchStart));
    }
    found = list;
}

int32_t MatchCollection::get_Count()
{
    Search();
    return found->get_Count();
}

mr::Ref<Match> MatchCollection::get_Item(int32_t i)
{
    Search();
    if (i < 0 || i >= found->get_Count())
        mr::ThrowArgumentOutOfRange("i", "Specified argument was out of the range of valid values.");
    return found->get_Item(i);
}

// The cursor is the index of the next match to hand out, and it stays where it is once the end is
// reached. Search returns at once on every step after the first.
bool MatchCollection::StepEnumeration(MatchCollection* owner, int32_t& cursor, mr::Ref<Match>& out)
{
    owner->Search();
    if (cursor >= owner->found->get_Count())
        return false;
    out = owner->found->get_Item(cursor++);
    return true;
}

void Regex::ctor(String text)
{
    ctor(text, RegexOptions::None);
}

void Regex::ctor(String text, RegexOptions options)
{
    // Compiling comes before any field is set, so a pattern that makes it throw leaves no
    // half-filled object and no handle to release.
    mr::RegexProgramPtr compiled = mr::CompileRegex(text, static_cast<int32_t>(options));
    Base::ctor();
    pattern = text;
    roptions = options;
    program.m_Value = reinterpret_cast<intptr_t>(new mr::RegexProgramPtr(std::move(compiled)));
}

// Deletes this object's handle to the program. Clearing the value makes a second run harmless, as
// deleting null does nothing, and lets Program tell that the handle is gone.
void Regex::Finalize()
{
    delete reinterpret_cast<mr::RegexProgramPtr*>(program.m_Value);
    program.m_Value = 0;
}

// m_Value points to a handle which in turn points to the program, hence the double dereference.
// The reference is good only as long as this Regex keeps its handle.
const mr::RegexProgram& Regex::Program() const
{
    auto* shared = reinterpret_cast<const mr::RegexProgramPtr*>(program.m_Value);
    if (!shared)
        mr::Throw<ObjectDisposedException>(u"Regex"_ms);
    return **shared;
}

mr::Array<String> Regex::GetGroupNames()
{
    const mr::RegexProgram& p = Program();
    mr::Array<String> names = mr::Array<String>::New(p.m_GroupCount);
    for (uint32_t i = 0; i < p.m_GroupCount; ++i)
        names[i] = RegexText(p.m_GroupNames[i]);
    return names;
}

// Groups are numbered without gaps, so entry i is simply i and matches entry i of GetGroupNames.
mr::Array<int32_t> Regex::GetGroupNumbers()
{
    const mr::RegexProgram& p = Program();
    mr::Array<int32_t> numbers = mr::Array<int32_t>::New(p.m_GroupCount);
    for (uint32_t i = 0; i < p.m_GroupCount; ++i)
        numbers[i] = static_cast<int32_t>(i);
    return numbers;
}

bool Regex::IsMatch(String input)
{
    if (!input) [[unlikely]]
        mr::ThrowArgumentNull("input");
    // Only a yes or no is needed here, so no offset buffer and no Match object are made.
    return mr::TestRegex(Program(), input, 0);
}

bool Regex::IsMatch(String input, int32_t start)
{
    CheckRegexInput(input, start);
    return mr::TestRegex(Program(), input, static_cast<size_t>(start));
}

mr::Ref<Match> Regex::Match(String input)
{
    return Match(input, 0);
}

mr::Ref<Match> Regex::Match(String input, int32_t start)
{
    CheckRegexInput(input, start);
    // The whole input is passed along with the start, so the offsets count from the beginning of
    // the input and not from the start.
    return MatchFrom(mr::Ref<Regex>(this), input, static_cast<size_t>(start));
}

mr::Ref<MatchCollection> Regex::Matches(String input)
{
    return Matches(input, 0);
}

// Checks the arguments now but does not search yet; that happens when the collection is first
// counted, indexed or enumerated.
mr::Ref<MatchCollection> Regex::Matches(String input, int32_t start)
{
    CheckRegexInput(input, start);
    mr::Ref<MatchCollection> c = mr::New<MatchCollection>();
    c->regex = mr::Ref<Regex>(this);
    c->input = input;
    c->start = start;
    return c;
}

String Regex::Replace(String input, String replacement)
{
    return ReplaceWithText(Program(), input, replacement, -1);
}

String Regex::Replace(String input, String replacement, int32_t count)
{
    return ReplaceWithText(Program(), input, replacement, count);
}

String Regex::Replace(String input, mr::Ref<MatchEvaluator> evaluator)
{
    return ReplaceWithEvaluator(mr::Ref<Regex>(this), input, evaluator, -1);
}

String Regex::Replace(String input, mr::Ref<MatchEvaluator> evaluator, int32_t count)
{
    return ReplaceWithEvaluator(mr::Ref<Regex>(this), input, evaluator, count);
}

mr::Array<String> Regex::Split(String input)
{
    return SplitMatches(Program(), input);
}

bool Regex::IsMatch(String input, String pattern)
{
    return IsMatch(input, pattern, RegexOptions::None);
}

bool Regex::IsMatch(String input, String pattern, RegexOptions options)
{
    // The input is checked before the pattern is looked up, so a null input is reported even when
    // the pattern is bad too.
    if (!input)
        mr::ThrowArgumentNull("input");
    // No Regex object is needed for a plain test. The handle returned by CachedRegex lives until
    // the end of the full expression, so the program stays valid throughout the call.
    return mr::TestRegex(*mr::CachedRegex(pattern, static_cast<int32_t>(options)), input, 0);
}

mr::Ref<Match> Regex::Match(String input, String pattern)
{
    return Match(input, pattern, RegexOptions::None);
}

mr::Ref<Match> Regex::Match(String input, String pattern, RegexOptions options)
{
    if (!input)
        mr::ThrowArgumentNull("input");
    // The Match keeps a reference to this temporary Regex, so NextMatch and the group names go on
    // working after the call returns.
    return RegexOver(pattern, options, mr::CachedRegex(pattern, static_cast<int32_t>(options)))->Match(input, 0);
}

mr::Ref<MatchCollection> Regex::Matches(String input, String pattern)
{
    if (!input)
        mr::ThrowArgumentNull("input");
    return RegexOver(pattern, RegexOptions::None, mr::CachedRegex(pattern, 0))->Matches(input, 0);
}

String Regex::Replace(String input, String pattern, String replacement)
{
    return Replace(input, pattern, replacement, RegexOptions::None);
}

String Regex::Replace(String input, String pattern, String replacement, RegexOptions options)
{
    if (!input)
        mr::ThrowArgumentNull("input");
    return ReplaceWithText(*mr::CachedRegex(pattern, static_cast<int32_t>(options)), input, replacement, -1);
}

String Regex::Replace(String input, String pattern, mr::Ref<MatchEvaluator> evaluator)
{
    if (!input)
        mr::ThrowArgumentNull("input");
    return ReplaceWithEvaluator(RegexOver(pattern, RegexOptions::None, mr::CachedRegex(pattern, 0)), input, evaluator, -1);
}

mr::Array<String> Regex::Split(String input, String pattern)
{
    return Split(input, pattern, RegexOptions::None);
}

mr::Array<String> Regex::Split(String input, String pattern, RegexOptions options)
{
    if (!input)
        mr::ThrowArgumentNull("input");
    return SplitMatches(*mr::CachedRegex(pattern, static_cast<int32_t>(options)), input);
}

String Regex::Escape(String text)
{
    if (!text)
        mr::ThrowArgumentNull("str");
    std::u16string out;
    for (char16_t c : text.View()) {
        switch (c) {
        case u'\\': case u'*': case u'+': case u'?': case u'|': case u'{': case u'[':
        case u'(': case u')': case u'^': case u'$': case u'.': case u'#': case u' ':
            out += u'\\';
            out += c;
            break;
        // These are written as a backslash and a letter, so a line feed becomes two characters and
        // no raw control character of this kind remains.
        case u'\t': out += u"\\t"; break;
        case u'\n': out += u"\\n"; break;
        case u'\f': out += u"\\f"; break;
        case u'\r': out += u"\\r"; break;
        default: out += c; break;
        }
    }
    return RegexText(out);
}

String Regex::Unescape(String text)
{
    if (!text)
        mr::ThrowArgumentNull("str");
    std::u16string_view v = text.View();
    // Text without a backslash is returned as the same object.
    if (v.find(u'\\') == std::u16string_view::npos)
        return text;
    std::u16string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] != u'\\') {
            out += v[i];
            continue;
        }
        if (++i >= v.size())
            ThrowBadEscape(text, "\\ at the end of the text.");
        char16_t c = v[i];
        // Reads exactly `digits` digits after the letter at i and leaves i on the last one. For
        // "\x41" the value is 4 * 16 + 1 = 65, which is "A". Running out of text counts as a
        // missing digit.
        auto hex = [&](size_t digits) {
            uint32_t value = 0;
            for (size_t k = 1; k <= digits; ++k) {
                int h = i + k < v.size() ? mr::HexDigitValue(v[i + k]) : -1;
                if (h < 0)
                    ThrowBadEscape(text, "too few hexadecimal digits.");
                value = value * 16 + static_cast<uint32_t>(h);
            }
            i += digits;
            out += static_cast<char16_t>(value);
        };
        switch (c) {
        case u't': out += u'\t'; break;
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        case u'f': out += u'\f'; break;
        case u'v': out += u'\v'; break;
        case u'a': out += u'\a'; break;
        case u'e': out += u'\x1B'; break;
        case u'x': hex(2); break;
        case u'u': hex(4); break;
        case u'c': {
            if (i + 1 >= v.size())
                ThrowBadEscape(text, "missing control character.");
            char16_t l = v[++i];
            // Lower case is folded first, then "@" to "_" map to 0 to 31: "\cA" and "\ca" both
            // give 1.
            if (l >= u'a' && l <= u'z')
                l = static_cast<char16_t>(l - u'a' + u'A');
            if (l < u'@' || l > u'_')
                ThrowBadEscape(text, "unrecognized control character.");
            out += static_cast<char16_t>(l - u'@');
            break;
        }
        default:
            // Octal, at most three digits, with c as the first one. "\101" gives 1 * 64 + 0 * 8 +
            // 1 = 65, or "A"; "\777" is 511 and is cut to 255.
            if (c >= u'0' && c <= u'7') {
                uint32_t value = 0;
                size_t k = 0;
                while (k < 3 && i + k < v.size() && v[i + k] >= u'0' && v[i + k] <= u'7')
                    value = value * 8 + (v[i + k++] - u'0');
                // c was already consumed, so i moves by one less than the number of digits.
                i += k - 1;
                // Letters, digits and the underscore that no case above accepts are errors. Other
                // characters stand for themselves, so "\." gives ".", which undoes Escape.
                out += static_cast<char16_t>(value & 0xFF);
            } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_') {
                ThrowBadEscape(text, "unrecognized escape sequence.");
            } else {
                out += c;
            }
        }
    }
    return RegexText(out);
}

}  // namespace System::Text::RegularExpressions

namespace mr {
// A null pattern is answered with false before its text is read.
bool RegexCacheHolds(String pattern, System::Text::RegularExpressions::RegexOptions options)
{
    return pattern && RegexCacheHoldsProgram(pattern.View(), static_cast<int32_t>(options));
}
}  // namespace mr

namespace Rx = System::Text::RegularExpressions;

MR_DESCRIBE_ENUM(Rx::RegexOptions, c)
{
    using O = Rx::RegexOptions;
    // Marked as flags, since the values are meant to be combined in one RegexOptions.
    c.Name(mr::kCorlibImageName, "System.Text.RegularExpressions", "RegexOptions").Attr<System::FlagsAttribute>();
    c.Value("None", O::None).Value("IgnoreCase", O::IgnoreCase).Value("Multiline", O::Multiline);
    c.Value("ExplicitCapture", O::ExplicitCapture).Value("Compiled", O::Compiled).Value("Singleline", O::Singleline);
    c.Value("IgnorePatternWhitespace", O::IgnorePatternWhitespace).Value("RightToLeft", O::RightToLeft);
    c.Value("ECMAScript", O::ECMAScript).Value("CultureInvariant", O::CultureInvariant);
}

MR_DESCRIBE(Rx::RegexMatchTimeoutException, c)
{
    c.Name(mr::kCorlibImageName, "System.Text.RegularExpressions", "RegexMatchTimeoutException").Serializable();
    MR_FIELD(c, regexInput, mr::Private);
    MR_FIELD(c, regexPattern, mr::Private);
    // Adds the usual exception constructors; the one taking input and pattern is specific to this
    // type and is registered on its own.
    mr::DescribeExceptionConstructors(c);
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::String));
    MR_PROPERTY_GET(c, Input);
    MR_PROPERTY_GET(c, Pattern);
}

MR_DESCRIBE(Rx::Capture, c)
{
    c.Name(mr::kCorlibImageName, "System.Text.RegularExpressions", "Capture");
    MR_FIELD(c, text, mr::Internal);
    MR_FIELD(c, index, mr::Internal);
    MR_FIELD(c, length, mr::Internal);
    MR_PROPERTY_GET(c, Index);
    MR_PROPERTY_GET(c, Length);
    MR_PROPERTY_GET(c, Value);
    MR_METHOD(c, ToString, mr::Public).Virtual();
}

MR_DESCRIBE(Rx::CaptureCollection, c)
{
    c.Name(mr::kCorlibImageName, "System.Text.RegularExpressions", "CaptureCollection");
    MR_FIELD(c, capture, mr::Private);
    MR_PROPERTY_GET(c, Count);
    MR_PROPERTY_GET(c, Item);
}

MR_DESCRIBE(Rx::Group, c)
{
    c.Name(mr::kCorlibImageName, "System.Text.RegularExpressions", "Group");
    MR_FIELD(c, success, mr::Internal);
    MR_FIELD(c, name, mr::Internal);
    MR_FIELD(c, captures, mr::Private);
    MR_PROPERTY_GET(c, Success);
    MR_PROPERTY_GET(c, Name);
    MR_PROPERTY_GET(c, Captures);
}

MR_DESCRIBE(Rx::GroupCollection, c)
{
    c.Name(mr::kCorlibImageName, "System.Text.RegularExpressions", "GroupCollection");
    MR_FIELD(c, match, mr::Private);
    MR_FIELD(c, groups, mr::Private);
    MR_PROPERTY_GET(c, Count);
    // get_Item is overloaded by number and by name, so each Item property has to spell out the
    // signature of its getter.
    c.Property("Item", MR_METHOD_SIG(c, get_Item, mr::Public, mr::Ref<Rx::Group>(int32_t)).Info(), nullptr);
    c.Property("Item", MR_METHOD_SIG(c, get_Item, mr::Public, mr::Ref<Rx::Group>(mr::String)).Info(), nullptr);
}

MR_DESCRIBE(Rx::Match, c)
{
    c.Name(mr::kCorlibImageName, "System.Text.RegularExpressions", "Match");
    MR_FIELD(c, regex, mr::Private);
    MR_FIELD(c, offsets, mr::Private);
    MR_FIELD(c, searchStart, mr::Private);
    MR_FIELD(c, groupCollection, mr::Private);
    MR_PROPERTY_GET(c, Groups);
    MR_METHOD(c, NextMatch, mr::Public);
}

MR_DESCRIBE(Rx::MatchCollection, c)
{
    c.Name(mr::kCorlibImageName, "System.Text.RegularExpressions", "MatchCollection");
    mr::DescribeEnumeration<Rx::MatchCollection, mr::Ref<Rx::Match>>(c);
    MR_FIELD(c, regex, mr::Private);
    MR_FIELD(c, input, mr::Private);
    MR_FIELD(c, start, mr::Private);
    MR_FIELD(c, found, mr::Private);
    MR_PROPERTY_GET(c, Count);
    MR_PROPERTY_GET(c, Item);
}

MR_DESCRIBE_DELEGATE(Rx::MatchEvaluator, c)
{
    c.Name(mr::kCorlibImageName, "System.Text.RegularExpressions", "MatchEvaluator");
}

MR_DESCRIBE(Rx::Regex, c)
{
    using M = mr::Ref<Rx::Match>;
    using S = mr::String;
    // Finalize is what releases the handle to the program, so the type has to be registered as
    // having a finalizer.
    c.Name(mr::kCorlibImageName, "System.Text.RegularExpressions", "Regex").Serializable().HasFinalizer();
    MR_FIELD(c, pattern, mr::Protected);
    MR_FIELD(c, roptions, mr::Protected);
    MR_FIELD(c, program, mr::Private);
    MR_CTOR_SIG(c, ctor, void(S));
    MR_CTOR_SIG(c, ctor, void(S, Rx::RegexOptions));
    MR_METHOD(c, Finalize, mr::Protected).Virtual();
    MR_PROPERTY_GET(c, Options);
    MR_PROPERTY_GET(c, CacheSize);
    MR_METHOD(c, ToString, mr::Public).Virtual();
    MR_METHOD(c, GetGroupNames, mr::Public);
    MR_METHOD(c, GetGroupNumbers, mr::Public);
    // Overloaded methods are registered one by one with their full signature, so a new overload
    // needs its own line here to be visible to reflection. Static and instance forms share names
    // and differ in their parameters.
    MR_METHOD_SIG(c, IsMatch, mr::Public, bool(S));
    MR_METHOD_SIG(c, IsMatch, mr::Public, bool(S, int32_t));
    MR_METHOD_SIG(c, Match, mr::Public, M(S));
    MR_METHOD_SIG(c, Match, mr::Public, M(S, int32_t));
    MR_METHOD_SIG(c, Matches, mr::Public, mr::Ref<Rx::MatchCollection>(S));
    MR_METHOD_SIG(c, Matches, mr::Public, mr::Ref<Rx::MatchCollection>(S, int32_t));
    MR_METHOD_SIG(c, Replace, mr::Public, S(S, S));
    MR_METHOD_SIG(c, Replace, mr::Public, S(S, S, int32_t));
    MR_METHOD_SIG(c, Replace, mr::Public, S(S, mr::Ref<Rx::MatchEvaluator>));
    MR_METHOD_SIG(c, Replace, mr::Public, S(S, mr::Ref<Rx::MatchEvaluator>, int32_t));
    MR_METHOD_SIG(c, Split, mr::Public, mr::Array<S>(S));
    MR_STATIC_METHOD_SIG(c, IsMatch, mr::Public, bool(S, S));
    MR_STATIC_METHOD_SIG(c, IsMatch, mr::Public, bool(S, S, Rx::RegexOptions));
    MR_STATIC_METHOD_SIG(c, Match, mr::Public, M(S, S));
    MR_STATIC_METHOD_SIG(c, Match, mr::Public, M(S, S, Rx::RegexOptions));
    MR_STATIC_METHOD_SIG(c, Matches, mr::Public, mr::Ref<Rx::MatchCollection>(S, S));
    MR_STATIC_METHOD_SIG(c, Replace, mr::Public, S(S, S, S));
    MR_STATIC_METHOD_SIG(c, Replace, mr::Public, S(S, S, S, Rx::RegexOptions));
    MR_STATIC_METHOD_SIG(c, Replace, mr::Public, S(S, S, mr::Ref<Rx::MatchEvaluator>));
    MR_STATIC_METHOD_SIG(c, Split, mr::Public, mr::Array<S>(S, S));
    MR_STATIC_METHOD_SIG(c, Split, mr::Public, mr::Array<S>(S, S, Rx::RegexOptions));
    MR_STATIC_METHOD(c, Escape, mr::Public);
    MR_STATIC_METHOD(c, Unescape, mr::Public);
}
