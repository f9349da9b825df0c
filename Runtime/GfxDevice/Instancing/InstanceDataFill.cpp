// Writing per-instance values into a chunk's instancing constant buffers.
#include <cmath>
#include <cstring>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/Instancing/InstancedDrawing.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"

namespace InstanceDataFillDetail
{
// Only compared with a node's draw callback to recognise sprite renderers, never called here.
// While it is null, CheckSpriteRendererForInstancing accepts no node, so no sprite built-in is
// written from render nodes.
void (*g_SpriteDrawCallback)(const RenderNodeQueue&, uint32_t, const void*, int) = nullptr;

// The verdict of ClassifyForRenderNodes. A built-in is computed from the node itself and a lookup
// reads property sheets; the other two verdicts produce a warning and leave the entry's bytes
// unwritten.
enum FillAction
{
    kFillBuiltin,
    kFillLookup,
    kFillUnhandled,
    kFillUnsupported,
};

// Gatekeeper for both fill functions. The writers below size their loops and copies by the
// component count, so an entry that fails here must not reach them. Ints stop at four components;
// floats and halves also allow the wider sizes used by colour with flip (6), one matrix (16) and
// two matrices (32).
bool IsSupportedCombination(int valueType, int components)
{
    if (valueType == kInstancedInt)
        return components >= 1 && components <= 4;
    // Refusing every other type here is what lets StoreComponents treat its default case as int.
    if (valueType != kInstancedFloat && valueType != kInstancedHalf)
        return false;
    switch (components)
    {
    case 1: case 2: case 3: case 4: case 6: case 8: case 12: case 16: case 32: return true;
    default: return false;
    }
}

// What the render-node writer does with an entry.
FillAction ClassifyForRenderNodes(const InstancedProperty& entry)
{
    const int type = static_cast<int>(entry.valueType);
    const int components = static_cast<int>(entry.components);
    const int builtin = static_cast<int>(entry.builtin);
    if (!IsSupportedCombination(type, components))
        return kFillUnsupported;
    // A looked-up element holds at most one matrix, 16 floats, so an ordinary property of 32
    // components has no source to fill it.
    if (builtin == kInstancingBuiltinNone)
        return components == 32 ? kFillUnhandled : kFillLookup;
    // Each float built-in is tied to one component count. An object-to-world entry with 16
    // components is handled, while the same built-in with 12 is reported as unhandled instead of
    // being cut short.
    if (type == kInstancedFloat)
    {
        const bool handled = (components == 1 && builtin == kInstancingBuiltinLODFade) ||
            (components == 2 && builtin == kInstancingBuiltinSpriteFlip) || (components == 4 && builtin == kInstancingBuiltinSpriteColor) ||
            (components == 6 && builtin == kInstancingBuiltinColorAndFlip) ||
            (components == 16 && (builtin == kInstancingBuiltinObjectToWorld || builtin == kInstancingBuiltinWorldToObject)) ||
            (components == 32 && builtin == kInstancingBuiltinBothMatrices);
        return handled ? kFillBuiltin : kFillUnhandled;
    }
    // Halves support only the sprite built-ins. LOD fade and the matrices have to be declared as
    // floats.
    if (type == kInstancedHalf)
    {
        const bool handled = (components == 2 && builtin == kInstancingBuiltinSpriteFlip) ||
            (components == 4 && builtin == kInstancingBuiltinSpriteColor) || (components == 6 && builtin == kInstancingBuiltinColorAndFlip);
        return handled ? kFillBuiltin : kFillUnhandled;
    }
    return kFillUnhandled;
}

// Never returns null, so the result can go straight to a %s format even when the entry has no
// valid name.
const char* EntryName(const InstancedProperty& entry)
{
    const char* text = entry.name.IsValid() ? entry.name.GetName() : nullptr;
    return text != nullptr ? text : "";
}

void WarnUnhandled(const InstancedProperty& entry)
{
    WarningString(Format("Instancing: Unhandled property '%s'. Values are undefined.", EntryName(entry)));
}

void WarnUnsupported(const InstancedProperty& entry)
{
    WarningString(Format("Instancing: Ignore property '%s' because the data type is not supported. Values are undefined.", EntryName(entry)));
}

// Stores `count` floats as the entry's value type.
void StoreComponents(uint8_t* destination, int valueType, const float* source, int count)
{
    switch (valueType)
    {
    case kInstancedFloat:
        std::memcpy(destination, source, static_cast<size_t>(count) * 4);
        break;
    case kInstancedHalf:
        for (int i = 0; i < count; ++i)
        {
            // Halves are packed two bytes apart, so four components take 8 bytes. Copying with
            // memcpy avoids assuming anything about the alignment of the destination.
            const uint16_t half = FloatToInstancedHalf(source[i]);
            std::memcpy(destination + 2 * i, &half, 2);
        }
        break;
    // Ints are the only type left, because unsupported types were refused before any store.
    default:
        for (int i = 0; i < count; ++i)
        {
            const int32_t value = FloatToInstancedInt(source[i]);
            std::memcpy(destination + 4 * i, &value, 4);
        }
        break;
    }
}

// All-zero bytes read as zero in each of the three value types, so one memset serves them all. Six
// floats, for example, clear 24 bytes.
void StoreZeros(uint8_t* destination, int valueType, int count)
{
    std::memset(destination, 0, static_cast<size_t>(count) * static_cast<size_t>(InstancedValueTypeSize(valueType)));
}

// The floats a stored property element holds, by the entry's shape.
int ShapeFloatCount(int shape)
{
    // Matrix and vector are the only shapes with several floats; any other shape counts as a
    // scalar. ShapePropertyType makes the same split, and the two must agree, or a value would be
    // found as one type and read with the size of another.
    return shape == kInstancedMatrix ? 16 : shape == kInstancedVector ? 4 : 1;
}
int ShapePropertyType(int shape)
{
    return shape == kInstancedMatrix ? kShaderPropMatrix : shape == kInstancedVector ? kShaderPropVector : kShaderPropFloat;
}

// Stores the first `components` floats of one stored element (zeros past what the element holds).
void StoreElement(uint8_t* destination, const InstancedProperty& entry, const float* element)
{
    const int components = static_cast<int>(entry.components);
    const int available = ShapeFloatCount(static_cast<int>(entry.shape));
    // Limits the read to what the sheet really holds. A vector entry with three components takes 3
    // of its 4 floats; a scalar entry with four components stores 1 float and then clears the
    // other 3, so the slot has no stale bytes.
    const int stored = components < available ? components : available;
    StoreComponents(destination, static_cast<int>(entry.valueType), element, stored);
    if (stored < components)
    {
        const size_t typeSize = static_cast<size_t>(InstancedValueTypeSize(static_cast<int>(entry.valueType)));
        std::memset(destination + typeSize * static_cast<size_t>(stored), 0, typeSize * static_cast<size_t>(components - stored));
    }
}

const float* SheetFloats(const ShaderPropertySheet& sheet, int offset)
{
    return static_cast<const float*>(sheet.GetValuePtr(static_cast<uint32_t>(offset)));
}

// A failed inversion clears the result, so a singular matrix, such as one with a zero scale,
// yields sixteen zeros instead of whatever the inversion left behind.
void WorldToObject(const Matrix4x4f& objectToWorld, Matrix4x4f& out)
{
    if (!InvertMatrix4x4Affine(objectToWorld, out))
        std::memset(out.m_Data, 0, sizeof(out.m_Data));
}

// Zero or negative input is returned with its sign flipped, so -0.25 gives 0.25. Positive input is
// cut down to sixteenths: 0.3 gives floor(4.8) / 16 = 0.25.
float LODFadeValue(float t)
{
    if (t <= 0.0f)
        return -t;
    float level = std::floor(16.0f * t);
    // Without this cap an input of 1 would reach level 16 and return 1.0; with it the largest
    // stepped result is 15 / 16 = 0.9375.
    if (level > 15.0f)
        level = 15.0f;
    return level / 16.0f;
}

// The cast relies on customData pointing at sprite data. FillInstanceDataFromRenderNodes calls
// CheckSpriteRendererForInstancing on the chunk's first entry before any sprite value is read.
const SpriteRendererInstanceData& SpriteData(const RenderNode& node)
{
    return *static_cast<const SpriteRendererInstanceData*>(node.customData);
}

// The value of a render-node built-in for one node, as floats.
int BuiltinNodeValue(int builtin, const RenderNode& node, float* out)
{
    // The return value is the number of floats written, which the caller stores without comparing
    // it with the entry's component count. The two match because ClassifyForRenderNodes has
    // already paired each built-in with its count. The output must have room for 32 floats.
    switch (builtin)
    {
    case kInstancingBuiltinLODFade:
        out[0] = LODFadeValue(node.lodFade);
        return 1;
    // Flips become multipliers: -1 for a flipped axis and 1 otherwise.
    case kInstancingBuiltinSpriteFlip:
        out[0] = SpriteData(node).flipX != 0 ? -1.0f : 1.0f;
        out[1] = SpriteData(node).flipY != 0 ? -1.0f : 1.0f;
        return 2;
    case kInstancingBuiltinSpriteColor:
        std::memcpy(out, SpriteData(node).color, 16);
        return 4;
    // Colour takes floats 0 to 3 and the flip pair follows at 4 and 5. A shader reading the
    // combined value depends on this order.
    case kInstancingBuiltinColorAndFlip:
        std::memcpy(out, SpriteData(node).color, 16);
        out[4] = SpriteData(node).flipX != 0 ? -1.0f : 1.0f;
        out[5] = SpriteData(node).flipY != 0 ? -1.0f : 1.0f;
        return 6;
    case kInstancingBuiltinObjectToWorld:
        std::memcpy(out, node.worldMatrix.m_Data, 64);
        return 16;
    case kInstancingBuiltinWorldToObject:
    {
        Matrix4x4f inverse;
        WorldToObject(node.worldMatrix, inverse);
        std::memcpy(out, inverse.m_Data, 64);
        return 16;
    }
    default:
    {
        std::memcpy(out, node.worldMatrix.m_Data, 64);
        Matrix4x4f inverse;
        WorldToObject(node.worldMatrix, inverse);
        std::memcpy(out + 16, inverse.m_Data, 64);
        return 32;
    }
    }
}

// Object-to-world, world-to-object or both, straight from the nodes' matrices.
void FillNodeMatrices(int builtin, uint8_t* base, uint32_t stride, int first, int count, const InstanceNodeEntry* nodeEntries,
    const RenderNode* nodes)
{
    // For the built-in with both matrices, both flags are true and the inverse goes 64 bytes in,
    // right after the world matrix. For world-to-object alone the inverse starts at byte 0.
    const bool objectToWorld = builtin != kInstancingBuiltinWorldToObject;
    const bool worldToObject = builtin != kInstancingBuiltinObjectToWorld;
    const size_t inverseAt = objectToWorld ? 64 : 0;
    for (int k = 0; k < count; ++k)
    {
        uint8_t* destination = base + static_cast<size_t>(k) * stride;
        const Matrix4x4f& world = nodes[nodeEntries[first + k].nodeIndex].worldMatrix;
        if (objectToWorld)
            std::memcpy(destination, world.m_Data, 64);
        if (worldToObject)
        {
            Matrix4x4f inverse;
            InvertMatrix4x4Affine(world, inverse); // zeros when singular
            std::memcpy(destination + inverseAt, inverse.m_Data, 64);
        }
    }
}

bool IsSpriteBuiltin(int builtin)
{
    return builtin == kInstancingBuiltinSpriteFlip || builtin == kInstancingBuiltinSpriteColor || builtin == kInstancingBuiltinColorAndFlip;
}

// Fills one ordinary property for a chunk, taking each value from the node's own block, then from
// the material, then as zeros. The search by name is done once per run of nodes with the same
// block layout, not once per node.
void FillNodeMaterialProperty(const InstancedProperty& entry, uint8_t* base, int first, int count, const ShaderPropertySheet* material,
    const InstanceNodeEntry* nodeEntries, const RenderNode* nodes)
{
    const int valueType = static_cast<int>(entry.valueType);
    const int components = static_cast<int>(entry.components);
    int k = 0;
    while (k < count)
    {
        const RenderNode& runNode = nodes[nodeEntries[first + k].nodeIndex];
        const ShaderPropertySheet* runBlock = runNode.customProperties;
        int offset = -1;
        const int where = LookupInstancedValue(entry, runBlock, material, offset);
        // The run: following nodes whose blocks share the layout (so the value sits at the same place).
        int end = k + 1;
        while (end < count)
        {
            const RenderNode& node = nodes[nodeEntries[first + end].nodeIndex];
            // An offset found for the run's first node is valid for another node only if the
            // layouts match. The null test is needed as well, since the loop below dereferences
            // every node's block when the value came from the first one. With layout hashes 7, 7,
            // 9 there are two runs and two lookups.
            if (node.customPropertiesLayoutHash != runNode.customPropertiesLayoutHash ||
                (node.customProperties != nullptr) != (runBlock != nullptr))
                break;
            ++end;
        }
        for (int i = k; i < end; ++i)
        {
            uint8_t* destination = base + static_cast<size_t>(i) * entry.stride;
            // The offset is shared but the sheet is not: each node's own block is read, so nodes
            // in one run can still have different values.
            if (where == 0)
                StoreElement(destination, entry, SheetFloats(*nodes[nodeEntries[first + i].nodeIndex].customProperties, offset));
            else if (where == 1)
                StoreElement(destination, entry, SheetFloats(*material, offset));
            else
                StoreZeros(destination, valueType, components);
        }
        k = end;
    }
}

// Fills one property from the arrays of a property block. Instances beyond the end of the array
// all get the single fallback value, or zeros if the fallback lacks the property too.
void FillBlockLookup(const InstancedProperty& entry, uint8_t* base, int first, int count, const ShaderPropertySheet* fallback,
    const ShaderPropertySheet* block)
{
    const int shape = static_cast<int>(entry.shape);
    const int type = ShapePropertyType(shape);
    // Size of one array element as stored in the sheet, where values are full floats whatever the
    // entry's type is. Element 9 of a vector array therefore starts 9 * 16 = 144 bytes after the
    // array's offset.
    const size_t elementBytes = static_cast<size_t>(ShapeFloatCount(shape)) * 4;
    int arrayLength = 0;
    int blockOffset = -1;
    if (block != nullptr)
    {
        const int index = block->FindPropertyIndex(entry.name, type);
        if (index >= 0)
        {
            arrayLength = GetShaderPropArraySize(block->GetDescs()[index]);
            blockOffset = static_cast<int>(GetShaderPropOffset(block->GetDescs()[index]));
        }
    }
    const int fallbackOffset = fallback != nullptr ? fallback->FindPropertyOffset(entry.name, type) : -1;
    for (int k = 0; k < count; ++k)
    {
        uint8_t* destination = base + static_cast<size_t>(k) * entry.stride;
        // Arrays are indexed by the instance's number in the whole draw, while the destination
        // uses its place in the chunk. With first = 8 and an array of 10, k = 0 and 1 read
        // elements 8 and 9, and k = 2 already takes the fallback.
        const int element = first + k;
        if (blockOffset >= 0 && element < arrayLength)
            StoreElement(destination, entry,
                static_cast<const float*>(block->GetValuePtr(static_cast<uint32_t>(blockOffset) + static_cast<uint32_t>(element * elementBytes))));
        else if (fallbackOffset >= 0)
            StoreElement(destination, entry, SheetFloats(*fallback, fallbackOffset));
        else
            StoreZeros(destination, static_cast<int>(entry.valueType), static_cast<int>(entry.components));
    }
}
} // namespace InstanceDataFillDetail

void SetSpriteRendererDrawCallback(void (*callback)(const RenderNodeQueue&, uint32_t, const void*, int))
{
    InstanceDataFillDetail::g_SpriteDrawCallback = callback;
}

// Looks at one entry on behalf of the whole chunk. On failure it warns with the renderer's ID, and
// the caller skips just that sprite property, not the draw.
bool CheckSpriteRendererForInstancing(const InstanceNodeEntry& firstEntry, const RenderNode* nodes)
{
    const RenderNode& node = nodes[firstEntry.nodeIndex];
    if (InstanceDataFillDetail::g_SpriteDrawCallback != nullptr && node.drawCallback == InstanceDataFillDetail::g_SpriteDrawCallback &&
        node.customData != nullptr)
        return true;
    WarningStringObject("Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. Values are undefined.",
        node.rendererInstanceID);
    return false;
}

// Returns 0 when the value is in the primary sheet, 1 when it is in the fallback and 2 when it is
// in neither. Either sheet may be null. The entry's shape decides which property type is searched
// for.
int LookupInstancedValue(const InstancedProperty& entry, const ShaderPropertySheet* primary, const ShaderPropertySheet* fallback,
    int& valueOffset)
{
    const int type = InstanceDataFillDetail::ShapePropertyType(static_cast<int>(entry.shape));
    if (primary != nullptr && (valueOffset = primary->FindPropertyOffset(entry.name, type)) >= 0)
        return 0;
    if (fallback != nullptr && (valueOffset = fallback->FindPropertyOffset(entry.name, type)) >= 0)
        return 1;
    // The failed searches above may have written to valueOffset, so it is reset to give callers a
    // plain -1 on a miss.
    valueOffset = -1;
    return 2;
}

// Converts by moving bit fields, and cuts off the extra mantissa bits instead of rounding. Thus
// 65535 becomes 0x7BFF, which is 65504, the largest finite half.
uint16_t FloatToInstancedHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const uint32_t magnitude = bits & 0x7FFFFFFFu;
    if (magnitude > 0x7F800000u)
        return 0x7E00; // NaN
    if (magnitude >= 0x47800000u)
        return static_cast<uint16_t>(sign | 0x7C00u); // 65536 and above, and infinities
    const uint32_t exponent = magnitude >> 23;
    // Exponent 113 stands for 2 to the power -14, the smallest normal half. Anything smaller
    // becomes zero with its sign kept; half denormals are not produced.
    if (exponent < 113)
        return sign; // below the smallest normal half
    // The exponent bias changes from 127 to 15, hence the 112. For 1.5 the exponent is 127 - 112 =
    // 15 and the top mantissa bits are 0x200, giving 0x3E00.
    return static_cast<uint16_t>(sign | ((exponent - 112) << 10) | ((magnitude >> 13) & 0x3FFu));
}

int32_t FloatToInstancedInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Goes through the properties one at a time and picks a writer for each. Node entry first + k
// always lands in slot k of the chunk, at the property's offset plus k strides. It runs inside a
// job, so everything it reads must stay alive until that job ends.
void FillInstanceDataFromRenderNodes(const InstancedProperty* entries, int entryCount, void* const* bufferData, int first, int count,
    const ShaderPropertySheet* material, const InstanceNodeEntry* nodeEntries, const RenderNode* nodes)
{
    using namespace InstanceDataFillDetail;
    if (count <= 0)
        return;
    for (int e = 0; e < entryCount; ++e)
    {
        const InstancedProperty& entry = entries[e];
        if (entry.merged)
            continue;
        const FillAction action = ClassifyForRenderNodes(entry);
        if (action == kFillUnsupported)
        {
            WarnUnsupported(entry);
            continue;
        }
        if (action == kFillUnhandled)
        {
            WarnUnhandled(entry);
            continue;
        }
        uint8_t* base = static_cast<uint8_t*>(bufferData[entry.constantBufferIndex]) + entry.offset;
        if (action == kFillLookup)
        {
            FillNodeMaterialProperty(entry, base, first, count, material, nodeEntries, nodes);
            continue;
        }
        const int builtin = static_cast<int>(entry.builtin);
        if (IsSpriteBuiltin(builtin) && !CheckSpriteRendererForInstancing(nodeEntries[first], nodes))
            continue;
        // The comparison relies on the matrix built-ins being numbered from object-to-world
        // upwards. They bypass the temporary array below and are copied straight from the nodes.
        if (entry.valueType == kInstancedFloat && builtin >= kInstancingBuiltinObjectToWorld)
        {
            FillNodeMatrices(builtin, base, entry.stride, first, count, nodeEntries, nodes);
            continue;
        }
        float value[32];
        for (int k = 0; k < count; ++k)
        {
            const int n = BuiltinNodeValue(builtin, nodes[nodeEntries[first + k].nodeIndex], value);
            StoreComponents(base + static_cast<size_t>(k) * entry.stride, static_cast<int>(entry.valueType), value, n);
        }
    }
}

// The counterpart for draws without render nodes. Matrices come from the given array, which must
// reach at least first + count elements; all other values, remaining built-ins included, are
// looked up by name in the block and then in the fallback.
void FillInstanceDataFromPropertyBlock(const InstancedProperty* entries, int entryCount, void* const* bufferData, int first, int count,
    const ShaderPropertySheet* fallback, const Matrix4x4f* matrices, const ShaderPropertySheet* block)
{
    using namespace InstanceDataFillDetail;
    if (count <= 0)
        return;
    for (int e = 0; e < entryCount; ++e)
    {
        const InstancedProperty& entry = entries[e];
        const int builtin = static_cast<int>(entry.builtin);
        // Colour and flip are separate properties in a block, so the combined entry is skipped and
        // the merged colour and flip entries are written one by one. The render-node path does the
        // reverse.
        if (builtin == kInstancingBuiltinColorAndFlip)
            continue;
        if (entry.merged && builtin != kInstancingBuiltinSpriteFlip && builtin != kInstancingBuiltinSpriteColor)
            continue;
        const int type = static_cast<int>(entry.valueType);
        const int components = static_cast<int>(entry.components);
        if (!IsSupportedCombination(type, components))
        {
            WarnUnsupported(entry);
            continue;
        }
        uint8_t* base = static_cast<uint8_t*>(bufferData[entry.constantBufferIndex]) + entry.offset;
        const bool matrixBuiltin = builtin == kInstancingBuiltinObjectToWorld || builtin == kInstancingBuiltinWorldToObject;
        // Only a full float matrix takes this path. A matrix built-in declared with another type
        // or size falls through to the lookup by name.
        if (type == kInstancedFloat && components == 16 && matrixBuiltin)
        {
            for (int k = 0; k < count; ++k)
            {
                uint8_t* destination = base + static_cast<size_t>(k) * entry.stride;
                if (builtin == kInstancingBuiltinObjectToWorld)
                    std::memcpy(destination, matrices[first + k].m_Data, 64);
                else
                {
                    Matrix4x4f inverse;
                    WorldToObject(matrices[first + k], inverse);
                    std::memcpy(destination, inverse.m_Data, 64);
                }
            }
            continue;
        }
        if (type == kInstancedFloat && components == 32 && builtin == kInstancingBuiltinBothMatrices)
        {
            for (int k = 0; k < count; ++k)
            {
                uint8_t* destination = base + static_cast<size_t>(k) * entry.stride;
                Matrix4x4f inverse;
                WorldToObject(matrices[first + k], inverse);
                std::memcpy(destination, matrices[first + k].m_Data, 64);
                std::memcpy(destination + 64, inverse.m_Data, 64);
            }
            continue;
        }
        // Two matrices cannot come from one looked-up element, so any other property of this size
        // is only reported.
        if (components == 32)
        {
            WarnUnhandled(entry);
            continue;
        }
        FillBlockLookup(entry, base, first, count, fallback, block);
    }
}
