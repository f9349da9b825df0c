// The shader baker: a parsed shader description becomes a stored Shader object, its parsed form
// filled record by record and its programs as sub-program data entries, one LZ4 slice per
// compiler platform (5: GLSL ES 1.00, 9: GLSL ES 3.00, 14: Metal; in that order). The entries'
// bindings, constant buffers and textures come from the declarations of the texts, which follow
// the engine's conventions ("in_POSITION0", "ondrel_ObjectToWorld" as a "hlslcc_mtx4x4" vec4
// array, "_MainTex"); every GLSL stage of every variant is checked with glslangValidator and every
// Metal text with the Metal layer's library compiler. Needs the engine running (the records name
// keywords, tags and properties through its registries). Single-threaded (a tool).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Shaders/SerializedShader.h"
#include "Tools/OndrelAssetBaker/ShaderDescription.h"

struct ShaderBakeOptions
{
    bool validate = true;                       // run glslangValidator over every GLSL stage
    std::string validator = "glslangValidator"; // the program to run
};

struct BakedProgramData
{
    uint32_t platform = 0;
    std::vector<std::vector<uint8_t>> entries; // sub-program data entries, by blob index
    std::vector<uint8_t> programData;          // the entries as the platform's program data
};

struct BakedShader
{
    std::string name;      // the shader's name ("Hidden/BlitCopy")
    std::string assetName; // the stored object's name
    SerializedShader form;
    std::vector<BakedProgramData> platforms; // 5, 9, 14
    std::vector<uint8_t> bytes;              // the stored Shader object, little-endian
};

/// The compiler platforms of the baked program data, in the order they are stored.
inline constexpr uint32_t kBakedShaderPlatforms[3] = {5, 9, 14};
/// The program types of the baked entries.
inline constexpr int32_t kBakedGLES2ProgramType = 5;
inline constexpr int32_t kBakedGLES3ProgramType = 4;
inline constexpr int32_t kBakedMetalVertexProgramType = 23;
inline constexpr int32_t kBakedMetalFragmentProgramType = 24;
/// The format date of the baked entries.
inline constexpr uint32_t kBakedEntryVersion = 201708220u;

/// False with one message per fault ("<file>:<line>: ...") in `errors`; `baked` is then unusable.
bool BakeShader(const ShaderDescription& description, const ShaderBakeOptions& options, BakedShader& baked, std::vector<std::string>& errors);
/// Parses and bakes the description file.
bool BakeShaderFile(const std::string& path, const ShaderBakeOptions& options, BakedShader& baked, std::vector<std::string>& errors);
/// Every "*.shader" description of the folder, in name order.
bool BakeShaderFolder(const std::string& folder, const ShaderBakeOptions& options, std::vector<BakedShader>& baked,
    std::vector<std::string>& errors);
