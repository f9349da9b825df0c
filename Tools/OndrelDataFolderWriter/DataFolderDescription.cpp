/*
 * Turns the text of a data folder description into a DataFolderDescription, one line at a time. A
 * line is split into words, looked up by name and indentation in kDescriptionVerbs, checked for
 * its number of words and for empty names, then handled by the branch for its verb. A line that is
 * not indented starts a block or stands alone; indented lines add to the newest block, which a set
 * of open flags tracks. Faults are collected with their line numbers and parsing goes on, so one
 * run can report several.
 */
#include "Tools/OndrelDataFolderWriter/DataFolderDescription.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "Runtime/Animation/Quorrel/HumanNames.h"
#include "Tools/OndrelAssetBaker/DescriptionWords.h"

namespace DataFolderDescriptionDetail
{
// Splits a line into words; false when a quoted word is not closed.
bool SplitDescriptionWords(const std::string& line, std::vector<std::string>& words, bool& indented)
{
    // The first character alone decides this, since the split words no longer show it. Depth has
    // no meaning: one blank and eight blanks are the same to the parser.
    indented = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    return SplitDescriptionLine(line, words);
}

// Converts words[1] to words[count] and skips words[0], so callers with numbers elsewhere build a
// list with some word in front. The caller must make sure that words holds more than count
// entries. strtof has to use up the whole word: "1.5" passes, while "1.5m" and an empty word fail.
// It also accepts "nan" and "inf", so callers that need finite values test for that themselves. On
// failure, numbers before the bad word are already in out.
bool ParseFloats(const std::vector<std::string>& words, size_t count, float* out)
{
    for (size_t i = 0; i < count; ++i)
    {
        char* end = nullptr;
        out[i] = std::strtof(words[i + 1].c_str(), &end);
        if (end == words[i + 1].c_str() || *end != '\0')
            return false;
    }
    return true;
}

// How many words follow a verb: at least `least`, at most `most` (-1: any number); the first
// `names` of them name something (a class, a field, an object, a path) and cannot be empty.
struct DescriptionVerb
{
    const char* name;
    bool indented;
    int least;
    int most;
    int names;
    const char* arguments;
};

// "resource" and "texture" appear twice, once for each indentation, with different arguments. A
// range can be wider than what is accepted: "object" takes 1 or 3 arguments, "sprite" 3 or 7,
// "controller" 5 or 7 and "vkey" 6 or 9, and the parser refuses the counts between. A new verb
// needs a row here and a branch in ParseDataFolderDescription; an indented one without a branch
// would be stored as a field of the last component.
constexpr DescriptionVerb kDescriptionVerbs[] = {
    {"boot", false, 1, 1, 0, "<key>=<value>"},
    {"set", false, 2, -1, 2, "<ManagerClass> <field> <value>..."},
    {"scene", false, 1, 1, 1, "<path>"},
    {"object", false, 1, 3, 3, "<name> [parent <name>]"},
    {"asset", false, 2, 2, 1, "<name> <text>"},
    {"resource", false, 3, 3, 3, "<path> <assembly> <class>"},
    {"textresource", false, 2, 2, 2, "<path> <file>"},
    {"audioresource", false, 2, 2, 2, "<path> <file>"},
    {"audioclip", false, 4, 4, 1, "<name> <tone Hz> <seconds> <rate>"},
    {"clip", false, 1, 1, 1, "<name>"},
    {"avatar", false, 2, 2, 2, "<name> <root object>"},
    {"controller", false, 5, 7, 4, "<name> <state> <state> <bool parameter> <seconds> [<clip> <clip>]"},
    {"position", true, 3, 3, 0, "<x> <y> <z>"},
    {"rotation", true, 4, 4, 0, "<x> <y> <z> <w>"},
    {"scale", true, 3, 3, 0, "<x> <y> <z>"},
    {"active", true, 1, 1, 0, "<true|false>"},
    {"tag", true, 1, 1, 1, "<name>"},
    {"layer", true, 1, 1, 1, "<name|number>"},
    {"resource", true, 1, 1, 1, "<path>"},
    {"component", true, 1, 1, 1, "<Class>"},
    {"script", true, 2, 2, 2, "<assembly> <class>"},
    {"field", true, 1, -1, 1, "<name> <value>..."},
    {"key", true, 5, 5, 0, "<path> <attribute> <Class> <time> <value>"},
    {"vkey", true, 6, 9, 0, "<path> <position|euler|scale> <time> <x> <y> <z> [<slope x> <slope y> <slope z>]"},
    {"event", true, 2, 3, 0, "<time> <function> [<text>]"},
    {"legacy", true, 1, 1, 0, "<wrap mode>"},
    {"generic", true, 0, 0, 0, ""},
    {"pose", true, 1, -1, 0, "<time> [<muscle> <value>]..."},
    {"bone", true, 2, 2, 2, "<human bone> <object>"},
    {"limit", true, 7, 7, 1, "<human bone> <min x> <min y> <min z> <max x> <max y> <max z>"},
    {"axes", true, 13, 13, 1, "<human bone> <type> <pre x> <pre y> <pre z> <pre w> <post x> <post y> <post z> <post w> <sign x> <sign y> <sign z>"},
    {"manager", false, 1, 1, 1, "<Class>"},
    {"shader", false, 1, 1, 1, "<name>"},
    {"texture", false, 2, 2, 2, "<name> <png>"},
    {"mesh", false, 2, 2, 2, "<name> <built-in mesh>"},
    {"skinnedmesh", false, 4, 4, 3, "<name> <built-in mesh> <root object> <size>"},
    {"sprite", false, 3, 7, 2, "<name> <texture> <pixels per unit> [<x> <y> <width> <height>]"},
    {"atlas", false, 4, -1, 3, "<name> <tag> <texture> <sprite>..."},
    {"material", false, 3, 3, 3, "<name> shader <shader>"},
    {"customtexture", false, 1, 1, 1, "<name>"},
    {"float", true, 2, 2, 1, "<property> <value>"},
    {"color", true, 5, 5, 1, "<property> <r> <g> <b> <a>"},
    {"texture", true, 2, 2, 2, "<property> <texture>"},
};

// Tests the first verb.names arguments, or fewer when the line has fewer: "object Cube" passes
// although its row lists 3 names. An argument that may be empty must lie past that count, as the
// text of "asset" does.
bool HasEmptyName(const DescriptionVerb& verb, const std::vector<std::string>& words)
{
    for (size_t i = 1; i < words.size() && i <= static_cast<size_t>(verb.names); ++i)
        if (words[i].empty())
            return true;
    return false;
}

// The human bone or body muscle of that name, -1 for none.
int FindHumanBone(const std::string& name)
{
    for (int b = 0; b < quorrel::kHumanBoneCount; ++b)
        if (name == quorrel::GetHumanBoneName(b))
            return b;
    return -1;
}

int FindMuscle(const std::string& name)
{
    for (int m = 0; m < quorrel::kHumanMuscleCount; ++m)
        if (name == quorrel::GetMuscleName(m))
            return m;
    return -1;
}

// Parses the words after the first `skip` as finite numbers.
bool ParseFiniteFloats(const std::vector<std::string>& words, size_t skip, float* out)
{
    // ParseFloats ignores the first element, so words[skip] is the placeholder and the numbers
    // start at words[skip + 1]. With skip 1, "limit Hips -10 -10 -10 10 10 10" gives a list of
    // Hips and six numbers. The list must not be empty, or size() - 1 would wrap around, and out
    // needs room for every number.
    const std::vector<std::string> values(words.begin() + static_cast<std::ptrdiff_t>(skip), words.end()); // a placeholder, then the numbers
    if (!ParseFloats(values, values.size() - 1, out))
        return false;
    for (size_t i = 0; i + 1 < values.size(); ++i)
        if (!std::isfinite(out[i]))
            return false;
    return true;
}

// One of an avatar's "bone", "limit" and "axes" lines; an error message, or empty.
std::string ParseHumanBoneLine(const std::vector<std::string>& words, int line, DescribedAvatar& avatar)
{
    const std::string& name = words[0];
    const int bone = FindHumanBone(words[1]);
    if (bone < 0)
        return "\"" + words[1] + "\" is not a human bone (Hips, LeftUpperLeg, ..., Jaw)";
    // "limit" and "axes" change the entry that an earlier "bone" line made, so the search comes
    // first for all three verbs. The pointer is into avatar.bones and would dangle after a
    // push_back; the one branch that appends returns at once.
    DescribedHumanBone* mapped = nullptr;
    for (DescribedHumanBone& earlier : avatar.bones)
        if (earlier.bone == bone)
            mapped = &earlier;
    if (name == "bone")
    {
        if (mapped != nullptr)
            return "the avatar maps the bone " + words[1] + " already";
        // The mapping is one to one: a bone has one object and an object serves one bone. The
        // object's name is not looked up in the scene here.
        for (const DescribedHumanBone& earlier : avatar.bones)
            if (earlier.object == words[2])
                return "the avatar maps the object \"" + words[2] + "\" to a bone already";
        DescribedHumanBone described;
        described.bone = bone;
        described.object = words[2];
        described.line = line;
        avatar.bones.push_back(described);
        return std::string();
    }
    if (mapped == nullptr)
        return "\"" + name + "\" needs a \"bone\" line mapping " + words[1] + " before it";
    float numbers[12] = {};
    if (!ParseFiniteFloats(words, 1, numbers))
        return "\"" + name + "\" takes finite numbers after the bone";
    if (name == "limit")
    {
        // The first three numbers are the minimums for x, y and z and the next three the maximums,
        // so zero always lies inside the range. A minimum of 10 is refused even when the maximum
        // is 20.
        for (int i = 0; i < 3; ++i)
            if (!(numbers[i] >= -180.0f && numbers[i] <= 0.0f && numbers[3 + i] >= 0.0f && numbers[3 + i] <= 180.0f))
                return "\"limit\" takes minimums of -180 to 0 and maximums of 0 to 180 degrees";
        std::copy(numbers, numbers + 3, mapped->min);
        std::copy(numbers + 3, numbers + 6, mapped->max);
        return std::string();
    }
    // The numbers of "axes" are the type at 0, the pre-rotation at 1 to 4, the post-rotation at 5
    // to 8 and the signs at 9 to 11.
    if (numbers[0] != 0.0f && numbers[0] != 1.0f && numbers[0] != 2.0f && numbers[0] != 3.0f)
        return "\"axes\" takes a joint type of 0, 1, 2 or 3";
    for (int q = 0; q < 2; ++q)
    {
        const float* v = numbers + 1 + 4 * q;
        // Small rounding in the written numbers is accepted and then divided out: 0 0 0 1.0005 has
        // a length of 1.0005, within 0.001 of 1, and is stored as 0 0 0 1. A length of 1.01 is
        // refused.
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
        if (!(std::fabs(length - 1.0f) <= 1e-3f))
            return "\"axes\" takes unit quaternions for the pre- and post-rotation";
        float* target = q == 0 ? mapped->pre : mapped->post;
        for (int i = 0; i < 4; ++i)
            target[i] = v[i] / length;
    }
    for (int i = 0; i < 3; ++i)
    {
        if (numbers[9 + i] != 1.0f && numbers[9 + i] != -1.0f)
            return "\"axes\" takes signs of 1 or -1";
        mapped->sign[i] = numbers[9 + i];
    }
    mapped->type = static_cast<unsigned>(numbers[0]);
    return std::string();
}

// A clip's "pose" line; an error message, or empty.
std::string ParseMusclePose(const std::vector<std::string>& words, int line, DescribedClip& clip)
{
    DescribedMusclePose pose;
    pose.line = line;
    const std::vector<std::string> time{"pose", words[1]};
    if (!ParseFloats(time, 1, &pose.time) || !std::isfinite(pose.time) || pose.time < 0.0f)
        return "\"pose\" takes a time of 0 or later";
    // The verb and the time make two words and each muscle adds two, so a complete line has an
    // even number: "pose 0.5" has two and is accepted without muscles, and one muscle with its
    // value makes four.
    if (words.size() % 2 != 0)
        return "\"pose\" takes " + std::string("<time> [<muscle> <value>]...") + ": a value for each muscle";
    for (size_t i = 2; i < words.size(); i += 2)
    {
        const int muscle = FindMuscle(words[i]);
        if (muscle < 0)
            return "\"" + words[i] + "\" is not a body muscle (\"Spine Front-Back\", ..., \"Right Hand In-Out\")";
        for (const std::pair<int, float>& earlier : pose.muscles)
            if (earlier.first == muscle)
                return "the pose names the muscle \"" + words[i] + "\" twice";
        float value = 0.0f;
        const std::vector<std::string> number{"pose", words[i + 1]};
        // Written so that a value of "nan" fails as well, since every comparison with it is false.
        if (!ParseFloats(number, 1, &value) || !(value >= -1.0f && value <= 1.0f))
            return "the muscle \"" + words[i] + "\" takes a value of -1 to 1";
        pose.muscles.emplace_back(muscle, value);
    }
    // Times must strictly increase: after a pose at 0.5, another at 0.5 is refused. The clip
    // changes only after this last test, so a faulty line adds nothing to it.
    if (!clip.poses.empty() && !(pose.time > clip.poses.back().time))
        return "a clip's poses come in time order, each later than the one before";
    clip.poses.push_back(pose);
    return std::string();
}

// Returns a row of the static table, or null when the name does not exist with this indentation.
// The parser calls it a second time with the indentation reversed to choose a better message.
const DescriptionVerb* FindDescriptionVerb(const std::string& name, bool indented)
{
    for (const DescriptionVerb& verb : kDescriptionVerbs)
        if (name == verb.name && verb.indented == indented)
            return &verb;
    return nullptr;
}
} // namespace DataFolderDescriptionDetail

// Adds to description without clearing it, and leaves what was parsed so far in place when it
// returns false. Nothing is read from disk: file names, classes and field values are stored as the
// words written.
bool ParseDataFolderDescription(const std::string& text, const std::string& source, DataFolderDescription& description, std::vector<std::string>& errors)
{
    using namespace DataFolderDescriptionDetail;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    std::vector<std::string> words;
    auto fail = [&](const std::string& message) { errors.push_back(source + ":" + std::to_string(number) + ": " + message); };
    // The object statements belong to the last object; a "field" to its last component.
    bool objectOpen = false;
    // At most one of these flags is true. A set flag promises that the matching vector has a last
    // element, so the branches for indented lines may call back() without a test. A new kind of
    // block needs its own flag, cleared together with the others below.
    bool clipOpen = false;
    bool resourceOpen = false;
    bool materialOpen = false;
    bool managerOpen = false;
    bool customTextureOpen = false;
    bool avatarOpen = false;
    while (std::getline(lines, line))
    {
        ++number;
        bool indented = false;
        if (!SplitDescriptionWords(line, words, indented))
        {
            fail("a quoted word is not closed");
            continue;
        }
        // A line without words is skipped but still counted, and it does not close the open block.
        if (words.empty())
            continue;
        const std::string& name = words[0];
        const DescriptionVerb* verb = FindDescriptionVerb(name, indented);
        if (verb == nullptr)
        {
            // The name is known, but with the other indentation, so the message says where it
            // belongs. "resource" and "texture" never get here because they exist in both forms.
            if (FindDescriptionVerb(name, !indented) != nullptr)
                fail("\"" + name + "\" " + (indented ? "starts a line; it cannot be indented" : (name == "key" || name == "vkey" || name == "event" || name == "legacy" || name == "generic" || name == "pose") ? "belongs to a clip: indent it below one" : (name == "bone" || name == "limit" || name == "axes") ? "belongs to an avatar: indent it below one" : name == "float" || name == "color" ? "belongs to a material: indent it below one" : "belongs to an object: indent it below one"));
            else
                fail("unknown statement \"" + name + "\"");
            continue;
        }
        // The verb itself is not an argument: "object A parent B" has four words and given is 3.
        // Two arguments to "object" are refused here, as "parent" without a name means nothing.
        // After this test the branches may index words up to the row's least count without asking
        // again.
        const int given = static_cast<int>(words.size()) - 1;
        if (given < verb->least || (verb->most >= 0 && given > verb->most) || (name == "object" && given == 2))
        {
            fail("\"" + name + "\" takes " + verb->arguments + ": " + std::to_string(given) + (given == 1 ? " argument" : " arguments") + " given");
            continue;
        }
        if (HasEmptyName(*verb, words))
        {
            fail("\"" + name + "\" takes " + verb->arguments + ": a name is empty");
            continue;
        }
        if (indented && (name == "bone" || name == "limit" || name == "axes"))
        {
            if (!avatarOpen)
            {
                fail("\"" + name + "\" belongs to an avatar, and no avatar precedes it");
                continue;
            }
            const std::string error = ParseHumanBoneLine(words, number, description.scenes.back().avatars.back());
            if (!error.empty())
                fail(error);
            continue;
        }
        if (indented && (name == "vkey" || name == "event" || name == "legacy" || name == "generic" || name == "pose"))
        {
            if (!clipOpen)
            {
                fail("\"" + name + "\" belongs to a clip, and no clip precedes it");
                continue;
            }
            DescribedClip& clip = description.scenes.back().clips.back();
            if (name == "pose")
            {
                const std::string error = ParseMusclePose(words, number, clip);
                if (!error.empty())
                    fail(error);
                continue;
            }
            if (name == "generic")
            {
                clip.generic = true;
                continue;
            }
            if (name == "legacy")
            {
                const std::vector<std::string> values{"legacy", words[1]};
                float mode = 0.0f;
                // The mode must equal one of these numbers exactly, so the cast to int below loses
                // nothing; "4.0" counts as 4, and "3" is refused.
                const bool known = ParseFloats(values, 1, &mode) && (mode == 0 || mode == 1 || mode == 2 || mode == 4 || mode == 8);
                if (!known)
                {
                    fail("\"legacy\" takes a wrap mode: 0, 1, 2, 4 or 8");
                    continue;
                }
                clip.legacy = true;
                clip.wrapMode = static_cast<int>(mode);
                continue;
            }
            if (name == "event")
            {
                DescribedClipEvent event;
                const std::vector<std::string> values{"event", words[1]};
                // The row for "event" lists no names, because its first argument is a number, so
                // an empty function name has to be caught here.
                if (!ParseFloats(values, 1, &event.time) || !std::isfinite(event.time) || words[2].empty())
                {
                    fail("\"event\" takes " + std::string(verb->arguments) + ": a finite time and a method name");
                    continue;
                }
                event.function = words[2];
                event.text = given == 3 ? words[3] : std::string();
                clip.events.push_back(event);
                continue;
            }
            DescribedVectorKey key;
            key.path = words[1];
            key.channel = words[2];
            key.line = number;
            float numbers[7] = {};
            std::vector<std::string> values{"vkey"};
            values.insert(values.end(), words.begin() + 3, words.end());
            // given counts the path and the channel too, which leaves 4 numbers for a time and a
            // value, or 7 with slopes. Lines of 7 and 8 arguments are parsed as 5 and 6 numbers,
            // which still fit, and are refused by the test below.
            const int count = given - 2;
            bool finite = ParseFloats(values, count, numbers);
            for (int i = 0; i < count && finite; ++i)
                finite = std::isfinite(numbers[i]);
            if ((key.channel != "position" && key.channel != "euler" && key.channel != "scale") || (given != 6 && given != 9) || !finite)
            {
                fail("\"vkey\" takes " + std::string(verb->arguments) + ": a channel and 4 or 7 finite numbers");
                continue;
            }
            // "vkey Arm position 0.5 1 2 3" gives time 0.5, value 1 2 3 and slopes of 0.
            key.time = numbers[0];
            for (int i = 0; i < 3; ++i)
            {
                key.value[i] = numbers[1 + i];
                key.slope[i] = given == 9 ? numbers[4 + i] : 0.0f;
            }
            clip.vectorKeys.push_back(key);
            continue;
        }
        if (indented && (name == "float" || name == "color" || name == "texture"))
        {
            if (!materialOpen)
            {
                fail("\"" + name + "\" belongs to a material, and no material precedes it");
                continue;
            }
            DescribedMaterialValue value;
            // The values are kept as the words written; the parsed numbers serve only to check
            // them. For a texture the word is a name, which is not checked against the scene's
            // textures here.
            value.kind = name;
            value.property = words[1];
            value.values.assign(words.begin() + 2, words.end());
            value.line = number;
            float numbers[4];
            if (name != "texture")
            {
                const std::vector<std::string> numberWords(words.begin() + 1, words.end()); // the property, then the numbers
                // A "float" line fills numbers[0] alone, so the other three are read only when
                // there are four values.
                if (!ParseFloats(numberWords, value.values.size(), numbers) || !std::isfinite(numbers[0]) ||
                    (value.values.size() == 4 && (!std::isfinite(numbers[1]) || !std::isfinite(numbers[2]) || !std::isfinite(numbers[3]))))
                {
                    fail("\"" + name + "\" takes " + std::string(verb->arguments) + ": finite numbers after the property");
                    continue;
                }
            }
            description.scenes.back().storedAssets.back().values.push_back(value);
            continue;
        }
        if (indented && name == "key")
        {
            if (!clipOpen)
            {
                fail("\"key\" belongs to a clip, and no clip precedes it");
                continue;
            }
            DescribedClipKey key;
            key.path = words[1];
            key.attribute = words[2];
            key.className = words[3];
            key.line = number;
            float numbers[2];
            const std::vector<std::string> values{"key", words[4], words[5]};
            // The path may be empty (the clip's root); the rest may not.
            if (words[2].empty() || words[3].empty() || !ParseFloats(values, 2, numbers) || !std::isfinite(numbers[0]) || !std::isfinite(numbers[1]))
            {
                fail("\"key\" takes " + std::string(verb->arguments) + ": an attribute, a class and two finite numbers");
                continue;
            }
            key.time = numbers[0];
            key.value = numbers[1];
            description.scenes.back().clips.back().keys.push_back(key);
            continue;
        }
        // "field" can belong to four kinds of block: this test and the two after it send it to the
        // manager, custom texture or resource that is open, and what remains goes to an object.
        // Other indented verbs that reach this point fail here, although the table allows them.
        if (indented && managerOpen)
        {
            if (name != "field")
            {
                fail("\"" + name + "\" belongs to an object, and a manager precedes it");
                continue;
            }
            StoredFieldValue field;
            field.path = words[1];
            // Values stay words, however many there are: "field" with a name alone gives an empty
            // list. Their number and type are not judged here.
            field.values.assign(words.begin() + 2, words.end());
            field.line = number;
            description.scenes.back().managers.back().fields.push_back(field);
            continue;
        }
        if (indented && customTextureOpen)
        {
            if (name != "field")
            {
                fail("\"" + name + "\" belongs to an object, and a custom texture precedes it");
                continue;
            }
            StoredFieldValue field;
            field.path = words[1];
            field.values.assign(words.begin() + 2, words.end());
            field.line = number;
            description.scenes.back().storedAssets.back().fields.push_back(field);
            continue;
        }
        if (indented && resourceOpen)
        {
            if (name != "field")
            {
                fail("\"" + name + "\" belongs to an object, and a resource precedes it");
                continue;
            }
            StoredFieldValue field;
            field.path = words[1];
            field.values.assign(words.begin() + 2, words.end());
            field.line = number;
            description.resources.back().script.fields.push_back(field);
            continue;
        }
        if (indented)
        {
            if (!objectOpen)
            {
                fail("\"" + name + "\" belongs to an object, and no object precedes it");
                continue;
            }
            // The object is in the newest scene, because a "scene" line closes every block.
            DescribedObject& object = description.scenes.back().objects.back();
            if (name == "position" || name == "rotation" || name == "scale")
            {
                // The row fixes the count at 3 numbers, or 4 for a rotation, so given is also the
                // number of floats written to target.
                float* target = name == "position" ? object.position : name == "rotation" ? object.rotation : object.scale;
                if (!ParseFloats(words, static_cast<size_t>(given), target))
                    fail("\"" + name + "\" takes numbers: " + verb->arguments);
            }
            else if (name == "active")
            {
                if (words[1] != "true" && words[1] != "false")
                    fail("\"active\" takes true or false, not \"" + words[1] + "\"");
                object.active = words[1] == "true";
            }
            else if (name == "tag")
            {
                // The tag and the layer are stored as written with their lines; whether such a
                // name exists is not tested here. A second line of the same kind replaces the
                // first.
                object.tag = words[1];
                object.tagLine = number;
            }
            else if (name == "layer")
            {
                object.layer = words[1];
                object.layerLine = number;
            }
            else if (name == "resource")
            {
                // An empty parent marks a root object, which works because an empty parent name
                // was refused with the arguments. The parent is known by now, as it stands on the
                // object's own line.
                if (!object.parent.empty())
                    fail("a resource is a root object; \"" + object.name + "\" has a parent");
                else
                    object.resourcePath = words[1];
            }
            else if (name == "component" || name == "script")
            {
                DescribedComponent component;
                // The arguments differ in order: "script" gives the assembly, then the class, and
                // "component" the class alone. An empty assembly therefore marks a "component"
                // line, since a script's assembly cannot be empty.
                component.className = name == "script" ? words[2] : words[1];
                component.assembly = name == "script" ? words[1] : std::string();
                component.line = number;
                object.components.push_back(component);
            }
            else if (object.components.empty())
                fail("\"field\" belongs to a component or script, and the object \"" + object.name + "\" has none yet");
            else
            {
                // "field" is the one verb left at this point. It goes to the component added last,
                // so a component's fields must come before the next "component" or "script" line.
                StoredFieldValue field;
                field.path = words[1];
                field.values.assign(words.begin() + 2, words.end());
                field.line = number;
                object.components.back().fields.push_back(field);
            }
            continue;
        }
        // Reached by an unindented line that passed the shared tests; it ends the open block
        // whether or not its own branch then succeeds. Indented lines below a refused "material"
        // therefore report that no material precedes them. A line with an unknown verb or a wrong
        // number of words never gets here, so the earlier block stays open after it.
        objectOpen = false;
        clipOpen = false;
        resourceOpen = false;
        materialOpen = false;
        managerOpen = false;
        customTextureOpen = false;
        avatarOpen = false;
        if (name == "shader" || name == "texture" || name == "mesh" || name == "skinnedmesh" || name == "material" || name == "sprite" ||
            name == "atlas" || name == "customtexture")
        {
            if (description.scenes.empty())
            {
                fail("a stored " + name + " needs a \"scene\" line before it");
                continue;
            }
            if (name == "material" && words[2] != "shader")
            {
                fail("\"material\" takes " + std::string(verb->arguments) + ", not \"" + words[2] + "\"");
                continue;
            }
            float spriteNumbers[5] = {};
            if (name == "sprite")
            {
                const std::vector<std::string> numbers(words.begin() + 2, words.end()); // the texture, then the numbers
                // "sprite Icon Sheet 100 0 0 32 32" gives count 5 and the numbers 100, 0, 0, 32,
                // 32: pixels per unit, x, y, width and height. Without a rectangle count is 1, and
                // counts of 2 to 4 are refused before anything is parsed.
                const size_t count = numbers.size() - 1;
                bool finite = (count == 1 || count == 5) && ParseFloats(numbers, count, spriteNumbers);
                for (size_t i = 0; finite && i < count; ++i)
                    finite = std::isfinite(spriteNumbers[i]);
                if (!finite || spriteNumbers[0] <= 0.0f || (count == 5 && (spriteNumbers[3] <= 0.0f || spriteNumbers[4] <= 0.0f)))
                {
                    fail("\"sprite\" takes " + std::string(verb->arguments) +
                         ": a pixels per unit above 0 and, for part of the texture, a rectangle of finite numbers with a size above 0");
                    continue;
                }
            }
            float pieceSize = 0.0f;
            if (name == "skinnedmesh")
            {
                const std::vector<std::string> numbers(words.begin() + 3, words.end()); // the root, then the size
                if (!ParseFloats(numbers, 1, &pieceSize) || !std::isfinite(pieceSize) || pieceSize <= 0.0f)
                {
                    fail("\"skinnedmesh\" takes " + std::string(verb->arguments) + ": a finite size above 0");
                    continue;
                }
            }
            if (name == "atlas")
            {
                bool good = true;
                // The row covers the first three names, so the sprite names, from words[4] on, are
                // checked here. Each is compared with those before it; that they name sprites of
                // the scene is not tested.
                for (size_t i = 4; good && i < words.size(); ++i)
                {
                    good = !words[i].empty();
                    for (size_t j = 4; good && j < i; ++j)
                        good = words[j] != words[i];
                }
                if (!good)
                {
                    fail("\"atlas\" takes " + std::string(verb->arguments) + ": each sprite named once, by a name that is not empty");
                    continue;
                }
            }
            DescribedScene& scene = description.scenes.back();
            bool known = false;
            // Stored assets of every kind share one set of names per scene: a texture named "Wood"
            // bars a material named "Wood". The same name in another scene is accepted.
            for (const DescribedStoredAsset& earlier : scene.storedAssets)
                known = known || earlier.name == words[1];
            if (known)
            {
                fail("the scene has a stored asset named \"" + words[1] + "\" already");
                continue;
            }
            DescribedStoredAsset asset;
            asset.kind = name;
            asset.name = words[1];
            // What source holds depends on the kind: a shader or custom texture repeats its own
            // name, a material takes the name after the word "shader", and the rest take their
            // second argument. For an atlas that is the tag, so its branch below puts the texture
            // there instead.
            asset.source = name == "shader" || name == "customtexture" ? words[1] : name == "material" ? words[3] : words[2];
            asset.line = number;
            // The verb, the name and the texture come before the numbers, so four words copy one
            // number and eight copy five.
            if (name == "sprite")
                asset.numbers.assign(spriteNumbers, spriteNumbers + (words.size() - 3));
            if (name == "skinnedmesh")
            {
                asset.root = words[3];
                asset.numbers.push_back(pieceSize);
            }
            if (name == "atlas")
            {
                asset.tag = words[2];
                asset.source = words[3];
                asset.sprites.assign(words.begin() + 4, words.end());
            }
            scene.storedAssets.push_back(asset);
            materialOpen = name == "material";
            customTextureOpen = name == "customtexture";
        }
        else if (name == "boot")
        {
            if (words[1].find('=') == std::string::npos)
                fail("\"boot\" takes <key>=<value>, and \"" + words[1] + "\" has no \"=\"");
            else
                description.bootLines.push_back(words[1]);
        }
        else if (name == "set")
        {
            // Settings are kept in the order written and are not tied to a scene; a repeated one
            // is added again, not merged.
            DescribedSetting setting;
            setting.managerClass = words[1];
            setting.field.path = words[2];
            setting.field.values.assign(words.begin() + 3, words.end());
            setting.field.line = number;
            description.settings.push_back(setting);
        }
        else if (name == "scene")
        {
            bool known = false;
            for (const DescribedScene& scene : description.scenes)
                known = known || scene.path == words[1];
            // A repeated path adds no scene, so the lines after it still go to the scene described
            // last. The braces below fill DescribedScene by position and must change when its
            // members do.
            if (known)
                fail("the scene \"" + words[1] + "\" is described twice");
            else
                description.scenes.push_back({words[1], {}, {}, {}, {}, {}, {}, {}});
        }
        else if (name == "object")
        {
            if (description.scenes.empty())
            {
                fail("an object needs a \"scene\" line before it");
                continue;
            }
            if (given == 3 && words[2] != "parent")
            {
                fail("\"object\" takes " + std::string(verb->arguments) + ", not \"" + words[2] + "\"");
                continue;
            }
            DescribedScene& scene = description.scenes.back();
            DescribedObject object;
            object.name = words[1];
            if (given == 3)
            {
                // The parent must already be in this scene's list, so it is always listed ahead of
                // its children: "object A parent B" before any "object B" is refused.
                bool known = false;
                for (const DescribedObject& earlier : scene.objects)
                    known = known || earlier.name == words[3];
                if (!known)
                {
                    fail("the parent \"" + words[3] + "\" is not an object of this scene named earlier");
                    continue;
                }
                object.parent = words[3];
            }
            scene.objects.push_back(object);
            objectOpen = true;
        }
        else if (name == "manager")
        {
            if (description.scenes.empty())
            {
                fail("a manager needs a \"scene\" line before it");
                continue;
            }
            DescribedComponent manager;
            manager.className = words[1];
            manager.line = number;
            description.scenes.back().managers.push_back(manager);
            managerOpen = true;
        }
        else if (name == "asset")
            description.assets.push_back({words[1], words[2]});
        else if (name == "resource" || name == "textresource" || name == "audioresource")
        {
            // The three resource verbs share one set of paths although they fill two lists, so
            // both lists are searched.
            bool known = false;
            for (const DescribedResource& resource : description.resources)
                known = known || resource.path == words[1];
            for (const DescribedFileResource& resource : description.fileResources)
                known = known || resource.path == words[1];
            if (known)
            {
                fail("the resource \"" + words[1] + "\" is described twice");
                continue;
            }
            if (name != "resource")
            {
                // The file name cannot be empty here, so file[0] is a real character. ".." is
                // looked for anywhere in the text, which refuses "a..b.txt" as well as "../a.txt".
                const std::string& file = words[2];
                if (file[0] == '/' || file.find("..") != std::string::npos)
                {
                    fail("the file \"" + file + "\" of a resource must lie beside the description");
                    continue;
                }
                description.fileResources.push_back({name == "textresource" ? "text" : "audio", words[1], file, number});
                continue;
            }
            DescribedResource resource;
            resource.path = words[1];
            resource.script.assembly = words[2];
            resource.script.className = words[3];
            resource.script.line = number;
            description.resources.push_back(resource);
            resourceOpen = true;
        }
        else if (name == "clip")
        {
            if (description.scenes.empty())
            {
                fail("a clip needs a \"scene\" line before it");
                continue;
            }
            DescribedClip clip;
            clip.name = words[1];
            clip.line = number;
            description.scenes.back().clips.push_back(clip);
            clipOpen = true;
        }
        else if (name == "avatar")
        {
            if (description.scenes.empty())
            {
                fail("an avatar needs a \"scene\" line before it");
                continue;
            }
            // The root object's name is stored without a search for it in the scene.
            description.scenes.back().avatars.push_back({words[1], words[2], number, {}});
            avatarOpen = true;
        }
        else if (name == "controller")
        {
            if (description.scenes.empty())
            {
                fail("a controller needs a \"scene\" line before it");
                continue;
            }
            DescribedController controller;
            controller.name = words[1];
            controller.states[0] = words[2];
            controller.states[1] = words[3];
            controller.parameter = words[4];
            controller.line = number;
            char* end = nullptr;
            controller.seconds = std::strtof(words[5].c_str(), &end);
            // The negated comparison refuses "nan" as well as negative numbers; a fade of 0 is
            // accepted.
            if (end == words[5].c_str() || *end != '\0' || !(controller.seconds >= 0.0f) || !std::isfinite(controller.seconds))
            {
                fail("a controller's fade \"" + words[5] + "\" is not a number of seconds");
                continue;
            }
            // Six words name no clips and eight name one for each state; seven would leave a state
            // without one.
            if (words.size() == 7)
            {
                fail("a controller names a clip for each of its two states or none");
                continue;
            }
            if (words.size() == 8)
                controller.clips = {words[6], words[7]};
            if (controller.states[0] == controller.states[1])
            {
                fail("a controller's two states need two names");
                continue;
            }
            description.scenes.back().controllers.push_back(controller);
        }
        else if (name == "audioclip")
        {
            if (description.scenes.empty())
            {
                fail("an audio clip needs a \"scene\" line before it");
                continue;
            }
            float numbers[3] = {};
            const std::vector<std::string> values(words.begin() + 1, words.end()); // the name, then the numbers
            if (!ParseFloats(values, 3, numbers))
            {
                fail("\"audioclip\" takes numbers after its name: " + std::string(verb->arguments));
                continue;
            }
            // The rate is read as a float and must be whole: 44100.5 would be cut to 44100, which
            // no longer equals what was written. At a rate of 8000 the tone must be below 4000.
            // The negated comparisons also refuse a tone or length of "nan".
            DescribedAudioClip clip;
            clip.name = words[1];
            clip.toneHz = numbers[0];
            clip.seconds = numbers[1];
            clip.rate = static_cast<int>(numbers[2]);
            // Rates the audio kit plays; a tone below the rate's half; at most a minute.
            if (static_cast<float>(clip.rate) != numbers[2] || clip.rate < 8000 || clip.rate > 96000 || !(clip.toneHz > 0.0f) ||
                !(clip.toneHz < static_cast<float>(clip.rate) / 2.0f) || !(clip.seconds > 0.0f) || !(clip.seconds <= 60.0f))
            {
                fail("\"audioclip\" takes a tone below half its rate, 0 to 60 seconds and a whole rate of 8000 to 96000 Hz");
                continue;
            }
            description.scenes.back().audioClips.push_back(clip);
        }
    }
    // Every message in the list counts, also those the caller passed in, so errors must be empty
    // at the call for the result to describe this text alone.
    return errors.empty();
}
