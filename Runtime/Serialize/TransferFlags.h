#pragma once
// The transfer-flag word every transfer kind carries and the meta-flag word given with each
// field. The values are part of the stored format and of the class routines' contract.
// Constants only: any thread.
#include <cstdint>

typedef uint32_t TransferInstructionFlags;
typedef uint32_t TransferMetaFlags;

enum : TransferInstructionFlags
{
    kNoTransferInstructionFlags = 0,
    /// Object references go to and from (local file id, local path id) relative to the file.
    kTransferPersistentReferences = 0x1,
    /// The type-tree builder gives nodes marked kMetaOmitNodeIndex the index -1.
    kTransferOmitNodeIndices = 0x20,
    /// The clone path: script fields call no serialization callbacks.
    kTransferNoSerializationCallbacks = 0x80,
    /// Data of the other byte order: checked reads swap every value, the blob writer its offsets.
    kTransferSwapBytes = 0x200,
    /// A class's current type tree built for comparison with a stored one; also the collector walk.
    kTransferBuildingComparisonTree = 0x2000,
    /// The clone path: a game object leaves its component list out.
    kTransferCloneSkipComponents = 0x4000,
    /// The serialized file's threaded load mode.
    kTransferThreadedLoad = 0x800000,
    /// Reading the built-in resources file.
    kTransferBuiltinResources = 0x1000000,
    /// The collector walk over a manager's shader name map.
    kTransferCollectShaderNames = 0x2000000,
    /// The clone path's read.
    kTransferCloneRead = 0x10000000,
};

enum : TransferMetaFlags
{
    kNoTransferMetaFlags = 0,
    /// Set on internal fields such as both halves of an object reference.
    kMetaInternalField = 0x1,
    /// Set on some texture fields; recorded in the type tree only.
    kMetaTextureField = 0x10,
    /// The reference owns what it points to.
    kMetaStrongReference = 0x40,
    /// A one-byte integer that stands for a boolean.
    kMetaIntegerIsBoolean = 0x100,
    /// The node gets index -1 under kTransferOmitNodeIndices.
    kMetaOmitNodeIndex = 0x1000,
    /// The data is padded to a multiple of 4 bytes after this field.
    kMetaAlignAfter = 0x4000,
    /// Some field below this node carries kMetaAlignAfter; set only by the type-tree builder.
    kMetaChildAligns = 0x8000,
    /// Set on the Vector3f, Vector4f, quaternion and colour nodes.
    kMetaVectorValue = 0x200000,
    /// Set, with kMetaInternalField, on the bits of a layer mask.
    kMetaLayerMask = 0x400000,
    /// Set on both fields of an object reference.
    kMetaObjectReference = 0x800000,
    /// A 16-bit value that stands for a character.
    kMetaIntegerIsChar = 0x2000000,
    /// A fixed-size buffer field.
    kMetaFixedBuffer = 0x8000000,
};
