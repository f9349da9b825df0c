// The text description of a built-in shader that the asset baker turns into a stored Shader. One
// statement per line; "#" starts a comment; words are separated by blanks, and a word in double
// quotes may hold blanks ("\"" and "\\" escape inside it). Indentation is for the reader only:
//
//   shader <name>                          the shader's name ("Hidden/BlitCopy"); first statement
//   asset <name>                           the stored asset name (default: the file's name)
//   property <name> <kind> <description> <default>...
//                                          kinds: Color and Vector (4 numbers), Float (1),
//                                          Range (default, minimum, maximum), 2D, 3D and Cube (a
//                                          default texture name: white, black, gray, bump or "")
//   subshader                              a subshader; its lod and tags come before its passes
//     lod <n>
//     tag <name> <value>                   a tag of the last pass, or of the subshader before one
//     pass [<name>]
//       cull off|front|back                render state; each value may instead be the name of a
//       ztest never|less|equal|lequal|greater|notequal|gequal|always
//       zwrite on|off                      float property in brackets ("[_ZWrite]")
//       blend <source> <destination> [<source alpha> <destination alpha>]
//                                          factors: zero one dstcolor srccolor oneminusdstcolor
//                                          srcalpha oneminussrccolor dstalpha oneminusdstalpha
//                                          srcalphasaturate oneminussrcalpha
//       colormask <channels>               any of R, G, B, A, or 0
//       offset <factor> <units>
//       stencil <ref> <read mask> <write mask> <comparison> <pass> <fail> <depth fail>
//                                          operations: keep zero replace incrsat decrsat invert
//                                          incrwrap decrwrap
//       program gles2|gles3 <file>         a GLSL ES 1.00 or 3.00 text with "#ifdef VERTEX" and
//                                          "#ifdef FRAGMENT" sections, beside the description
//       program metal <file> <vertex function> <fragment function>
//       variant [<keyword>...]             a keyword variant of the pass's programs (none: the
//                                          variant without keywords); a pass without any has a
//                                          single variant without keywords
// Single-threaded (a tool).
#pragma once

#include <string>
#include <vector>

// A render-state value: a constant, or the float property named in brackets.
struct DescribedStateValue
{
    DescribedStateValue() = default;
    DescribedStateValue(float constant) : value(constant) {}

    float value = 0.0f;
    std::string property; // empty: the constant
};

struct DescribedProperty
{
    std::string name;
    std::string kind; // Color, Vector, Float, Range, 2D, 3D, Cube
    std::string description;
    float defaults[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::string defaultTexture;
    int line = 0;
};

enum DescribedPlatform
{
    kDescribedGLES2, // GLSL ES 1.00: compiler platform 5
    kDescribedGLES3, // GLSL ES 3.00: compiler platform 9
    kDescribedMetal, // Metal shading language: compiler platform 14
    kDescribedPlatformCount,
};

struct DescribedProgram
{
    DescribedPlatform platform = kDescribedGLES2;
    std::string file;     // as written, relative to the description's folder
    std::string text;     // the file's text (read by the parser)
    std::string vertexFunction;
    std::string fragmentFunction;
    int line = 0;
};

struct DescribedPass
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> tags;
    DescribedStateValue cull{2.0f};
    DescribedStateValue zTest{4.0f};
    DescribedStateValue zWrite{1.0f};
    DescribedStateValue blend[4] = {{1.0f}, {0.0f}, {1.0f}, {0.0f}}; // source, destination, source alpha, destination alpha
    DescribedStateValue colorMask{15.0f};
    DescribedStateValue offset[2];
    bool stencil = false;
    DescribedStateValue stencilValues[7]; // ref, read mask, write mask, comparison, pass, fail, depth fail
    std::vector<DescribedProgram> programs;
    std::vector<std::vector<std::string>> variants; // empty: one variant without keywords
    int line = 0;
};

struct DescribedSubShader
{
    int lod = 0;
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<DescribedPass> passes;
    int line = 0;
};

struct ShaderDescription
{
    std::string source; // the description's path, for messages
    std::string name;
    std::string assetName;
    std::vector<DescribedProperty> properties;
    std::vector<DescribedSubShader> subShaders;
};

/// Parses the description at `path` and reads the program texts it names (beside it); false with
/// one message per fault ("<file>:<line>: ...") in `errors`.
bool ParseShaderDescriptionFile(const std::string& path, ShaderDescription& description, std::vector<std::string>& errors);
/// The same over text already read; program files are read from `folder`.
bool ParseShaderDescription(const std::string& text, const std::string& source, const std::string& folder, ShaderDescription& description,
    std::vector<std::string>& errors);
