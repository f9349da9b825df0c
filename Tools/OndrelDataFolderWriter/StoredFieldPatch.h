// Rewrites stored values in an object's serialized bytes, walking the bytes with the object's own
// type tree: the data-folder writer sets settings fields by their stored names without reaching
// into the classes. Single-threaded (a tool).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TypeTree;

struct StoredFieldValue
{
    std::string path;                // stored field names below the root, joined by '.'
    std::vector<std::string> values; // one for a plain field or a string, any number for an array
};

/// Rewrites `bytes` (laid out by `tree`) with the values. False with `error` set when a path
/// names no field, a value does not fit its field, or the bytes end before the tree does.
bool PatchStoredFields(const TypeTree& tree, std::vector<uint8_t>& bytes, const std::vector<StoredFieldValue>& values, std::string& error);
