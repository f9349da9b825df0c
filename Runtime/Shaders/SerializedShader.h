// The parsed form of a shader asset: its properties with their defaults, its subshaders with
// their passes and tags, and the shaders it names. Read once on the loading thread, built into
// the run-time shader on the main thread, then released. Transfers run on the thread that reads
// or writes the shader; the record belongs to its shader.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Core/String.h"
#include "Runtime/Shaders/SerializedProgram.h"
#include "Runtime/Shaders/SerializedShaderState.h"
#include "Runtime/Shaders/SerializedTagMap.h"

// Property kinds; the run-time build gives other values no default.
enum SerializedPropertyType : int32_t
{
    kSerializedPropertyColor = 0,
    kSerializedPropertyVector = 1,
    kSerializedPropertyFloat = 2,
    kSerializedPropertyFloatAlternate = 3, // handled exactly like kSerializedPropertyFloat
    kSerializedPropertyTexture = 4,
};

// Bit of SerializedProperty::m_Flags: the default is in gamma space.
inline constexpr uint32_t kSerializedPropertyFlagGamma = 32;

struct SerializedTextureProperty
{
    core::string m_DefaultName;
    int32_t m_TexDim = 1; // texture dimension; 1 matches any

    static const char* GetTypeString() { return "SerializedTextureProperty"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedProperty
{
    core::string m_Name;
    core::string m_Description;
    std::vector<core::string> m_Attributes;
    int32_t m_Type = 0; // SerializedPropertyType, kept as stored
    uint32_t m_Flags = 0;
    float m_DefValue[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SerializedTextureProperty m_DefTexture;

    static const char* GetTypeString() { return "SerializedProperty"; }
    static constexpr size_t kMinimalStreamedByteSize = 44;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedProperties
{
    std::vector<SerializedProperty> m_Props;

    static const char* GetTypeString() { return "SerializedProperties"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Pass kinds; the run-time build leaves out passes of other kinds.
enum SerializedPassType : int32_t
{
    kSerializedPassNormal = 0,
    kSerializedPassUse = 1,
    kSerializedPassGrab = 2,
};

// Program slots of a pass by stage; slot 0 is never stored.
inline constexpr int kSerializedProgramSlotCount = 6;

struct SerializedPass
{
    int32_t m_Type = kSerializedPassNormal; // kept as stored
    SerializedShaderState m_State;
    // Bit n set when slot n holds a program.
    uint32_t m_ProgramMask = 0;
    SerializedProgram m_Programs[kSerializedProgramSlotCount];
    bool m_HasInstancingVariant = false;
    core::string m_UseName;     // use pass: "<shader name>/<pass name>"
    core::string m_Name;        // grab pass name
    core::string m_TextureName; // grab pass texture; empty for the default
    SerializedTagMap m_Tags;    // grab pass tags
    SerializedNameIndices m_NameIndices;

    static const char* GetTypeString() { return "SerializedPass"; }
    static constexpr size_t kMinimalStreamedByteSize = 764;
    // Writers rebuild the name table first; readers resolve it after the last field.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Renumbers the name table from 0 over the sub-programs of the masked slots (parameters,
    // then keywords, in order of first appearance) and stores the indices in their records.
    void BuildNameIndices();
    // Names the parameters and rebuilds the keyword sets of the masked slots' sub-programs from
    // the name table; indices the table does not hold are ignored.
    void ResolveNameIndices();
};

struct SerializedSubShader
{
    std::vector<SerializedPass> m_Passes;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;

    static const char* GetTypeString() { return "SerializedSubShader"; }
    static constexpr size_t kMinimalStreamedByteSize = 12;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShaderDependency
{
    core::string from;
    core::string to;

    static const char* GetTypeString() { return "SerializedShaderDependency"; }
    static constexpr size_t kMinimalStreamedByteSize = 8;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShader
{
    SerializedProperties m_PropInfo;
    std::vector<SerializedSubShader> m_SubShaders;
    core::string m_Name;
    core::string m_CustomEditorName;
    core::string m_FallbackName;
    std::vector<SerializedShaderDependency> m_Dependencies;
    bool m_DisableNoSubshadersMessage = false;

    static const char* GetTypeString() { return "SerializedShader"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
