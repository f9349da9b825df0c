/*
 * Maps built-in shader parameter names to indices and back. The constant name lists fix each index
 * by position; initialisation copies them, with aliases and array names, into one heap block of
 * tables, sorts these and publishes the block through an atomic pointer. Lookups by name load that
 * pointer and bisect, so they find nothing before initialisation or after cleanup. Lookups by
 * index read the constant lists directly and need no initialisation.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "Runtime/Memory/MemoryManager.h"

namespace BuiltinShaderParamNamesDetail
{
const char* const kNonInit = "<noninit>";

// The position in this list is the parameter's index, and the aliases, the array entries and the
// enums of the built-in values repeat these numbers by hand. Inserting or moving a name therefore
// means updating them too. A list shorter than the count would compile, but leave null names at
// its end that the sort would pass to strcmp.
const char* const kVectorNames[kBuiltinVectorParamCount] = {
    "ondrel_LightColor0", "ondrel_LightColor1", "ondrel_LightColor2", "ondrel_LightColor3",
    "ondrel_LightColor4", "ondrel_LightColor5", "ondrel_LightColor6", "ondrel_LightColor7",
    "ondrel_LightPosition0", "ondrel_LightPosition1", "ondrel_LightPosition2", "ondrel_LightPosition3",
    "ondrel_LightPosition4", "ondrel_LightPosition5", "ondrel_LightPosition6", "ondrel_LightPosition7",
    "ondrel_SpotDirection0", "ondrel_SpotDirection1", "ondrel_SpotDirection2", "ondrel_SpotDirection3",
    "ondrel_SpotDirection4", "ondrel_SpotDirection5", "ondrel_SpotDirection6", "ondrel_SpotDirection7",
    "ondrel_LightAtten0", "ondrel_LightAtten1", "ondrel_LightAtten2", "ondrel_LightAtten3",
    "ondrel_LightAtten4", "ondrel_LightAtten5", "ondrel_LightAtten6", "ondrel_LightAtten7",
    "ondrel_VertexLightParams", "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0",
    "_WorldSpaceCameraPos", "ondrel_WorldTransformParams", "_ProjectionParams", "_ScreenParams",
    "_ZBufferParams", "ondrel_OrthoParams", "_LightPositionRange", "_LightProjectionParams",
    "ondrel_Ambient", "ondrel_LightmapFade", "ondrel_OcclusionMaskSelector", "ondrel_ProbesOcclusion",
    "_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3",
    "_LightShadowData", "ondrel_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar",
    "ondrel_ShadowSplitSpheres0", "ondrel_ShadowSplitSpheres1", "ondrel_ShadowSplitSpheres2", "ondrel_ShadowSplitSpheres3",
    "ondrel_ShadowSplitSqRadii", "ondrel_ShadowCascadeScales", "ondrel_ShadowFadeCenterAndType", "ondrel_ShadowColor",
    "ondrel_LODFade", "ondrel_LightmapST", "ondrel_DynamicLightmapST", "ondrel_SHAr",
    "ondrel_SHAg", "ondrel_SHAb", "ondrel_SHBr", "ondrel_SHBg",
    "ondrel_SHBb", "ondrel_SHC", "_Time", "_SinTime",
    "_CosTime", "_PiTime", "ondrel_DeltaTime", "ondrel_4LightPosX0",
    "ondrel_4LightPosY0", "ondrel_4LightPosZ0", "ondrel_4LightAtten0", "ondrel_FogStart",
    "ondrel_FogEnd", "ondrel_FogDensity", "ondrel_FogColor", "ondrel_FogParams",
    "ondrel_CameraWorldClipPlanes0", "ondrel_CameraWorldClipPlanes1", "ondrel_CameraWorldClipPlanes2",
    "ondrel_CameraWorldClipPlanes3", "ondrel_CameraWorldClipPlanes4", "ondrel_CameraWorldClipPlanes5",
    "ondrel_AmbientSky", "ondrel_AmbientEquator", "ondrel_AmbientGround", "ondrel_IndirectSpecColor",
    "ondrel_SpecCube0_HDR", "ondrel_SpecCube0_BoxMax", "ondrel_SpecCube0_BoxMin", "ondrel_SpecCube0_ProbePosition",
    "ondrel_SpecCube1_HDR", "ondrel_SpecCube1_BoxMax", "ondrel_SpecCube1_BoxMin", "ondrel_SpecCube1_ProbePosition",
    "ondrel_BillboardNormal", "ondrel_BillboardTangent", "ondrel_BillboardCameraParams", "ondrel_ProbeVolumeMin",
    "ondrel_ProbeVolumeSizeInv", "ondrel_ProbeVolumeParams", "ondrel_StereoEyeIndex", "ondrel_LightIndicesOffsetAndCount",
    "ondrel_4LightIndices0", "ondrel_4LightIndices1", "ondrel_MotionVectorsParams",
};

// Indices belong to one table only: "ondrel_MatrixV" is 1 here but 2 among the instance matrices,
// and "glstate_matrix_projection" is 0 here but 4 there.
const char* const kMatrixNames[kBuiltinMatrixParamCount] = {
    "glstate_matrix_projection", "ondrel_MatrixV", "ondrel_MatrixInvV", "ondrel_MatrixVP",
    "ondrel_WorldToCamera", "ondrel_CameraToWorld", "ondrel_WorldToShadow0", "ondrel_WorldToShadow1",
    "ondrel_WorldToShadow2", "ondrel_WorldToShadow3", "ondrel_LightmapMatrix", "ondrel_Projector",
    "ondrel_ProjectorDistance", "ondrel_ProjectorClip", "ondrel_GUIClipTextureMatrix", "ondrel_WorldToLight",
    "ondrel_CameraProjection", "ondrel_CameraInvProjection", "ondrel_ProbeVolumeWorldToObject", "ondrel_MatrixPreviousM",
    "ondrel_MatrixPreviousVP", "ondrel_MatrixNonJitteredVP",
};

// Spelling variants are entries of their own here, not aliases: "gray" is 3 and "grey" is 4, so
// each has its own slot.
const char* const kTexEnvNames[kBuiltinTexEnvParamCount] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "blackCube", "lightmap",
    "ondrel_Lightmap", "ondrel_LightmapInd", "ondrel_ShadowMask", "ondrel_DynamicLightmap",
    "ondrel_DynamicDirectionality", "ondrel_DynamicNormal", "_DitherMaskLOD", "_DitherMaskLOD2D",
    "ondrel_RandomRotation16", "ondrel_NHxRoughness", "ondrel_SpecCube0", "ondrel_SpecCube1", "ondrel_ProbeVolumeSH",
};

const char* const kInstanceMatrixNames[kBuiltinInstanceMatrixParamCount] = {
    "ondrel_ObjectToWorld", "ondrel_WorldToObject", "ondrel_MatrixV", "ondrel_MatrixInvV",
    "glstate_matrix_projection", "ondrel_MatrixVP",
};

// One searchable name. The pointer refers to a string literal, or to the caller's text in a search
// key, and is not owned.
struct NameIndex
{
    const char* name;
    int index;
};

// A name for a run of consecutive indices: first is the index of element 0 and size the number of
// elements.
struct ArrayName
{
    const char* name;
    int first;
    uint16_t size;
};

// Further names for existing indices. They work in one direction only: "glstate_light2_position"
// is found as 10, but the name returned for 10 is "ondrel_LightPosition2".
const NameIndex kVectorAliases[] = {
    {"glstate_light0_diffuse", 0}, {"glstate_light1_diffuse", 1}, {"glstate_light2_diffuse", 2}, {"glstate_light3_diffuse", 3},
    {"glstate_light0_position", 8}, {"glstate_light1_position", 9}, {"glstate_light2_position", 10}, {"glstate_light3_position", 11},
    {"glstate_light0_attenuation", 24}, {"glstate_light1_attenuation", 25}, {"glstate_light2_attenuation", 26}, {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17}, {"glstate_light2_spotDirection", 18}, {"glstate_light3_spotDirection", 19},
};
// The elements must be adjacent in the name list: "_ShadowOffsets" covers 48 to 51. These are
// constexpr because the size arrays are computed from them at compile time.
constexpr ArrayName kVectorArrays[] = {
    {"ondrel_LightColor", 0, 8}, {"ondrel_LightPosition", 8, 8}, {"ondrel_SpotDirection", 16, 8}, {"ondrel_LightAtten", 24, 8},
    {"_ShadowOffsets", 48, 4}, {"ondrel_ShadowSplitSpheres", 56, 4}, {"ondrel_CameraWorldClipPlanes", 88, 6},
};

// Older array spellings appear as plain aliases of element 0: "_World2Shadow" and "_World2Shadow0"
// both give 6. Their array size still comes out as 4, since sizes are looked up by index and not
// by name.
const NameIndex kMatrixAliases[] = {
    {"_World2Shadow", 6}, {"_World2Shadow0", 6}, {"_World2Shadow1", 7}, {"_World2Shadow2", 8}, {"_World2Shadow3", 9},
    {"ondrel_World2Shadow", 6}, {"ondrel_World2Shadow0", 6}, {"ondrel_World2Shadow1", 7}, {"ondrel_World2Shadow2", 8},
    {"ondrel_World2Shadow3", 9}, {"_WorldToCamera", 4}, {"_CameraToWorld", 5}, {"_GUIClipTextureMatrix", 14},
    {"_LightMatrix0", 15}, {"_Projector", 11}, {"_ProjectorDistance", 12}, {"_ProjectorClip", 13},
};
constexpr ArrayName kMatrixArrays[] = {
    {"ondrel_WorldToShadow", 6, 4},
};

const NameIndex kInstanceMatrixAliases[] = {
    {"_Object2World", 0}, {"_World2Object", 1},
};

// These totals must match what initialisation appends, for instance 117 + 16 + 7 = 140 vector
// entries. A larger total would leave slots without a name for the sort to compare, a smaller one
// would overrun the table.
constexpr size_t kVectorEntryCount = kBuiltinVectorParamCount + std::size(kVectorAliases) + std::size(kVectorArrays);
constexpr size_t kMatrixEntryCount = kBuiltinMatrixParamCount + std::size(kMatrixAliases) + std::size(kMatrixArrays);
constexpr size_t kInstanceEntryCount = kBuiltinInstanceMatrixParamCount + std::size(kInstanceMatrixAliases);

// The built tables: each sorted by byte-wise name order for bisection.
struct Tables
{
    NameIndex vectors[kVectorEntryCount];
    NameIndex matrices[kMatrixEntryCount];
    NameIndex texEnvs[kBuiltinTexEnvParamCount];
    NameIndex instanceMatrices[kInstanceEntryCount];
};

// Array sizes per index: 1, or the size of the array name whose first element the index is.
template<size_t Count, size_t M>
constexpr std::array<uint16_t, Count> MakeArraySizes(const ArrayName (&arrays)[M])
{
    // Only the first element carries the size: for the shadow offsets index 48 holds 4, while 49
    // to 51 keep 1. Since the results are constexpr, an array starting outside the table fails to
    // compile.
    std::array<uint16_t, Count> sizes{};
    sizes.fill(1);
    for (const ArrayName& array : arrays)
        sizes[static_cast<size_t>(array.first)] = array.size;
    return sizes;
}
constexpr std::array<uint16_t, kBuiltinVectorParamCount> kVectorArraySizes = MakeArraySizes<kBuiltinVectorParamCount>(kVectorArrays);
constexpr std::array<uint16_t, kBuiltinMatrixParamCount> kMatrixArraySizes = MakeArraySizes<kBuiltinMatrixParamCount>(kMatrixArrays);

// Null until the tables are complete, and again after cleanup. The mutex orders initialisation and
// cleanup against each other; lookups do not take it.
std::atomic<Tables*> s_Tables{nullptr};
std::mutex s_TablesLock;

// Sorting and bisection must share this comparison, or the search would miss names that are
// present. The order is by byte value, so capitals come before the underscore and the underscore
// before small letters.
bool NameLess(const NameIndex& a, const NameIndex& b)
{
    return std::strcmp(a.name, b.name) < 0;
}

// Writes the primary names from slot at onward, each with its list position as index, and returns
// the next free slot so that aliases and arrays can follow.
template<size_t N>
size_t FillTable(NameIndex (&table)[N], size_t at, const char* const* names, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        table[at++] = {names[i], static_cast<int>(i)};
    return at;
}

// Aliases already hold their target index, so they are copied as they are.
template<size_t N, size_t M>
size_t AddAliases(NameIndex (&table)[N], size_t at, const NameIndex (&aliases)[M])
{
    for (const NameIndex& alias : aliases)
        table[at++] = alias;
    return at;
}

// Enters an array name with the index of its first element; the size is dropped here and served
// from the compile-time size arrays.
template<size_t N, size_t M>
size_t AddArrays(NameIndex (&table)[N], size_t at, const ArrayName (&arrays)[M])
{
    for (const ArrayName& array : arrays)
        table[at++] = {array.name, array.first};
    return at;
}

// Needs a sorted table. On failure the caller's index stays untouched.
template<size_t N>
bool FindInTable(const NameIndex (&table)[N], const char* name, int& index)
{
    if (name == nullptr)
        return false;
    const NameIndex key = {name, 0};
    // The bisection gives the first entry not less than the name, which need not be equal:
    // "ondrel_LightColor9" lands on "ondrel_LightIndicesOffsetAndCount" and is turned down by the
    // comparison below. The key's index of 0 plays no part.
    const NameIndex* found = std::lower_bound(table, table + N, key, &NameLess);
    if (found == table + N || std::strcmp(found->name, name) != 0)
        return false;
    index = found->index;
    return true;
}

// The acquire load pairs with the release store at the end of initialisation, so a thread that
// sees the pointer also sees the finished, sorted entries.
const Tables* GetTables()
{
    return s_Tables.load(std::memory_order_acquire);
}
} // namespace BuiltinShaderParamNamesDetail

using namespace BuiltinShaderParamNamesDetail;

void InitBuiltinShaderParamNames()
{
    std::lock_guard<std::mutex> lock(s_TablesLock);
    // Tested under the lock, so of two threads arriving together one builds and the other returns.
    if (GetTables() != nullptr)
        return;
    Tables* tables = ONDREL_NEW(Tables, kMemShader)();
    // at carries the fill position from one step to the next; the primary names go first because
    // their slot numbers at this stage do not matter after sorting, only the stored index does.
    size_t at = FillTable(tables->vectors, 0, kVectorNames, kBuiltinVectorParamCount);
    at = AddAliases(tables->vectors, at, kVectorAliases);
    AddArrays(tables->vectors, at, kVectorArrays);

    at = FillTable(tables->matrices, 0, kMatrixNames, kBuiltinMatrixParamCount);
    at = AddAliases(tables->matrices, at, kMatrixAliases);
    AddArrays(tables->matrices, at, kMatrixArrays);

    FillTable(tables->texEnvs, 0, kTexEnvNames, kBuiltinTexEnvParamCount);

    at = FillTable(tables->instanceMatrices, 0, kInstanceMatrixNames, kBuiltinInstanceMatrixParamCount);
    AddAliases(tables->instanceMatrices, at, kInstanceMatrixAliases);

    // Sorting waits until the last entry is in, as the lists are in index order and not name
    // order. Names must be unique within a table, since with equal names it would be unspecified
    // which index a lookup returns.
    std::sort(std::begin(tables->vectors), std::end(tables->vectors), &NameLess);
    std::sort(std::begin(tables->matrices), std::end(tables->matrices), &NameLess);
    std::sort(std::begin(tables->texEnvs), std::end(tables->texEnvs), &NameLess);
    std::sort(std::begin(tables->instanceMatrices), std::end(tables->instanceMatrices), &NameLess);
    // Published last: lookups run without the lock and must not meet a half-filled or unsorted
    // table.
    s_Tables.store(tables, std::memory_order_release);
}

void CleanupBuiltinShaderParamNames()
{
    std::lock_guard<std::mutex> lock(s_TablesLock);
    // The pointer is cleared before the block is freed, so later lookups see null. A lookup
    // already running still holds the old pointer, which is why lookups must have ended by now.
    Tables* tables = s_Tables.exchange(nullptr, std::memory_order_acq_rel);
    if (tables != nullptr)
        ONDREL_DELETE(tables, kMemShader);
}

// Loads the pointer once and uses that copy for both the null test and the search.
bool FindBuiltinInstanceMatrixParam(const char* name, int& index)
{
    const Tables* tables = GetTables();
    return tables != nullptr && FindInTable(tables->instanceMatrices, name, index);
}

bool FindBuiltinVectorParam(const char* name, int& index)
{
    const Tables* tables = GetTables();
    return tables != nullptr && FindInTable(tables->vectors, name, index);
}

bool FindBuiltinMatrixParam(const char* name, int& index)
{
    const Tables* tables = GetTables();
    return tables != nullptr && FindInTable(tables->matrices, name, index);
}

bool FindBuiltinTexEnvParam(const char* name, int& index)
{
    const Tables* tables = GetTables();
    return tables != nullptr && FindInTable(tables->texEnvs, name, index);
}

// Accepts 0 to 116; negative indices and 117 upward get the fallback name, so the result can be
// printed without a check.
const char* GetBuiltinVectorParamName(int index)
{
    return index >= 0 && index < kBuiltinVectorParamCount ? kVectorNames[index] : kNonInit;
}

const char* GetBuiltinMatrixParamName(int index)
{
    return index >= 0 && index < kBuiltinMatrixParamCount ? kMatrixNames[index] : kNonInit;
}

const char* GetBuiltinTexEnvParamName(int index)
{
    return index >= 0 && index < kBuiltinTexEnvParamCount ? kTexEnvNames[index] : kNonInit;
}

// Index 88 gives 6 for the camera clip planes, while 89, inside the same array, gives 1.
uint16_t GetBuiltinVectorParamArraySize(int index)
{
    return index >= 0 && index < kBuiltinVectorParamCount ? kVectorArraySizes[static_cast<size_t>(index)] : uint16_t(1);
}

uint16_t GetBuiltinMatrixParamArraySize(int index)
{
    return index >= 0 && index < kBuiltinMatrixParamCount ? kMatrixArraySizes[static_cast<size_t>(index)] : uint16_t(1);
}
