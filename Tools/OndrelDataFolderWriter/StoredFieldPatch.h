// Rewrites stored values in an object's serialized bytes, walking the bytes with the object's own
// type tree: the data-folder writer sets settings fields by their stored names without reaching
// into the classes. Single-threaded (a tool).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TypeTree;

struct StoredFieldValue
{
    std::string path;                // stored field names below the root, joined by '.'
    std::vector<std::string> values; // one for a plain field or a string, any number for an array
    int line = 0;                    // the description line that gave it (0: none)
};

/// Where a reference points: the file (0 the same file, n the n-th of its externals) and the
/// object's path id there.
struct StoredReference
{
    int32_t fileIndex = 0;
    int64_t pathID = 0;
};

/// Where the object named by a reference value is stored; false when no object has that name.
using StoredReferenceResolver = std::function<bool(const std::string& name, StoredReference& reference)>;

/// Rewrites `bytes` (laid out by `tree`) with the values. A compound field of plain members (a
/// vector) takes one value per member; a reference ("PPtr<…>") takes an object's name, which
/// `references` resolves, or "none"; an array of references one such name per element; an array
/// of records its element count (the first stored ones are kept, new ones take their defaults),
/// whose records' fields are named by index ("groups.0.levels"). False with `error` set when a path names no field, a value
/// does not fit its field, or the bytes end before the tree does.
bool PatchStoredFields(const TypeTree& tree, std::vector<uint8_t>& bytes, const std::vector<StoredFieldValue>& values, std::string& error,
    const StoredReferenceResolver& references = {});
