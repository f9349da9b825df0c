/*
 * Turns the text of a shader description into a ShaderDescription, one line at a time.
 * ParseShaderDescription splits a line into words and hands them to one Parser, which writes
 * straight into the caller's description and appends its messages to the caller's error list. The
 * order of the lines carries meaning: a state, tag or program applies to the subshader or pass
 * opened last. A bad line does not stop the reading, so one run can report faults from several
 * lines, while the checks over the whole description wait until the lines have passed. Program
 * texts are loaded from disk while their statement is parsed.
 */
#include "Tools/OndrelAssetBaker/ShaderDescription.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Tools/OndrelAssetBaker/DescriptionWords.h"

namespace ShaderDescriptionDetail
{
// The whole word must be consumed: "1.5x" stops at the x and fails, and an empty word fails
// because strtof does not advance. The isfinite test refuses "inf", "nan" and values such as
// "1e99" that overflow a float. `out` is written even when the result is false.
bool ParseNumber(const std::string& word, float& out)
{
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    return end != word.c_str() && *end == '\0' && std::isfinite(out);
}

// Names in these tables must be lower case, because ParseStateValue lowers the word from the
// description before it compares.
struct NamedValue
{
    const char* name;
    float value;
};

// The values are floats because a state value shares one field with freely written numbers such as
// an offset; the small whole numbers used here are exact in a float.
constexpr NamedValue kCullModes[] = {{"off", 0}, {"front", 1}, {"back", 2}};
constexpr NamedValue kComparisons[] = {
    {"never", 1}, {"less", 2}, {"equal", 3}, {"lequal", 4}, {"greater", 5}, {"notequal", 6}, {"gequal", 7}, {"always", 8}};
constexpr NamedValue kSwitches[] = {{"off", 0}, {"on", 1}};
constexpr NamedValue kBlendFactors[] = {{"zero", 0}, {"one", 1}, {"dstcolor", 2}, {"srccolor", 3}, {"oneminusdstcolor", 4},
    {"srcalpha", 5}, {"oneminussrccolor", 6}, {"dstalpha", 7}, {"oneminusdstalpha", 8}, {"srcalphasaturate", 9}, {"oneminussrcalpha", 10}};
constexpr NamedValue kStencilOps[] = {
    {"keep", 0}, {"zero", 1}, {"replace", 2}, {"incrsat", 3}, {"decrsat", 4}, {"invert", 5}, {"incrwrap", 6}, {"decrwrap", 7}};

// Taking the table by reference to an array lets the size be deduced, so the names in an error
// message follow the table when an entry is added. For kCullModes the result is "off, front,
// back".
template<size_t N>
std::string ListNames(const NamedValue (&table)[N])
{
    std::string names;
    for (const NamedValue& entry : table)
        names += std::string(names.empty() ? "" : ", ") + entry.name;
    return names;
}

// A state value: a named constant of the table (any case), a number when `numbers` allows, or a
// property in brackets. False with the reason in `error`.
template<size_t N>
bool ParseStateValue(const std::string& word, const NamedValue (&table)[N], bool numbers, DescribedStateValue& out, std::string& error)
{
    // The length test keeps "[]" from becoming a property with an empty name; it falls through to
    // the table and is refused there. The name between the brackets is not compared with the
    // declared properties at this point.
    if (word.size() > 2 && word.front() == '[' && word.back() == ']')
    {
        out.property = word.substr(1, word.size() - 2);
        out.value = 0.0f;
        return true;
    }
    std::string lower;
    for (char c : word)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const NamedValue& entry : table)
        if (lower == entry.name)
        {
            out.value = entry.value;
            return true;
        }
    // Numbers are tried after the names, and just for callers that pass `numbers`, so "cull 2" is
    // refused while "offset -1 -1" is accepted.
    if (numbers && ParseNumber(word, out.value))
        return true;
    error = "\"" + word + "\" is not one of " + ListNames(table) + (numbers ? ", a number" : "") + " or a [property]";
    return false;
}

bool ParseColorMask(const std::string& word, DescribedStateValue& out, std::string& error)
{
    if (word.size() > 2 && word.front() == '[' && word.back() == ']')
    {
        out.property = word.substr(1, word.size() - 2);
        return true;
    }
    if (word == "0")
    {
        out.value = 0.0f;
        return true;
    }
    // The device's mask: red 8, green 4, blue 2, alpha 1.
    int mask = 0;
    for (char c : word)
    {
        // Letters are matched in upper case, unlike the named states. A bit that is already set
        // counts as an error, so "RGB" gives 8 + 4 + 2 = 14 while "RR" and "rgb" are refused.
        const int bit = c == 'R' ? 8 : c == 'G' ? 4 : c == 'B' ? 2 : c == 'A' ? 1 : 0;
        if (bit == 0 || (mask & bit) != 0)
        {
            error = "\"" + word + "\" is not a colour mask (R, G, B and A each at most once, or 0)";
            return false;
        }
        mask |= bit;
    }
    out.value = static_cast<float>(mask);
    return true;
}

// Binary mode keeps the bytes as stored, including zero bytes, which Program looks for afterwards.
// An empty file yields an empty text and still returns true, since the state of `buffer` is not
// tested.
bool ReadTextFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// The extension stays: "shaders/Blit.shader" becomes "Blit.shader". A path without a slash is
// returned whole.
std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Holds references to the caller's description and error list, so it must not outlive them. Line
// is called for the non-empty lines in file order, then Finish once if no error was added.
class Parser
{
public:
    Parser(const std::string& source, const std::string& folder, ShaderDescription& description, std::vector<std::string>& errors)
        : m_Source(source), m_Folder(folder), m_Out(description), m_Errors(errors)
    {
    }

    // Needs at least one word, since words[0] is read without a test. Fail returns void, which is
    // why `return Fail(...)` can report and leave in one statement. What a line wrote before
    // failing stays in the description.
    void Line(int line, const std::vector<std::string>& words)
    {
        m_Line = line;
        const std::string& verb = words[0];
        const size_t count = words.size() - 1;
        // An empty name doubles as the sign that no "shader" statement has been accepted yet,
        // which works because that statement refuses an empty name. If it fails, the statements
        // after it are reported here too.
        if (m_Out.name.empty() && verb != "shader")
            return Fail("the description must begin with \"shader <name>\"");
        if (verb == "shader")
        {
            if (!m_Out.name.empty())
                return Fail("a second \"shader\" statement");
            if (count != 1 || words[1].empty())
                return Fail("usage: shader <name>");
            m_Out.name = words[1];
        }
        else if (verb == "asset")
        {
            if (count != 1 || words[1].empty())
                return Fail("usage: asset <name>");
            m_Out.assetName = words[1];
        }
        else if (verb == "property")
            Property(words);
        else if (verb == "subshader")
        {
            if (count != 0)
                return Fail("usage: subshader");
            // Growing this vector can move the existing subshaders, so pointers from
            // CurrentSubShader and CurrentPass must not be kept from one statement to the next.
            m_Out.subShaders.emplace_back();
            m_Out.subShaders.back().line = line;
        }
        else if (verb == "lod")
        {
            DescribedSubShader* subShader = CurrentSubShader(verb);
            float lod = 0.0f;
            if (subShader == nullptr)
                return;
            if (!subShader->passes.empty())
                return Fail("a subshader's lod comes before its passes");
            // The count is tested first so that words[1] is read only when it exists. ParseNumber
            // gives a float, so wholeness is checked with floor: 200 passes, 200.5 and -1 do not.
            if (count != 1 || !ParseNumber(words[1], lod) || lod < 0.0f || lod != std::floor(lod))
                return Fail("usage: lod <whole number>");
            subShader->lod = static_cast<int>(lod);
        }
        else if (verb == "tag")
        {
            DescribedSubShader* subShader = CurrentSubShader(verb);
            if (subShader == nullptr)
                return;
            if (count != 2 || words[1].empty())
                return Fail("usage: tag <name> <value>");
            // Before the first pass a tag belongs to the subshader, afterwards to the latest pass.
            // Both vectors must have the same type, or the conditional would not yield a reference
            // to the stored list.
            auto& tags = subShader->passes.empty() ? subShader->tags : subShader->passes.back().tags;
            tags.emplace_back(words[1], words[2]);
        }
        else if (verb == "pass")
        {
            DescribedSubShader* subShader = CurrentSubShader(verb);
            if (subShader == nullptr)
                return;
            if (count > 1)
                return Fail("usage: pass [<name>]");
            subShader->passes.emplace_back();
            // A pass without a name is stored with an empty one.
            subShader->passes.back().name = count == 1 ? words[1] : std::string();
            subShader->passes.back().line = line;
        }
        else
            PassStatement(words);
    }

    // Checks what no single line can show, such as a subshader left without passes. Running it
    // after a failed line would add misleading messages, for example a missing program whose
    // statement was itself refused.
    void Finish()
    {
        if (m_Out.name.empty())
        {
            m_Errors.push_back(m_Source + ": the description names no shader");
            return;
        }
        // The fallback is taken from the source path, extension included, not from the shader's
        // name.
        if (m_Out.assetName.empty())
            m_Out.assetName = BaseName(m_Source);
        if (m_Out.subShaders.empty())
            m_Errors.push_back(m_Source + ": the shader has no subshader");
        for (const DescribedSubShader& subShader : m_Out.subShaders)
        {
            if (subShader.passes.empty())
                m_Errors.push_back(m_Source + ":" + std::to_string(subShader.line) + ": the subshader has no pass");
            for (const DescribedPass& pass : subShader.passes)
            {
                // Indexed directly by the platform constants, so they must stay within 0 to
                // kDescribedPlatformCount - 1.
                bool platforms[kDescribedPlatformCount] = {};
                for (const DescribedProgram& program : pass.programs)
                    platforms[program.platform] = true;
                if (!platforms[kDescribedGLES2] || !platforms[kDescribedGLES3] || !platforms[kDescribedMetal])
                    m_Errors.push_back(m_Source + ":" + std::to_string(pass.line) + ": the pass needs a gles2, a gles3 and a metal program");
            }
        }
    }

private:
    // Uses the number stored by Line, so it suits errors of the statement being parsed; Finish
    // builds its own messages from the line numbers saved in the description.
    void Fail(const std::string& message) { m_Errors.push_back(m_Source + ":" + std::to_string(m_Line) + ": " + message); }

    // Reports the error itself, so callers just return on null. The verb serves the message alone.
    DescribedSubShader* CurrentSubShader(const std::string& verb)
    {
        if (m_Out.subShaders.empty())
        {
            Fail("\"" + verb + "\" outside a subshader");
            return nullptr;
        }
        return &m_Out.subShaders.back();
    }

    // A null from CurrentSubShader has already been reported, so a statement outside both a
    // subshader and a pass gives one message, not two.
    DescribedPass* CurrentPass(const std::string& verb)
    {
        DescribedSubShader* subShader = CurrentSubShader(verb);
        if (subShader == nullptr)
            return nullptr;
        if (subShader->passes.empty())
        {
            Fail("\"" + verb + "\" outside a pass");
            return nullptr;
        }
        return &subShader->passes.back();
    }

    // The property is built in a local and appended after its checks, so a refused line leaves no
    // half-filled entry.
    void Property(const std::vector<std::string>& words)
    {
        if (!m_Out.subShaders.empty())
            return Fail("properties come before the first subshader");
        if (words.size() < 4 || words[1].empty())
            return Fail("usage: property <name> <kind> <description> <default>...");
        DescribedProperty property;
        property.name = words[1];
        property.kind = words[2];
        property.description = words[3];
        property.line = m_Line;
        for (const DescribedProperty& existing : m_Out.properties)
            if (existing.name == property.name)
                return Fail("the property " + property.name + " is described twice (line " + std::to_string(existing.line) + ")");
        // The verb, name, kind and description take the first four words. For `property _Color
        // Color "Tint" 1 1 1 1` there are eight words, hence four values.
        const size_t values = words.size() - 4;
        size_t expected = 0;
        if (property.kind == "Color" || property.kind == "Vector")
            expected = 4;
        else if (property.kind == "Float")
            expected = 1;
        else if (property.kind == "Range")
            expected = 3;
        else if (property.kind == "2D" || property.kind == "3D" || property.kind == "Cube")
        {
            // This test must come before words[4] is read, because the size check above guarantees
            // just words[0] to words[3].
            if (values != 1)
                return Fail("a texture property takes one default texture name (white, black, gray, bump or \"\")");
            const std::string& name = words[4];
            if (name != "white" && name != "black" && name != "gray" && name != "bump" && !name.empty())
                return Fail("\"" + name + "\" is not a default texture (white, black, gray, bump or \"\")");
            property.defaultTexture = name;
            m_Out.properties.push_back(property);
            return;
        }
        else
            return Fail("\"" + property.kind + "\" is not a property kind (Color, Vector, Float, Range, 2D, 3D, Cube)");
        if (values != expected)
            return Fail("a " + property.kind + " property takes " + std::to_string(expected) + " default number" + (expected == 1 ? "" : "s"));
        // For a Range the order is default, minimum, maximum, so "0.5 0 1" puts the bounds into
        // defaults[1] and defaults[2], which the next check compares. Equal bounds are accepted.
        for (size_t i = 0; i < expected; ++i)
            if (!ParseNumber(words[4 + i], property.defaults[i]))
                return Fail("\"" + words[4 + i] + "\" is not a number");
        if (property.kind == "Range" && !(property.defaults[1] <= property.defaults[2]))
            return Fail("the range's minimum is above its maximum");
        m_Out.properties.push_back(property);
    }

    void PassStatement(const std::vector<std::string>& words)
    {
        const std::string& verb = words[0];
        // A new pass statement needs an entry here and a branch below; a verb listed without a
        // branch would be accepted and do nothing.
        static const char* const kPassVerbs[] = {"cull", "ztest", "zwrite", "blend", "colormask", "offset", "stencil", "program", "variant"};
        bool known = false;
        for (const char* name : kPassVerbs)
            known = known || verb == name;
        // Tested before CurrentPass so that a misspelt verb is named as unknown even when it
        // stands outside a pass.
        if (!known)
            return Fail("\"" + verb + "\" is not a statement of a shader description");
        DescribedPass* pass = CurrentPass(verb);
        if (pass == nullptr)
            return;
        const size_t count = words.size() - 1;
        std::string error;
        auto usage = [&](const char* text) { Fail(std::string("usage: ") + text); };
        if (verb == "cull")
        {
            if (count != 1)
                return usage("cull off|front|back");
            if (!ParseStateValue(words[1], kCullModes, false, pass->cull, error))
                return Fail(error);
        }
        else if (verb == "ztest")
        {
            if (count != 1)
                return usage("ztest <comparison>");
            if (!ParseStateValue(words[1], kComparisons, false, pass->zTest, error))
                return Fail(error);
        }
        else if (verb == "zwrite")
        {
            if (count != 1)
                return usage("zwrite on|off");
            if (!ParseStateValue(words[1], kSwitches, false, pass->zWrite, error))
                return Fail(error);
        }
        else if (verb == "blend")
        {
            if (count != 2 && count != 4)
                return usage("blend <source> <destination> [<source alpha> <destination alpha>]");
            for (size_t i = 0; i < count; ++i)
                if (!ParseStateValue(words[1 + i], kBlendFactors, false, pass->blend[i], error))
                    return Fail(error);
            // With two factors the alpha pair repeats the colour pair, property names included.
            // "blend srcalpha oneminussrcalpha" fills the four slots with 5, 10, 5, 10.
            if (count == 2)
            {
                pass->blend[2] = pass->blend[0];
                pass->blend[3] = pass->blend[1];
            }
        }
        else if (verb == "colormask")
        {
            if (count != 1)
                return usage("colormask <channels>");
            if (!ParseColorMask(words[1], pass->colorMask, error))
                return Fail(error);
        }
        else if (verb == "offset")
        {
            // A table with one name, used because ParseStateValue needs one; the real input here
            // is a number or a property. Negative and fractional offsets are accepted.
            constexpr NamedValue kNone[] = {{"none", 0}};
            if (count != 2)
                return usage("offset <factor> <units>");
            for (size_t i = 0; i < 2; ++i)
                if (!ParseStateValue(words[1 + i], kNone, true, pass->offset[i], error))
                    return Fail(error);
        }
        else if (verb == "stencil")
        {
            constexpr NamedValue kNone[] = {{"none", 0}};
            if (count != 7)
                return usage("stencil <ref> <read mask> <write mask> <comparison> <pass> <fail> <depth fail>");
            // Slot i comes from word i + 1 throughout this statement: slots 0 to 2 are the
            // reference and the two masks, slot 3 the comparison, slots 4 to 6 the operations for
            // pass, fail and depth fail.
            for (size_t i = 0; i < 3; ++i)
            {
                if (!ParseStateValue(words[1 + i], kNone, true, pass->stencilValues[i], error))
                    return Fail(error);
                const float v = pass->stencilValues[i].value;
                // A property's value is not known while parsing, so the range applies to literal
                // numbers: 255 passes, 256 and 1.5 do not.
                if (pass->stencilValues[i].property.empty() && (v < 0.0f || v > 255.0f || v != std::floor(v)))
                    return Fail("\"" + words[1 + i] + "\" is not a stencil value from 0 to 255");
            }
            if (!ParseStateValue(words[4], kComparisons, false, pass->stencilValues[3], error))
                return Fail(error);
            for (size_t i = 4; i < 7; ++i)
                if (!ParseStateValue(words[1 + i], kStencilOps, false, pass->stencilValues[i], error))
                    return Fail(error);
            // Set last, so a stencil line that fails part-way does not switch the stencil on.
            pass->stencil = true;
        }
        else if (verb == "program")
            Program(*pass, words);
        else if (verb == "variant")
        {
            // Without keywords: the variant drawn when none of the others' keywords is on.
            std::vector<std::string> keywords(words.begin() + 1, words.end());
            // The lists are compared word by word in the written order. Two empty lists are equal
            // as well, so a second bare "variant" is refused.
            for (const std::vector<std::string>& existing : pass->variants)
                if (existing == keywords)
                    return Fail("the variant is described twice");
            pass->variants.push_back(keywords);
        }
    }

    void Program(DescribedPass& pass, const std::vector<std::string>& words)
    {
        DescribedProgram program;
        program.line = m_Line;
        const size_t count = words.size() - 1;
        // The count guards words[1]; a bare "program" ends in the usage message.
        if (count >= 1 && words[1] == "gles2")
            program.platform = kDescribedGLES2;
        else if (count >= 1 && words[1] == "gles3")
            program.platform = kDescribedGLES3;
        else if (count >= 1 && words[1] == "metal")
            program.platform = kDescribedMetal;
        else
            return Fail("usage: program gles2|gles3 <file>, or program metal <file> <vertex function> <fragment function>");
        // Metal takes two more words because one file holds both stages and the functions must be
        // named; the GLSL platforms take the file alone.
        if (program.platform == kDescribedMetal ? count != 4 : count != 2)
            return Fail(program.platform == kDescribedMetal ? "usage: program metal <file> <vertex function> <fragment function>"
                                                            : "usage: program gles2|gles3 <file>");
        program.file = words[2];
        // The emptiness test must come first, since file[0] is read next. Subfolders are allowed,
        // but ".." is refused anywhere in the word, even inside a file name such as "a..b.glsl".
        if (program.file.empty() || program.file[0] == '/' || program.file.find("..") != std::string::npos)
            return Fail("the program file \"" + program.file + "\" must lie beside the description");
        // Keeps at most one program per platform in a pass, so the text for a platform is never
        // ambiguous.
        for (const DescribedProgram& existing : pass.programs)
            if (existing.platform == program.platform)
                return Fail("the pass has a " + words[1] + " program already (line " + std::to_string(existing.line) + ")");
        if (program.platform == kDescribedMetal)
        {
            program.vertexFunction = words[3];
            program.fragmentFunction = words[4];
        }
        if (!ReadTextFile(m_Folder + "/" + program.file, program.text))
            return Fail("cannot read the program file " + m_Folder + "/" + program.file);
        // A std::string can carry a zero byte, but code that reads the text as a C string would
        // stop there and see a shortened program.
        if (program.text.find('\0') != std::string::npos)
            return Fail("the program file " + program.file + " holds a zero byte");
        pass.programs.push_back(program);
    }

    std::string m_Source;
    std::string m_Folder;
    ShaderDescription& m_Out;
    std::vector<std::string>& m_Errors;
    int m_Line = 0;
};
} // namespace ShaderDescriptionDetail

bool ParseShaderDescription(const std::string& text, const std::string& source, const std::string& folder, ShaderDescription& description,
    std::vector<std::string>& errors)
{
    using namespace ShaderDescriptionDetail;
    // The caller's list may already hold messages from other descriptions, so success is judged by
    // whether it grew, not by whether it is empty.
    const size_t before = errors.size();
    // Clears whatever the caller's object held, since the parser appends to its lists and takes a
    // non-empty name for an earlier "shader" statement.
    description = ShaderDescription();
    description.source = source;
    Parser parser(source, folder, description, errors);
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> words;
    int number = 0;
    while (std::getline(lines, line))
    {
        // Counted before the line is split, so blank and unreadable lines keep the later numbers
        // in step with the file.
        ++number;
        if (!SplitDescriptionLine(line, words))
        {
            // Written directly instead of through the parser, whose stored line number still
            // belongs to an earlier statement.
            errors.push_back(source + ":" + std::to_string(number) + ": a quoted word is not closed");
            continue;
        }
        if (!words.empty())
            parser.Line(number, words);
    }
    if (errors.size() == before)
        parser.Finish();
    // Evaluated again because Finish may have added messages of its own.
    return errors.size() == before;
}

bool ParseShaderDescriptionFile(const std::string& path, ShaderDescription& description, std::vector<std::string>& errors)
{
    std::string text;
    if (!ShaderDescriptionDetail::ReadTextFile(path, text))
    {
        errors.push_back(path + ": cannot read the shader description");
        return false;
    }
    // Program files are looked up beside the description: "shaders/a.shader" gives the folder
    // "shaders", and a bare "a.shader" gives ".", the working directory. For "/a.shader" the
    // folder is empty, and the slash that Program adds leads back to the root.
    const size_t slash = path.rfind('/');
    return ParseShaderDescription(text, path, slash == std::string::npos ? "." : path.substr(0, slash), description, errors);
}
