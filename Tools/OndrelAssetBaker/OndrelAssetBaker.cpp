// OndrelAssetBaker: bakes the engine's own assets. Every shader description of the shader folder
// (Tools/OndrelAssetBaker/Shaders/, format in ShaderDescription.h) becomes a stored Shader, its
// GLSL ES stages checked with glslangValidator; the shaders the built-in resource table lists and
// the generated primitive meshes make the built-in resources file. Writes, into the output folder:
//
//   ondrel default resources     the built-in resources file ("Library/ondrel default resources")
//   Shaders/<asset name>         every baked shader's stored object, for the data-folder writer
//   shaders.txt                  per baked shader, in name order: "<shader name><tab><asset name>",
//                                then a tab and "<property>=<kind>" per property, blank-separated
//
// A fault in a description or a text fails the tool with the file and line; nothing is written
// then, and every file is written under a temporary name and renamed, so no partial output stays.
//
//   OndrelAssetBaker --shaders DIR --out DIR [--no-validate]
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Tools/OndrelAssetBaker/BuiltinResources.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"

namespace
{
int Usage(const char* problem)
{
    if (problem != nullptr)
        std::fprintf(stderr, "OndrelAssetBaker: %s\n", problem);
    std::fprintf(stderr, "usage: OndrelAssetBaker --shaders DIR --out DIR [--no-validate]\n");
    return 2;
}

bool MakeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// Written beside the target under a temporary name, then renamed over it.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string temporary = path + ".baking";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
        {
            std::fprintf(stderr, "OndrelAssetBaker: cannot write %s\n", temporary.c_str());
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::fprintf(stderr, "OndrelAssetBaker: cannot rename %s to %s\n", temporary.c_str(), path.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    std::string shaders;
    std::string out;
    ShaderBakeOptions options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--shaders" && i + 1 < argc)
            shaders = argv[++i];
        else if (argument == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (argument == "--no-validate")
            options.validate = false;
        else
            return Usage(("unknown argument " + argument).c_str());
    }
    if (shaders.empty() || out.empty())
        return Usage("--shaders and --out are required");

    InitializeRuntime();
    InitializeEngine();
    std::vector<BakedShader> baked;
    std::vector<std::string> errors;
    BakeShaderFolder(shaders, options, baked, errors);
    BuiltinResourcesContent resources;
    if (errors.empty())
        resources = BuildBuiltinResources(baked);
    // The index reads the baked forms' engine strings, so it is built before the engine goes.
    std::map<std::string, std::string> index;
    std::string badAssetName;
    const char* const kKinds[] = {"Color", "Vector", "Float", "Range"};
    for (const BakedShader& shader : baked)
    {
        std::string properties;
        for (const SerializedProperty& property : shader.form.m_PropInfo.m_Props)
        {
            const int32_t dimension = property.m_DefTexture.m_TexDim;
            const char* kind = property.m_Type >= 0 && property.m_Type < 4 ? kKinds[property.m_Type]
                : dimension == 3                                          ? "3D"
                : dimension == 4                                          ? "Cube"
                                                                          : "2D";
            properties += (properties.empty() ? "" : " ") + std::string(property.m_Name.c_str()) + "=" + kind;
        }
        if (shader.assetName.find('/') != std::string::npos || shader.assetName.find("..") != std::string::npos)
        {
            badAssetName = "OndrelAssetBaker: the asset name \"" + shader.assetName + "\" of " + shader.name + " cannot be a file name";
            break;
        }
        index[shader.name] = shader.assetName + "\t" + properties;
    }
    ReleaseEngine();
    CleanupRuntime();
    for (const std::string& error : errors)
        std::fprintf(stderr, "%s\n", error.c_str());
    if (!errors.empty())
        return 1;
    if (!badAssetName.empty())
    {
        std::fprintf(stderr, "%s\n", badAssetName.c_str());
        return 1;
    }
    if (!MakeFolder(out) || !MakeFolder(out + "/Shaders"))
    {
        std::fprintf(stderr, "OndrelAssetBaker: cannot make the output folder %s\n", out.c_str());
        return 1;
    }
    bool good = true;
    for (const BakedShader& shader : baked)
        good = good && WriteFileAtomically(out + "/Shaders/" + shader.assetName, shader.bytes);
    std::string text;
    for (const auto& [name, asset] : index)
        text += name + "\t" + asset + "\n";
    good = good && WriteFileAtomically(out + "/ondrel default resources", resources.file) &&
        WriteFileAtomically(out + "/shaders.txt", std::vector<uint8_t>(text.begin(), text.end()));
    if (!good)
        return 1;
    std::printf("OndrelAssetBaker: %zu shaders, built-in resources of %zu objects (%zu table entries without content)\n", baked.size(),
        resources.written.size(), resources.absent.size());
    return 0;
}
