/*
 * Turns a shader description into the bytes of a serialized shader asset. BakeShaderFolder takes
 * the ".shader" files of a folder in name order, BakeShaderFile parses one, and BakeShader does
 * the work for a parsed description. For each pass, variant and platform the program text is first
 * checked, by glslangValidator or by the Metal library, then tokenized and its declarations
 * gathered in a Reflection, from which a vertex and a fragment entry are written. An entry's
 * position in its platform's list is the blob index stored in the parsed form, so list and records
 * have to grow in step. Failures go to one shared error list, and a shader counts as baked when
 * that list has not grown.
 */
#include "Tools/OndrelAssetBaker/ShaderBaker.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "Platform/Metal/MTLLibrary.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Runtime/Shaders/ShaderAssetWriter.h"
#include "Tests/Runtime/Shaders/SubProgramEntryWriter.h"

namespace ShaderBakerDetail
{
namespace W = SubProgramEntryWriter;

// ---- declarations of the program texts --------------------------------------------------------

// The tokens of a text without comments and preprocessor lines.
std::vector<std::string> Tokenize(const std::string& text)
{
    // "uniform vec4 _Tint[2];" becomes uniform, vec4, _Tint, [, 2, ], ; as seven tokens. The
    // reflection functions below match on such sequences and do not look at the raw text.
    std::vector<std::string> tokens;
    size_t i = 0;
    // True while only blanks have been seen on the current line, because a '#' starts a directive
    // there and nowhere else.
    bool lineStart = true;
    while (i < text.size())
    {
        const char c = text[i];
        if (c == '\n')
        {
            lineStart = true;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++i;
            continue;
        }
        if (lineStart && c == '#')
        {
            // Stops on the newline and does not consume it, so the newline branch above sets
            // lineStart again for the next line.
            while (i < text.size() && text[i] != '\n')
                ++i;
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/')
        {
            while (i < text.size() && text[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*')
        {
            // A comment that is not closed swallows the rest of the text; otherwise reading goes
            // on behind the two closing characters.
            const size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 2;
            continue;
        }
        // The cast matters: std::isalnum is undefined for negative values, which a plain char can
        // hold for bytes above 127.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
        {
            size_t j = i;
            // A dot continues a word, so "1.0" and "color.rgb" are one token each, but a dot
            // cannot start one.
            while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_' || text[j] == '.'))
                ++j;
            tokens.push_back(text.substr(i, j - i));
            i = j;
            continue;
        }
        // Double brackets are one token so that a Metal attribute such as [[buffer(0)]] cannot be
        // mistaken for an array size, which ParseDeclarator recognises by a single "[".
        if (c == '[' && i + 1 < text.size() && text[i + 1] == '[')
        {
            tokens.push_back("[[");
            i += 2;
            continue;
        }
        if (c == ']' && i + 1 < text.size() && text[i + 1] == ']')
        {
            tokens.push_back("]]");
            i += 2;
            continue;
        }
        tokens.push_back(std::string(1, c));
        ++i;
    }
    return tokens;
}

// A value type of a declaration: the entry's type word (0 float, 1 int, 2 bool, 5 unsigned),
// rows and columns, and its size and alignment in a std140 (GLSL) or Metal constant block.
struct ValueType
{
    const char* name;
    int type;
    int rows;
    int columns;
    bool matrix;
    int size;
    int align;
};

// In std140 a vec3 fills 12 bytes but is aligned to 16, so a float after a vec3 at offset 0 lands
// at 12. Matrix columns take 16 bytes each, which makes mat2 32 bytes and mat3 48.
constexpr ValueType kGlslTypes[] = {{"float", 0, 1, 1, false, 4, 4}, {"vec2", 0, 1, 2, false, 8, 8}, {"vec3", 0, 1, 3, false, 12, 16},
    {"vec4", 0, 1, 4, false, 16, 16}, {"int", 1, 1, 1, false, 4, 4}, {"ivec2", 1, 1, 2, false, 8, 8}, {"ivec3", 1, 1, 3, false, 12, 16},
    {"ivec4", 1, 1, 4, false, 16, 16}, {"uint", 5, 1, 1, false, 4, 4}, {"uvec4", 5, 1, 4, false, 16, 16}, {"bool", 2, 1, 1, false, 4, 4},
    {"mat2", 0, 2, 2, true, 32, 16}, {"mat3", 0, 3, 3, true, 48, 16}, {"mat4", 0, 4, 4, true, 64, 16}};
// Unlike std140, a Metal float3 fills all of its 16 bytes, so a float after it lands at 16 and not
// at 12. The half types take half the size and alignment of their float counterparts.
constexpr ValueType kMetalTypes[] = {{"float", 0, 1, 1, false, 4, 4}, {"float2", 0, 1, 2, false, 8, 8}, {"float3", 0, 1, 3, false, 16, 16},
    {"float4", 0, 1, 4, false, 16, 16}, {"half", 0, 1, 1, false, 2, 2}, {"half4", 0, 1, 4, false, 8, 8}, {"int", 1, 1, 1, false, 4, 4},
    {"int4", 1, 1, 4, false, 16, 16}, {"uint", 5, 1, 1, false, 4, 4}, {"float4x4", 0, 4, 4, true, 64, 16}, {"float3x3", 0, 3, 3, true, 48, 16}};

// The array length is deduced from the argument, so one function serves both type tables. The
// match is exact, and callers turn the null result for an unknown name into an error, since a
// value of unknown size would leave the offsets after it undefined.
template<size_t N>
const ValueType* FindType(const ValueType (&table)[N], const std::string& name)
{
    for (const ValueType& type : table)
        if (name == type.name)
            return &type;
    return nullptr;
}

struct TextureType
{
    const char* name;
    int dimension; // 2: 2D, 3: 3D, 4: cube
};
// Shadow samplers, like Metal's depth textures below, share the dimension of the plain ones; the
// entry records the shape and not the comparison.
constexpr TextureType kGlslSamplers[] = {{"sampler2D", 2}, {"sampler3D", 3}, {"samplerCube", 4}, {"sampler2DShadow", 2}, {"samplerCubeShadow", 4}};
constexpr TextureType kMetalTextures[] = {{"texture2d", 2}, {"texture3d", 3}, {"texturecube", 4}, {"depth2d", 2}, {"depthcube", 4}};

int RoundUp(int value, int step)
{
    // Works for a non-negative value and a positive step: 20 to 16 gives 35 / 16 * 16 = 32, while
    // 32 stays 32 because 47 / 16 is 2.
    return (value + step - 1) / step * step;
}

constexpr const char* kVectorisedMatrixPrefix = "hlslcc_mtx4x4";

// Vertex inputs by name: the engine's attribute names and their vertex channels.
struct AttributeChannel
{
    const char* name;
    int channel;
};
// Two naming schemes lead to the same channels, so a text may use either. Texture coordinates 0 to
// 3 sit at channels 3 to 6, and the tangent comes last at 7.
constexpr AttributeChannel kAttributeChannels[] = {{"in_POSITION0", 0}, {"_glesVertex", 0}, {"in_NORMAL0", 1}, {"_glesNormal", 1},
    {"in_COLOR0", 2}, {"_glesColor", 2}, {"in_TEXCOORD0", 3}, {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD1", 4}, {"_glesMultiTexCoord1", 4},
    {"in_TEXCOORD2", 5}, {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD3", 6}, {"_glesMultiTexCoord3", 6}, {"in_TANGENT0", 7},
    {"_glesTANGENT", 7}};

// The entry fields a program's declarations give.
struct Reflection
{
    // Bit n is set when the vertex stage reads channel n; bit 0 is the position, which
    // MakeGlslEntry tests for.
    uint32_t sourceMap = 0;
    std::vector<std::pair<uint32_t, uint32_t>> bindings;
    // Collects the GLSL uniforms declared outside any block. The Metal path leaves it empty.
    W::Block global;
    std::vector<W::Block> buffers;
    std::vector<W::Resource> resources;
    std::set<std::string> names; // every parameter and texture, to keep one of each
    // Both counters run on from the vertex to the fragment stage of a GLSL program, because one
    // Reflection is passed through both. Resetting them in between would give two textures the
    // same unit or two uniforms the same offset.
    int nextTextureUnit = 0;
    int globalOffset = 0;

    // Records a channel once, however often it is declared. Channel 3 sets bit value 8 in
    // sourceMap and adds the pair (3, 15).
    void Bind(int channel)
    {
        if ((sourceMap & (1u << channel)) != 0)
            return;
        sourceMap |= 1u << channel;
        bindings.emplace_back(static_cast<uint32_t>(channel), static_cast<uint32_t>(12 + channel));
    }
};

// Adds one value to a block at the next offset of its layout; a "hlslcc_mtx4x4" vec4 array is the
// matrix (or matrix array) it stands for.
void AddValue(W::Block& block, int& offset, const ValueType& type, const std::string& name, int arraySize, bool metal)
{
    W::Parameter parameter;
    parameter.name = name;
    parameter.type = static_cast<uint32_t>(type.type);
    parameter.rows = static_cast<uint32_t>(type.rows);
    parameter.columns = static_cast<uint32_t>(type.columns);
    parameter.isMatrix = type.matrix;
    parameter.arraySize = static_cast<uint32_t>(arraySize);
    // Size and alignment are worked out from the declared type before a vectorised matrix is
    // renamed below. That stays correct because four vec4 elements and one mat4 both take 64
    // bytes.
    int size = type.size;
    int align = type.align;
    // An array size of 0 means a plain value. For "float w[3]" GLSL gives a stride of 16 and 48
    // bytes in all, Metal a stride of 4 and 12 bytes.
    if (arraySize > 0)
    {
        // GLSL's std140 arrays step by 16 bytes; Metal's by the element's aligned size.
        const int stride = metal ? RoundUp(type.size, type.align) : RoundUp(type.size, 16);
        size = stride * arraySize;
        align = metal ? type.align : 16;
    }
    // Applies to GLSL arrays whose length is a multiple of four. "vec4 hlslcc_mtx4x4_Bones[8]"
    // becomes the matrix array _Bones with arraySize 2, and with [4] it would be a single matrix
    // with arraySize 0.
    if (!metal && !type.matrix && type.columns == 4 && arraySize > 0 && arraySize % 4 == 0 && name.rfind(kVectorisedMatrixPrefix, 0) == 0)
    {
        parameter.name = name.substr(std::char_traits<char>::length(kVectorisedMatrixPrefix));
        parameter.isMatrix = true;
        parameter.rows = 4;
        parameter.columns = 4;
        parameter.arraySize = arraySize == 4 ? 0u : static_cast<uint32_t>(arraySize / 4);
    }
    // The offset is aligned before it is stored and advanced by the size afterwards. With offset
    // 12 a vec4 is placed at 16 and leaves the offset at 32. The end is not padded here; callers
    // round the block size up once all values are in.
    offset = RoundUp(offset, align);
    parameter.index = static_cast<uint32_t>(offset);
    offset += size;
    block.parameters.push_back(parameter);
}

// One declaration "type name [N]" at tokens[i...]; advances i past it. False when it is not one.
bool ParseDeclarator(const std::vector<std::string>& tokens, size_t& i, std::string& typeName, std::string& name, int& arraySize)
{
    // Precision, address space and const words say nothing about layout, so they are dropped in
    // front of the type in both languages.
    static const char* const kSkipped[] = {"lowp", "mediump", "highp", "const", "constant", "device", "thread"};
    auto skipped = [&](const std::string& word) {
        for (const char* s : kSkipped)
            if (word == s)
                return true;
        return false;
    };
    while (i < tokens.size() && skipped(tokens[i]))
        ++i;
    // Needs at least a type and a name. On failure i may already have moved past qualifiers, so
    // callers stop parsing the declaration list instead of trying again from i.
    if (i + 1 >= tokens.size())
        return false;
    typeName = tokens[i++];
    if (i < tokens.size() && tokens[i] == "<")
    {
        // A templated Metal type: texture2d<half>.
        while (i < tokens.size() && tokens[i] != ">")
            ++i;
        // Steps over the ">" so that the type is reported as texture2d, which is how
        // kMetalTextures lists it.
        ++i;
    }
    // Metal passes constant buffers by reference: "constant Globals& g" gives the type Globals and
    // the name g.
    if (i < tokens.size() && tokens[i] == "&")
        ++i;
    if (i >= tokens.size())
        return false;
    name = tokens[i++];
    arraySize = 0;
    // Takes the three tokens "[", N and "]". A following Metal attribute starts with the token
    // "[[" and is left for the caller to read.
    if (i + 2 < tokens.size() && tokens[i] == "[" && tokens[i + 2] == "]")
    {
        arraySize = std::atoi(tokens[i + 1].c_str());
        i += 3;
    }
    return true;
}

// The declarations of one GLSL stage text: vertex inputs (vertex stage), default-block uniforms,
// std140 uniform blocks and samplers. False with the reason.
bool ReflectGlslStage(const std::string& text, bool vertexStage, Reflection& out, std::string& error)
{
    // Walks the tokens once and acts on the words layout, uniform and, in the vertex stage,
    // attribute or in. Other tokens are stepped over one at a time.
    const std::vector<std::string> tokens = Tokenize(text);
    size_t i = 0;
    // Only depth 0 is examined, so locals in function bodies and members of structs are not taken
    // for inputs or uniforms. The braces of a uniform block do not count here, as the uniform
    // branch consumes them itself.
    int depth = 0;
    while (i < tokens.size())
    {
        const std::string& token = tokens[i];
        if (token == "{")
        {
            ++depth;
            ++i;
            continue;
        }
        if (token == "}")
        {
            --depth;
            ++i;
            continue;
        }
        if (depth != 0)
        {
            ++i;
            continue;
        }
        // layout( ... ) before a declaration.
        if (token == "layout")
        {
            // Skips the whole qualifier, so "layout(location = 0) in vec4 in_POSITION0;" goes on
            // at "in". Its numbers are not used: channels come from the names and texture units
            // from the order of declaration.
            while (i < tokens.size() && tokens[i] != ")")
                ++i;
            ++i;
            continue;
        }
        if (token == "uniform")
        {
            ++i;
            // A block: uniform Name { members } ;
            if (i + 1 < tokens.size() && tokens[i + 1] == "{")
            {
                W::Block block;
                block.name = tokens[i];
                i += 2;
                // Each block has its own layout starting at 0, apart from globalOffset, which
                // belongs to the uniforms outside blocks.
                int offset = 0;
                while (i < tokens.size() && tokens[i] != "}")
                {
                    std::string typeName, name;
                    int arraySize = 0;
                    if (!ParseDeclarator(tokens, i, typeName, name, arraySize) || i >= tokens.size() || tokens[i] != ";")
                    {
                        error = "cannot read a member of the uniform block " + block.name;
                        return false;
                    }
                    ++i;
                    const ValueType* type = FindType(kGlslTypes, typeName);
                    if (type == nullptr)
                    {
                        error = "the uniform block " + block.name + " has a member of type " + typeName + ", which the baker cannot lay out";
                        return false;
                    }
                    AddValue(block, offset, *type, name, arraySize, false);
                }
                ++i; // }
                while (i < tokens.size() && tokens[i] != ";")
                    ++i; // an instance name
                ++i;
                // A vec4 followed by a float ends at 20, which makes the block 32 bytes long.
                block.size = static_cast<uint32_t>(RoundUp(offset, 16));
                // A block that both stages declare is kept once, in the form the first stage gave
                // it. Its members have still been parsed, so a type that cannot be laid out is
                // reported from either stage.
                bool known = false;
                for (const W::Block& existing : out.buffers)
                    known = known || existing.name == block.name;
                if (!known)
                {
                    W::Resource binding;
                    binding.name = block.name;
                    binding.kind = 1;
                    // Read before the push below, so it is the index the block is about to get in
                    // out.buffers. Swapping the two pushes would shift the number by one.
                    binding.a = static_cast<uint32_t>(out.buffers.size());
                    out.resources.push_back(binding);
                    out.buffers.push_back(block);
                }
                continue;
            }
            std::string typeName, name;
            int arraySize = 0;
            if (!ParseDeclarator(tokens, i, typeName, name, arraySize))
            {
                error = "cannot read a uniform declaration";
                return false;
            }
            // Passes over whatever else stands before the semicolon, such as an initial value.
            while (i < tokens.size() && tokens[i] != ";")
                ++i;
            ++i;
            // The declaration has been consumed by now, so a repeated name can be left without
            // moving i. Adding it again would give one uniform two offsets or one sampler two
            // units.
            if (!out.names.insert(name).second)
                continue; // declared by the other stage as well
            for (const TextureType& sampler : kGlslSamplers)
                if (typeName == sampler.name)
                {
                    W::Resource texture;
                    texture.name = name;
                    texture.kind = 0;
                    // Units are handed out in order of declaration, vertex stage first: the first
                    // sampler gets 0, the next new one 1.
                    texture.a = static_cast<uint32_t>(out.nextTextureUnit++);
                    // GLSL has no separate sampler object to point to; the same filler value is
                    // used for a Metal texture without a matching sampler.
                    texture.b = W::TextureWord(0xFFFFFFu, static_cast<uint32_t>(sampler.dimension));
                    out.resources.push_back(texture);
                    // The emptied name tells the code after the loop that the declaration was a
                    // sampler. A parsed type cannot be empty, because Tokenize emits no empty
                    // tokens.
                    typeName.clear();
                    break;
                }
            if (typeName.empty())
                continue;
            const ValueType* type = FindType(kGlslTypes, typeName);
            if (type == nullptr)
            {
                error = "the uniform " + name + " is of type " + typeName + ", which the baker does not know";
                return false;
            }
            AddValue(out.global, out.globalOffset, *type, name, arraySize, false);
            continue;
        }
        // In the fragment stage "in" declares a value interpolated from the vertex stage and not a
        // vertex channel, hence the test for the stage.
        if (vertexStage && (token == "attribute" || token == "in"))
        {
            ++i;
            std::string typeName, name;
            int arraySize = 0;
            if (!ParseDeclarator(tokens, i, typeName, name, arraySize))
            {
                error = "cannot read a vertex input declaration";
                return false;
            }
            while (i < tokens.size() && tokens[i] != ";")
                ++i;
            ++i;
            // Stays -1 for a name outside the table. That is an error and not a skipped input,
            // because no channel would be bound to feed it.
            int channel = -1;
            for (const AttributeChannel& attribute : kAttributeChannels)
                if (name == attribute.name)
                    channel = attribute.channel;
            if (channel < 0)
            {
                error = "the vertex input " + name + " is none of the engine's (in_POSITION0, in_NORMAL0, in_COLOR0, in_TEXCOORD0 to 3, in_TANGENT0)";
                return false;
            }
            out.Bind(channel);
            continue;
        }
        ++i;
    }
    return true;
}

// The structs of a Metal text by name, each a list of (type, name, array size, attribute index).
struct MetalMember
{
    // Holds what both uses of a struct need: type and array size lay out a constant buffer, while
    // the attribute index gives the vertex channel of a stage input. An attribute of -1 means that
    // the member has none.
    std::string type;
    std::string name;
    int arraySize = 0;
    int attribute = -1;
};

std::map<std::string, std::vector<MetalMember>> MetalStructs(const std::vector<std::string>& tokens)
{
    std::map<std::string, std::vector<MetalMember>> structs;
    // Looks for the sequence "struct", name, "{", so a struct that is merely mentioned as a type
    // is passed over.
    for (size_t i = 0; i + 2 < tokens.size(); ++i)
    {
        if (tokens[i] != "struct" || tokens[i + 2] != "{")
            continue;
        std::vector<MetalMember>& members = structs[tokens[i + 1]];
        size_t j = i + 3;
        while (j < tokens.size() && tokens[j] != "}")
        {
            MetalMember member;
            if (!ParseDeclarator(tokens, j, member.type, member.name, member.arraySize))
                break;
            // Searches the rest of the member for its attribute. [[attribute(3)]] is tokenized as
            // [[, attribute, (, 3, ), ]], which puts the number two tokens after the word.
            while (j < tokens.size() && tokens[j] != ";")
            {
                if (tokens[j] == "attribute" && j + 2 < tokens.size())
                    member.attribute = std::atoi(tokens[j + 2].c_str());
                ++j;
            }
            ++j;
            members.push_back(member);
        }
        // Goes on behind the members already read; the loop's own increment steps over the closing
        // brace.
        i = j;
    }
    return structs;
}

// The parameters of one Metal entry function: its stage-in attributes (vertex), constant
// buffers and textures.
bool ReflectMetalFunction(const std::string& text, const std::string& function, bool vertexStage, Reflection& out, std::string& error)
{
    const std::vector<std::string> tokens = Tokenize(text);
    const auto structs = MetalStructs(tokens);
    size_t i = 0;
    // Matches four tokens in a row: the stage word, a return type of one token, the function name
    // and "(". Without a match i runs to the end of the range, which is what the test after the
    // loop detects.
    for (; i + 3 < tokens.size(); ++i)
        if (tokens[i] == (vertexStage ? "vertex" : "fragment") && tokens[i + 2] == function && tokens[i + 3] == "(")
            break;
    if (i + 3 >= tokens.size())
    {
        error = std::string("the Metal text has no ") + (vertexStage ? "vertex" : "fragment") + " function " + function;
        return false;
    }
    // Moves past those four tokens to the first parameter.
    i += 4;
    std::map<std::string, int> samplers; // sampler name to its index
    struct Texture
    {
        std::string name;
        int dimension;
        int index;
    };
    // Textures are held back until the whole list has been read, since a texture's sampler may
    // come after it in the parameters.
    std::vector<Texture> textures;
    while (i < tokens.size() && tokens[i] != ")")
    {
        std::string typeName, name;
        int arraySize = 0;
        if (!ParseDeclarator(tokens, i, typeName, name, arraySize))
            break;
        std::string attribute;
        int attributeIndex = -1;
        while (i < tokens.size() && tokens[i] != "," && tokens[i] != ")")
        {
            // For [[texture(1)]] the word after the brackets becomes the attribute and the number
            // two tokens later its index. [[stage_in]] has no parentheses and leaves the index at
            // -1.
            if (tokens[i] == "[[" && i + 1 < tokens.size())
            {
                attribute = tokens[i + 1];
                if (i + 3 < tokens.size() && tokens[i + 2] == "(")
                    attributeIndex = std::atoi(tokens[i + 3].c_str());
                // The attribute's own parentheses do not end the parameter list.
                while (i < tokens.size() && tokens[i] != "]]")
                    ++i;
            }
            ++i;
        }
        if (i < tokens.size() && tokens[i] == ",")
            ++i;
        // A fragment function's stage_in holds interpolated values. It matches none of the
        // branches below either and adds nothing to the reflection.
        if (attribute == "stage_in" && vertexStage)
        {
            auto found = structs.find(typeName);
            if (found == structs.end())
            {
                error = "the Metal stage input " + typeName + " is not a struct of the text";
                return false;
            }
            for (const MetalMember& member : found->second)
            {
                // The attribute number is used as the channel itself, with no lookup by name as in
                // GLSL. Valid numbers are therefore the channels of kAttributeChannels, 0 to 7.
                if (member.attribute < 0 || member.attribute > 7)
                {
                    error = "the Metal stage input member " + member.name + " needs [[attribute(n)]] with n the vertex channel (0 to 7)";
                    return false;
                }
                out.Bind(member.attribute);
            }
        }
        else if (attribute == "buffer")
        {
            auto found = structs.find(typeName);
            if (found == structs.end())
            {
                error = "the Metal constant buffer " + name + " is of type " + typeName + ", which is not a struct of the text";
                return false;
            }
            W::Block block;
            // The block is named after the struct and not after the parameter, so "constant
            // Globals& g" is found as Globals.
            block.name = typeName;
            int offset = 0;
            for (const MetalMember& member : found->second)
            {
                const ValueType* type = FindType(kMetalTypes, member.type);
                if (type == nullptr)
                {
                    error = "the Metal constant buffer " + typeName + " has a member of type " + member.type + ", which the baker cannot lay out";
                    return false;
                }
                AddValue(block, offset, *type, member.name, member.arraySize, true);
            }
            block.size = static_cast<uint32_t>(RoundUp(offset, 16));
            W::Resource binding;
            binding.name = typeName;
            binding.kind = 1;
            // Here the number is the buffer index written in the Metal text, while the GLSL path
            // stores the block's position in its list.
            binding.a = static_cast<uint32_t>(attributeIndex);
            out.resources.push_back(binding);
            out.buffers.push_back(block);
        }
        else if (attribute == "texture")
        {
            // No listed texture type has dimension 0, so it marks a type that was not found.
            int dimension = 0;
            for (const TextureType& texture : kMetalTextures)
                if (typeName == texture.name)
                    dimension = texture.dimension;
            if (dimension == 0)
            {
                error = "the Metal texture " + name + " is of type " + typeName + ", which the baker does not know";
                return false;
            }
            textures.push_back({name, dimension, attributeIndex});
        }
        else if (attribute == "sampler")
            samplers[name] = attributeIndex;
    }
    for (const Texture& texture : textures)
    {
        // Texture and sampler are paired by name: _MainTex uses the sampler parameter called
        // sampler_MainTex, wherever it stands in the list.
        auto sampler = samplers.find("sampler" + texture.name);
        W::Resource resource;
        resource.name = texture.name;
        resource.kind = 0;
        resource.a = static_cast<uint32_t>(texture.index);
        resource.b = W::TextureWord(sampler != samplers.end() ? static_cast<uint32_t>(sampler->second) : 0xFFFFFFu,
            static_cast<uint32_t>(texture.dimension));
        out.resources.push_back(resource);
    }
    return true;
}

// ---- validation -----------------------------------------------------------------------------

bool IsIdentifier(const std::string& word)
{
    // Keywords are placed unquoted into the validator's shell command and into "#define" lines. A
    // blank or punctuation there would change what the command or the define means, so letters,
    // digits and underscores are all that is accepted, with no digit first.
    if (word.empty() || std::isdigit(static_cast<unsigned char>(word[0])))
        return false;
    for (char c : word)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// glslangValidator over one stage of a program file with the stage's section and the variant's
// keywords defined. Its messages ("ERROR: <file>:<line>: ...") name the file and line.
class GlslValidator
{
public:
    explicit GlslValidator(const ShaderBakeOptions& options) : m_Options(options) {}

    bool Validate(const std::string& path, const char* stage, const std::vector<std::string>& keywords, std::vector<std::string>& errors)
    {
        // With validation switched off a stage counts as valid and no process is started. This
        // affects the GLSL platforms; ValidateMetal does not look at the option.
        if (!m_Options.validate)
            return true;
        // The path is put between single quotes in the command below, and a quote inside it would
        // end the quoting early.
        if (path.find('\'') != std::string::npos)
        {
            errors.push_back(path + ": the path of a program text may not hold a quote");
            return false;
        }
        // The stage name picks the define that opens the matching section of the text: "vert"
        // gives -DVERTEX and "frag" gives -DFRAGMENT.
        std::string command = m_Options.validator + " -l -S " + stage + " -D" + (std::string(stage) == "vert" ? "VERTEX" : "FRAGMENT");
        for (const std::string& keyword : keywords)
            command += " -D" + keyword;
        // popen in read mode captures standard output alone, so error output is redirected into
        // it.
        command += " '" + path + "' 2>&1";
        // The command holds stage, keywords and path and so identifies the check completely. A
        // file shared by several passes is run once per stage and variant; a remembered failure
        // returns false without adding its messages a second time.
        auto cached = m_Results.find(command);
        if (cached != m_Results.end())
            return cached->second;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
        {
            errors.push_back(path + ": cannot run " + m_Options.validator);
            return m_Results[command] = false;
        }
        std::string output;
        char buffer[512];
        // fgets may return part of a long line. The pieces are joined first and split into lines
        // later, so the buffer size does not cut a message.
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
            output += buffer;
        const int status = pclose(pipe);
        if (status == 0)
            return m_Results[command] = true;
        // The validator's own lines name the file and line; keep the first error lines.
        bool named = false;
        // Walks the collected output line by line; the last line may lack a newline.
        size_t start = 0;
        while (start < output.size())
        {
            size_t end = output.find('\n', start);
            if (end == std::string::npos)
                end = output.size();
            const std::string line = output.substr(start, end - start);
            start = end + 1;
            const std::string prefix = "ERROR: " + path + ":";
            if (line.rfind(prefix, 0) == 0)
            {
                // Drops the seven characters of "ERROR: ", so the message starts with file and
                // line, and adds the stage and the variant, because the same line may fail under
                // one set of keywords and pass under another.
                errors.push_back(line.substr(7) + " (" + stage + " stage" + (keywords.empty() ? "" : ", variant " + Join(keywords)) + ")");
                named = true;
            }
        }
        // Covers failures that do not mention the file, such as a missing executable. The whole
        // output is then reported, so a refusal does not go without a message.
        if (!named)
            errors.push_back(path + ": " + m_Options.validator + " refused the " + stage + " stage" +
                (output.empty() ? std::string(" (is glslang-tools installed?)") : ":\n" + output));
        return m_Results[command] = false;
    }

    // Gives "A B" for two keywords and an empty text for none. BakeShader passes the same form to
    // the keyword set of each record.
    static std::string Join(const std::vector<std::string>& words)
    {
        std::string text;
        for (const std::string& word : words)
            text += (text.empty() ? "" : " ") + word;
        return text;
    }

private:
    // Held by reference: the options have to outlive the validator, as they do inside BakeShader.
    const ShaderBakeOptions& m_Options;
    // Results by full command line, kept for as long as the validator exists, which is the baking
    // of one shader.
    std::map<std::string, bool> m_Results;
};

// The program text of a variant: its keywords defined after the version line (or first).
std::string VariantText(const std::string& text, const std::vector<std::string>& keywords)
{
    if (keywords.empty())
        return text;
    std::string defines;
    for (const std::string& keyword : keywords)
        defines += "#define " + keyword + " 1\n";
    // GLSL requires "#version" to come before other directives, so the defines go on the line
    // after it. "#version 300 es" with the keyword FOG continues with "#define FOG 1" and then the
    // rest of the text.
    if (text.rfind("#version", 0) == 0)
    {
        const size_t end = text.find('\n');
        // A text that is nothing but the version line gets a newline first, otherwise the first
        // define would be joined to it.
        return end == std::string::npos ? text + "\n" + defines : text.substr(0, end + 1) + defines + text.substr(end + 1);
    }
    return defines + text;
}

// The Metal program blob: the source offset, the function name and its zero, the source.
std::string MetalCode(const std::string& function, const std::string& source)
{
    // Four bytes for the offset itself, the name and its zero. A function called "vs_main" gives 4
    // + 7 + 1 = 12, where the source begins.
    const uint32_t offset = static_cast<uint32_t>(4 + function.size() + 1);
    std::string code(4, '\0');
    // Writes the offset byte by byte, lowest first, so the blob does not depend on the byte order
    // of the machine that bakes: 12 is stored as 0C 00 00 00.
    for (int i = 0; i < 4; ++i)
        code[static_cast<size_t>(i)] = static_cast<char>((offset >> (8 * i)) & 0xFFu);
    code += function;
    code.push_back('\0');
    code += source;
    return code;
}

// Compiles the text and looks up both entry functions. A compile failure ends the check at once,
// since there is no library to search.
bool ValidateMetal(const DescribedProgram& program, const std::string& folder, std::vector<std::string>& errors)
{
    NSRef<MTLCompileError> error;
    NSRef<MTLLibrary> library = MTLLibrary::Compile(program.text, &error, true);
    const std::string where = folder + "/" + program.file;
    if (!library)
    {
        errors.push_back(where + ": the Metal text does not compile: " + (error ? error->LocalizedDescription() : std::string("no reason")));
        return false;
    }
    bool good = true;
    // Both functions are checked before returning, so two missing ones give two messages. The type
    // is compared too: a fragment function named as the vertex function is refused.
    for (const auto& [name, type] : {std::make_pair(program.vertexFunction, uint32_t(MTLFunctionTypeVertex)),
             std::make_pair(program.fragmentFunction, uint32_t(MTLFunctionTypeFragment))})
    {
        NSRef<MTLFunction> function = library->NewFunctionWithName(name);
        if (!function || function->FunctionType() != type)
        {
            errors.push_back(where + ": the Metal text has no " + (type == MTLFunctionTypeVertex ? "vertex" : "fragment") + " function " + name);
            good = false;
        }
    }
    return good;
}

// ---- the parsed form ------------------------------------------------------------------------

SerializedShaderFloatValue StateValue(const DescribedStateValue& value)
{
    // The literal number is stored in any case. The name is set only when the description ties the
    // state to a property, and otherwise keeps its default.
    SerializedShaderFloatValue out(value.value);
    if (!value.property.empty())
        out.name.Init(value.property.c_str());
    return out;
}

void FillTags(SerializedTagMap& map, const std::vector<std::pair<std::string, std::string>>& tags)
{
    for (const auto& [name, value] : tags)
        map.tags.emplace(GetShaderTagID(name.c_str()), GetShaderTagID(value.c_str()));
}

// Translates one property by the kind written in the description. Kinds other than Color, Vector,
// Float and Range are treated as textures, and the four default numbers are copied whatever the
// kind.
SerializedProperty MakeProperty(const DescribedProperty& described)
{
    SerializedProperty property;
    property.m_Name = described.name.c_str();
    property.m_Description = described.description.c_str();
    if (described.kind == "Color")
        property.m_Type = kSerializedPropertyColor;
    else if (described.kind == "Vector")
        property.m_Type = kSerializedPropertyVector;
    else if (described.kind == "Float")
        property.m_Type = kSerializedPropertyFloat;
    else if (described.kind == "Range")
        property.m_Type = kSerializedPropertyFloatAlternate;
    else
    {
        property.m_Type = kSerializedPropertyTexture;
        property.m_DefTexture.m_DefaultName = described.defaultTexture.c_str();
        // Uses the same numbers as TextureType: 2 for 2D, 3 for 3D and 4 for the remaining kind,
        // the cube.
        property.m_DefTexture.m_TexDim = described.kind == "2D" ? 2 : described.kind == "3D" ? 3 : 4;
    }
    for (int i = 0; i < 4; ++i)
        property.m_DefValue[i] = described.defaults[i];
    return property;
}

// Copies the render state of one pass. The LOD is the subshader's, passed in because the pass
// description does not supply it here.
void FillState(SerializedShaderState& state, const DescribedPass& pass, int lod)
{
    state.m_Name = pass.name.c_str();
    state.zClip = SerializedShaderFloatValue(1.0f);
    state.zTest = StateValue(pass.zTest);
    state.zWrite = StateValue(pass.zWrite);
    state.culling = StateValue(pass.cull);
    state.offsetFactor = StateValue(pass.offset[0]);
    state.offsetUnits = StateValue(pass.offset[1]);
    // Only the first blend state is filled; the others keep the defaults of the form. pass.blend
    // is ordered source, destination, source alpha, destination alpha.
    SerializedShaderRTBlendState& blend = state.rtBlend[0];
    blend.srcBlend = StateValue(pass.blend[0]);
    blend.destBlend = StateValue(pass.blend[1]);
    blend.srcBlendAlpha = StateValue(pass.blend[2]);
    blend.destBlendAlpha = StateValue(pass.blend[3]);
    blend.colMask = StateValue(pass.colorMask);
    // A stored state's stencil comparison defaults to 0, which would turn stenciling on: passes
    // without stencil compare always and mask nothing.
    if (pass.stencil)
    {
        // stencilValues is ordered reference, read mask, write mask, comparison, pass, fail and
        // depth fail; this block takes the first three and the loop below the other four.
        state.stencilRef = StateValue(pass.stencilValues[0]);
        state.stencilReadMask = StateValue(pass.stencilValues[1]);
        state.stencilWriteMask = StateValue(pass.stencilValues[2]);
    }
    else
    {
        state.stencilReadMask = SerializedShaderFloatValue(255.0f);
        state.stencilWriteMask = SerializedShaderFloatValue(255.0f);
    }
    // The description has one set of stencil operations, so the general, front and back operations
    // all receive the same values.
    for (SerializedStencilOp* op : {&state.stencilOp, &state.stencilOpFront, &state.stencilOpBack})
    {
        if (pass.stencil)
        {
            op->comp = StateValue(pass.stencilValues[3]);
            op->pass = StateValue(pass.stencilValues[4]);
            op->fail = StateValue(pass.stencilValues[5]);
            op->zFail = StateValue(pass.stencilValues[6]);
        }
        else
            op->comp = SerializedShaderFloatValue(8.0f);
    }
    FillTags(state.m_Tags, pass.tags);
    state.m_LOD = lod;
}

// Returns the first program for the platform, or null when the pass has none. The pointer leads
// into the pass and is valid as long as the description is neither changed nor destroyed.
const DescribedProgram* ProgramOf(const DescribedPass& pass, DescribedPlatform platform)
{
    for (const DescribedProgram& program : pass.programs)
        if (program.platform == platform)
            return &program;
    return nullptr;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "a/b/x.shader" gives "a/b". A bare file name gives ".", so that adding "/" and a program
    // file still makes a path relative to the working directory.
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The text a variant compiles to as far as declarations go: the "#ifdef", "#ifndef", "#else" and
// "#endif" blocks over keywords resolved for the variant's keywords, so that what a block of
// another variant declares is not reflected. The stage sections ("VERTEX", "FRAGMENT") and any
// other directive stay as they are.
std::string ResolveVariantBlocks(const std::string& text, const std::vector<std::string>& keywords)
{
    // One open conditional block; the vector below is used as a stack with the innermost block
    // last.
    struct Block
    {
        bool kept;   // a stage section or another directive: left in the text
        bool active; // for a resolved block: whether its current branch is taken
    };
    std::vector<Block> blocks;
    // A line survives when no open keyword block is on its untaken branch, at any depth. Kept
    // blocks are passed over here, as their branches are decided later by the stage split or the
    // shader compiler.
    const auto active = [&] {
        for (const Block& block : blocks)
            if (!block.kept && !block.active)
                return false;
        return true;
    };
    std::string out;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t first = line.find_first_not_of(" \t");
        const std::string trimmed = first == std::string::npos ? std::string() : line.substr(first);
        std::istringstream words(trimmed);
        std::string directive, name;
        words >> directive >> name;
        bool keep = true;
        if (directive == "#ifdef" || directive == "#ifndef" || directive == "#if")
        {
            // Expressions after "#if" are not evaluated. Such blocks stay in the text whole, with
            // all their branches.
            const bool stage = directive == "#if" || name == "VERTEX" || name == "FRAGMENT";
            const bool defined = std::find(keywords.begin(), keywords.end(), name) != keywords.end();
            // Asked before the new block is pushed, because the directive line belongs to the
            // surrounding block. The lines of a keyword block itself are dropped: with FOG
            // defined, "#ifdef FOG", A, "#else", B, "#endif" leaves just A.
            keep = stage && active();
            blocks.push_back(Block{stage, directive == "#ifdef" ? defined : !defined});
        }
        else if ((directive == "#else" || directive == "#endif") && !blocks.empty())
        {
            Block& block = blocks.back();
            // Flipping is enough, as a block has two branches. For a kept block the flag is not
            // read, so the flip has no effect.
            if (directive == "#else")
                block.active = !block.active;
            // Copied out because the pop below destroys the element that block refers to. The pop
            // comes before active(), so that an "#endif" is judged by the blocks that remain open
            // around it.
            const bool kept = block.kept;
            if (directive == "#endif")
                blocks.pop_back();
            keep = kept && active();
        }
        else
            keep = active();
        if (keep)
            out += line + "\n";
    }
    return out;
}

// The entry of a GLSL program text (both stages in one text): the declarations of both stages.
bool MakeGlslEntry(const std::string& text, int32_t programType, const std::vector<std::string>& keywords, W::Entry& entry, std::string& error)
{
    std::string stages[kGlslStageSlotCount];
    // Keyword blocks are resolved before the stages are split, so each stage text holds just the
    // declarations this variant sees.
    const std::string variant = ResolveVariantBlocks(text, keywords);
    SplitGlslStagesGLES(variant.data(), variant.size(), stages);
    if (stages[kGlslStageVertex].empty() || stages[kGlslStageFragment].empty())
    {
        error = "the text needs an \"#ifdef VERTEX\" and an \"#ifdef FRAGMENT\" section";
        return false;
    }
    // One Reflection serves both stages, vertex first. Names, offsets and texture units carry
    // over, so a uniform used by both appears once.
    Reflection reflection;
    if (!ReflectGlslStage(stages[kGlslStageVertex], true, reflection, error) || !ReflectGlslStage(stages[kGlslStageFragment], false, reflection, error))
        return false;
    // A vertex program that builds its vertices from the vertex index (a draw without vertex
    // buffers) is the one that needs no position channel.
    if ((reflection.sourceMap & 1u) == 0 && stages[kGlslStageVertex].find("gl_VertexID") == std::string::npos)
    {
        error = "the vertex stage reads no position (in_POSITION0 or _glesVertex)";
        return false;
    }
    entry.version = kBakedEntryVersion;
    entry.programType = static_cast<uint32_t>(programType);
    entry.keywords = keywords;
    // The stored code is the full text with the keywords defined on top. The resolved text served
    // the reflection and is not stored.
    entry.code = VariantText(text, keywords);
    entry.sourceMap = reflection.sourceMap;
    entry.bindings = reflection.bindings;
    // Done after both stages, when globalOffset covers all their uniforms. Offset 68, a mat4 and a
    // float, gives a size of 80.
    reflection.global.size = static_cast<uint32_t>(RoundUp(reflection.globalOffset, 16));
    // The global block comes first even when it is empty. Block numbers in the resources count
    // from the first named buffer, so number 0 is entry.blocks[1].
    entry.blocks = {reflection.global};
    entry.blocks.insert(entry.blocks.end(), reflection.buffers.begin(), reflection.buffers.end());
    entry.resources = reflection.resources;
    return true;
}

// Builds the entry of one Metal function. Unlike GLSL, each stage has its own Reflection, so a
// buffer or texture used by both functions is listed in both entries.
bool MakeMetalEntry(const DescribedProgram& program, bool vertexStage, const std::vector<std::string>& keywords, W::Entry& entry, std::string& error)
{
    const std::string& function = vertexStage ? program.vertexFunction : program.fragmentFunction;
    Reflection reflection;
    if (!ReflectMetalFunction(ResolveVariantBlocks(program.text, keywords), function, vertexStage, reflection, error))
        return false;
    entry.version = kBakedEntryVersion;
    entry.programType = static_cast<uint32_t>(vertexStage ? kBakedMetalVertexProgramType : kBakedMetalFragmentProgramType);
    entry.keywords = keywords;
    std::string defines;
    for (const std::string& keyword : keywords)
        defines += "#define " + keyword + " 1\n";
    // The defines can go straight to the front, as Metal has no version line. Both entries hold
    // the whole text and differ in the function name in front of it.
    entry.code = MetalCode(function, defines + program.text);
    entry.sourceMap = reflection.sourceMap;
    entry.bindings = reflection.bindings;
    // The global block is empty for Metal but still takes the first place, so the order of blocks
    // matches the GLSL entries.
    entry.blocks = {reflection.global};
    entry.blocks.insert(entry.blocks.end(), reflection.buffers.begin(), reflection.buffers.end());
    entry.resources = reflection.resources;
    return true;
}
} // namespace ShaderBakerDetail

// Bakes one description. baked is reset at the start and may be partly filled when the result is
// false, so callers should use it only on success.
bool BakeShader(const ShaderDescription& description, const ShaderBakeOptions& options, BakedShader& baked, std::vector<std::string>& errors)
{
    using namespace ShaderBakerDetail;
    namespace A = ShaderAssetWriter;
    // The list may already hold errors of other shaders, so success is judged by whether it grew
    // and not by whether it is empty.
    const size_t before = errors.size();
    const std::string folder = FolderOf(description.source);
    GlslValidator validator(options);
    baked = BakedShader();
    baked.name = description.name;
    baked.assetName = description.assetName;
    baked.form.m_Name = description.name.c_str();
    for (const DescribedProperty& property : description.properties)
        baked.form.m_PropInfo.m_Props.push_back(MakeProperty(property));

    // One list of written entries for each platform; a record's blob index counts within its own
    // list.
    std::vector<W::Bytes> entries[kDescribedPlatformCount];
    for (const DescribedSubShader& describedSubShader : description.subShaders)
    {
        SerializedSubShader subShader;
        subShader.m_LOD = describedSubShader.lod;
        FillTags(subShader.m_Tags, describedSubShader.tags);
        for (const DescribedPass& describedPass : describedSubShader.passes)
        {
            SerializedPass pass;
            pass.m_Type = kSerializedPassNormal;
            FillState(pass.m_State, describedPass, describedSubShader.lod);
            // A pass without variants gets a single empty keyword list, so its programs are still
            // baked once. The copy leaves the description untouched.
            std::vector<std::vector<std::string>> variants = describedPass.variants;
            if (variants.empty())
                variants.emplace_back();
            for (const std::vector<std::string>& keywords : variants)
            {
                for (const std::string& keyword : keywords)
                    if (!IsIdentifier(keyword))
                        errors.push_back(description.source + ":" + std::to_string(describedPass.line) + ": the keyword \"" + keyword +
                            "\" is not an identifier");
                // Keeps a bad keyword from reaching the validator's command. It also skips the
                // remaining variants, in later passes as well, once this shader has any error, so
                // one run may not list every problem.
                if (errors.size() != before)
                    continue;
                for (int platform = 0; platform < kDescribedPlatformCount; ++platform)
                {
                    const DescribedProgram* program = ProgramOf(describedPass, static_cast<DescribedPlatform>(platform));
                    // A description made in code need not have come through the parser's check.
                    if (program == nullptr)
                    {
                        errors.push_back(description.source + ":" + std::to_string(describedPass.line) +
                            ": the pass needs a gles2, a gles3 and a metal program");
                        break;
                    }
                    const std::string where = description.source + ":" + std::to_string(program->line) + ": ";
                    const std::string path = folder + "/" + program->file;
                    W::Entry vertex, fragment;
                    std::string error;
                    bool made = false;
                    int32_t vertexType = 0, fragmentType = 0;
                    if (platform == kDescribedMetal)
                    {
                        // The order saves follow-up errors: declarations are read only from a text
                        // that compiled, and the fragment entry is made only after the vertex
                        // entry.
                        made = ValidateMetal(*program, folder, errors) && MakeMetalEntry(*program, true, keywords, vertex, error) &&
                            MakeMetalEntry(*program, false, keywords, fragment, error);
                        vertexType = kBakedMetalVertexProgramType;
                        fragmentType = kBakedMetalFragmentProgramType;
                    }
                    else
                    {
                        // Both results are stored before they are combined, so an error in the
                        // vertex stage does not hide those of the fragment stage.
                        const bool vertexValid = validator.Validate(path, "vert", keywords, errors);
                        const bool fragmentValid = validator.Validate(path, "frag", keywords, errors);
                        vertexType = fragmentType = platform == kDescribedGLES2 ? kBakedGLES2ProgramType : kBakedGLES3ProgramType;
                        made = vertexValid && fragmentValid && MakeGlslEntry(program->text, vertexType, keywords, vertex, error);
                        // The GL program of the vertex entry holds both stages: the fragment entry has no code.
                        fragment.version = kBakedEntryVersion;
                        fragment.programType = static_cast<uint32_t>(fragmentType);
                        fragment.keywords = keywords;
                    }
                    // Holds a message from the entry functions alone; the validators add theirs to
                    // the list directly.
                    if (!error.empty())
                        errors.push_back(where + program->file + ": " + error);
                    if (!made)
                        continue;
                    const std::string keywordText = GlslValidator::Join(keywords);
                    // Vertex goes first for each variant and platform. The first variant gets
                    // blobs 0 and 1, the second 2 and 3, and the numbering is the same on all
                    // platforms.
                    for (int stage : {kShaderStageVertex, kShaderStageFragment})
                    {
                        SerializedSubProgram record;
                        record.m_GpuProgramType = stage == kShaderStageVertex ? vertexType : fragmentType;
                        // The size before the push is the index the entry is about to receive, so
                        // this line has to stay ahead of push_back.
                        record.m_BlobIndex = static_cast<uint32_t>(entries[platform].size());
                        record.m_KeywordSet.SetFromString(keywordText.c_str());
                        entries[platform].push_back(W::Write(stage == kShaderStageVertex ? vertex : fragment));
                        // Records of all platforms and variants share one list per stage; program
                        // type and keyword set tell them apart.
                        pass.m_Programs[stage].m_SubPrograms.push_back(record);
                        pass.m_ProgramMask |= 1u << stage;
                    }
                }
            }
            subShader.m_Passes.push_back(pass);
        }
        baked.form.m_SubShaders.push_back(subShader);
    }
    // Nothing is compressed or written after an error, since skipped variants would leave gaps in
    // the passes.
    if (errors.size() != before)
        return false;

    A::StoredShader stored;
    stored.assetName = baked.assetName;
    // Copied here because the form is complete only after the loops above; later changes to
    // baked.form would not reach the written bytes.
    stored.form = baked.form;
    std::vector<A::Slice> slices;
    for (int platform = 0; platform < kDescribedPlatformCount; ++platform)
    {
        BakedProgramData data;
        // kBakedShaderPlatforms must be in the order of the described platforms, because the same
        // index picks the entries.
        data.platform = kBakedShaderPlatforms[platform];
        data.entries = entries[platform];
        data.programData = W::WriteProgramData(entries[platform]);
        // The slice has to be made before the next line moves data away.
        slices.push_back(A::Slice{data.platform, data.programData});
        baked.platforms.push_back(std::move(data));
    }
    stored.table = A::MakeTable(slices);
    for (uint32_t length : stored.table.compressedLengths)
        if (length == 0)
        {
            errors.push_back(description.source + ": the program data did not compress");
            return false;
        }
    stored.baked = true;
    baked.bytes = A::Write(stored);
    // An empty result means that the asset could not be written, and is reported as a failure of
    // this shader.
    if (baked.bytes.empty())
    {
        errors.push_back(description.source + ": the engine's shader writer no longer ends as the baker expects");
        return false;
    }
    return true;
}

bool BakeShaderFile(const std::string& path, const ShaderBakeOptions& options, BakedShader& baked, std::vector<std::string>& errors)
{
    ShaderDescription description;
    // Baking starts only when parsing succeeded; either step adds its own messages.
    return ParseShaderDescriptionFile(path, description, errors) && BakeShader(description, options, baked, errors);
}

// Adds the shaders that baked to the list even when others failed, so a false result can come with
// a partly filled list.
bool BakeShaderFolder(const std::string& folder, const ShaderBakeOptions& options, std::vector<BakedShader>& baked,
    std::vector<std::string>& errors)
{
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr)
    {
        errors.push_back(folder + ": cannot read the shader folder");
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(directory))
    {
        const std::string name = entry->d_name;
        // The length test leaves out a file called just ".shader", which has exactly seven
        // characters and no name in front.
        if (name.size() > 7 && name.compare(name.size() - 7, 7, ".shader") == 0)
            names.push_back(name);
    }
    closedir(directory);
    // readdir promises no order. Sorting makes the output order, and which of two equally named
    // shaders is kept, the same on each run.
    std::sort(names.begin(), names.end());
    const size_t before = errors.size();
    std::set<std::string> shaderNames;
    for (const std::string& name : names)
    {
        BakedShader shader;
        // A failed file does not stop the others, so one run reports the errors of the whole
        // folder.
        if (!BakeShaderFile(folder + "/" + name, options, shader, errors))
            continue;
        // Compares the names declared inside the shaders, not the file names, which are unique in
        // a folder anyway. The first file in sorted order keeps the name.
        if (!shaderNames.insert(shader.name).second)
        {
            errors.push_back(folder + "/" + name + ": a second shader named " + shader.name);
            continue;
        }
        baked.push_back(std::move(shader));
    }
    return errors.size() == before;
}
