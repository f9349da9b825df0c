#pragma once
// Shared by the settings-manager tests: a fresh object model per test, the stored forms of a
// manager through its own transfer operations (bytes, type tree, node list), and reads of them
// back, whole or cut short.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    template<class T>
    T* Make(const TypeRecord& type)
    {
        Object* object = Object::Produce(&type, &type, 0, kMemManager, kCreateObjectDefault);
        m_Made.push_back(object);
        return static_cast<T*>(object);
    }

    std::vector<Object*> m_Made;
};

// The object's binary image as its write operation produces it.
std::vector<uint8_t> WriteObject(Object& object, TransferInstructionFlags flags = 0);
// Reads an image through the object's streamed read operation; returns the end position.
size_t ReadObject(Object& object, const std::vector<uint8_t>& bytes, TransferInstructionFlags flags = 0);
// The object's current type tree.
TypeTree ObjectTree(Object& object);
// Reads an image stored under `tree` through the object's checked read operation.
size_t CheckedReadObject(Object& object, const TypeTree& tree, const std::vector<uint8_t>& bytes, TransferInstructionFlags flags = 0);
// The references a remapping visit of the object sees, in order; with writeBack each is
// replaced by its value plus `offset`.
std::vector<int32_t> VisitReferences(Object& object, bool writeBack = false, int32_t offset = 0);
// One line per node: indentation by level, name, type, byte size, version, and the flags
// "align", "array", "internal" and "vector" where set.
std::vector<std::string> NodeList(const TypeTree& tree);
// The lines of the node list whose text contains `part`.
std::vector<std::string> NodesContaining(const TypeTree& tree, const std::string& part);

// Appends little-endian values and strings to a byte image.
struct ImageWriter
{
    std::vector<uint8_t> bytes;
    ImageWriter& Int(int32_t value);
    ImageWriter& Int64(int64_t value);
    ImageWriter& Float(float value);
    ImageWriter& Byte(uint8_t value);
    // Length, characters, alignment.
    ImageWriter& String(const std::string& text);
    ImageWriter& Align();
    // An object reference: file id, path id.
    ImageWriter& PPtr(int32_t fileID, int64_t pathID);
};
