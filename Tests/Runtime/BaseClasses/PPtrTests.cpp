/*
 * Checks how a PPtr resolves to an object and how it is written, read, described in a type tree
 * and remapped. The fixture makes Material objects come from Thing::Produce, and installs a
 * manager that records load requests and a converter with fixed answers, so a test can tell from
 * ids alone which route a reference took. Holder and ArrayHolder pass one reference or an array of
 * them to whatever transfer they are given. The fixture works on process-wide state, so what SetUp
 * installs must be put back by TearDown before its members are destroyed.
 */
#include "Runtime/BaseClasses/PPtr.h"

#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/IPersistentManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Serialize/PersistentIdentifiers.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// A minimal concrete object that reports Material as its type, matching the class whose factory
// SetUp replaces. That lets a test create one through Object::Produce.
class Thing : public EditorExtension
{
public:
    explicit Thing(MemLabelId label) : EditorExtension(label) {}
    const TypeRecord* GetType() const override { return &ClassType::Material; }
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(Thing, label)(label); }
};

class CountingPersistentManager : public IPersistentManager
{
public:
    Object* LoadObject(int32_t id) override
    {
        // Recording the id and then returning null separates two cases that look alike from
        // outside: a null dereference that asked the manager, and one that did not.
        loads.push_back(id);
        return nullptr;
    }
    Object* ReadObjectThreaded(int32_t) override { return nullptr; }
    Object* FindObjectLoadedOnLoadingThread(int32_t) override { return nullptr; }
    void MakeObjectUnpersistent(int32_t, bool) override {}
    bool IsObjectAvailable(int32_t) override { return false; }
    std::vector<int32_t> loads;
};

// Locations: instance id 5 lives at (2, 0x100000001); reading a location gives 9000 + file id.
class FakeConverter : public IPersistentIdentifierConverter
{
public:
    void InstanceIDToLocalSerializedObjectIdentifier(int32_t id, LocalSerializedObjectIdentifier& out) override
    {
        // The path id needs more than 32 bits, and both of its halves are 1, so a truncated or
        // swapped half would change the stored image.
        out = id == 5 ? LocalSerializedObjectIdentifier{2, 0x100000001LL} : LocalSerializedObjectIdentifier{0, 0};
    }
    int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& in) override
    {
        // Recorded before the null test below, so a (0, 0) location is listed as well.
        seen.push_back(in);
        // The path id counts only towards the null test: (2, 0x100000001) gives 9002, (0,
        // 0x100000001) gives 9000, and (0, 0) gives 0.
        return in.localSerializedFileIndex == 0 && in.localIdentifierInFile == 0 ? 0 : 9000 + in.localSerializedFileIndex;
    }
    std::vector<LocalSerializedObjectIdentifier> seen;
};

struct Holder
{
    PPtr<Object> ref;
    static const char* GetTypeString() { return "Holder"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(ref, "m_Ref"); }
};

struct ArrayHolder
{
    dynamic_array<PPtr<NamedObject>> refs;
    static const char* GetTypeString() { return "ArrayHolder"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(refs, "m_Refs"); }
};

// A stored reference node that holds only its path id.
struct PathOnly
{
    SInt64 pathID = 0x100000001LL;
    static const char* GetTypeString() { return "PPtr<Object>"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(pathID, "m_PathID"); }
};
// Reports the same type names and field name as Holder, so its stored tree looks like a Holder
// whose m_Ref lacks m_FileID.
struct Unrelated
{
    PathOnly ref;
    static const char* GetTypeString() { return "Holder"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(ref, "m_Ref"); }
};

class PPtrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = GetClassImplementation(ClassType::Material);
        // Only the factory changes in this copy. m_Saved keeps the untouched implementation for
        // TearDown.
        ClassImplementation implementation = m_Saved;
        implementation.factory = &Thing::Produce;
        AttachClassImplementation(ClassType::Material, implementation);
        // Cleared first, so that registration starts from a freshly initialised object model
        // whatever ran before.
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
        // The manager and converter are members of this fixture, installed by address, hence the
        // previous pointers are kept for restoring.
        m_PreviousManager = SetObjectPersistentManager(&m_Persistent);
        m_PreviousConverter = GetPersistentIdentifierConverter();
        SetPersistentIdentifierConverter(&m_Converter);
    }
    void TearDown() override
    {
        SetPersistentIdentifierConverter(m_PreviousConverter);
        SetObjectPersistentManager(m_PreviousManager);
        CleanupObjectClass();
        AttachClassImplementation(ClassType::Material, m_Saved);
    }

    ClassImplementation m_Saved;
    CountingPersistentManager m_Persistent;
    FakeConverter m_Converter;
    IPersistentManager* m_PreviousManager = nullptr;
    IPersistentIdentifierConverter* m_PreviousConverter = nullptr;
};
} // namespace

// Covers the null id, a live run-time object, a deleted one, and a stored id that has to be
// requested from the manager.
TEST_F(PPtrTest, DereferenceByIdentifier)
{
    EXPECT_EQ(PPtr<Object>().Dereference(), nullptr);
    EXPECT_TRUE(m_Persistent.loads.empty());

    Object* live = Object::Produce(&ClassType::Material, &ClassType::Material, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(live, nullptr);
    // The later check that nothing was loaded depends on the id being negative, so a failure here
    // stops the test.
    ASSERT_LT(live->GetInstanceID(), 0);
    PPtr<Object> reference(live);
    EXPECT_EQ(reference.Dereference(), live);
    EXPECT_EQ(static_cast<Object*>(reference), live);
    // Copied while the object exists, because live dangles after the deletion. The reference
    // itself keeps its id and merely resolves to null.
    const int32_t id = live->GetInstanceID();
    DeleteObjectWithoutUnpersist(live);
    EXPECT_EQ(reference.Dereference(), nullptr);
    EXPECT_EQ(reference.GetInstanceID(), id);
    EXPECT_TRUE(m_Persistent.loads.empty()); // run-time ids are never loaded

    // No live object has the positive id 42, so the manager is asked once. Its null answer must
    // not reset the stored id.
    PPtr<Object> stored(42);
    EXPECT_EQ(stored.Dereference(), nullptr);
    EXPECT_EQ(stored.GetInstanceID(), 42);
    EXPECT_EQ(m_Persistent.loads, (std::vector<int32_t>{42}));
}

TEST_F(PPtrTest, BinaryImagesWithAndWithoutFileMode)
{
    struct Case
    {
        int32_t id;
        TransferInstructionFlags flags;
        std::vector<uint8_t> bytes;
        int32_t readBack;
    };
    // Without the flag the id itself fills the 32-bit half: -12 is 0xFFFFFFF4, stored low byte
    // first, followed by a zero path id. With kTransferPersistentReferences the converter's
    // location is written instead: id 5 becomes file 2 and path id 0x100000001, which reads back
    // as 9000 + 2.
    const Case cases[] = {
        {-12, 0, ByteList({0xF4, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}), -12},
        {0, 0, ByteList({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0},
        {5, kTransferPersistentReferences, ByteList({2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}), 9002},
        // No file location: (0, 0), which reads back as the null reference.
        {-14, kTransferPersistentReferences, ByteList({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0},
    };
    for (const Case& c : cases)
    {
        Holder holder;
        holder.ref.SetInstanceID(c.id);
        EXPECT_EQ(WriteBytes(holder, c.flags), c.bytes) << c.id;
        Holder back;
        // No case reads back as 77, so a reader that leaves the field untouched is caught.
        back.ref.SetInstanceID(77);
        // The end position is 4 bytes of file id plus 8 of path id, with no padding between them.
        EXPECT_EQ(ReadBytes<BinaryReadTransfer>(c.bytes, back, c.flags), 12u);
        EXPECT_EQ(back.ref.GetInstanceID(), c.readBack) << c.id;
    }
    // Byte-swapped data: a stored file id 0x01000000 is 1.
    Holder swapped;
    ReadBytes<SwappedBinaryReadTransfer>(ByteList({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}), swapped);
    EXPECT_EQ(swapped.ref.GetInstanceID(), 1);
    // The opposite direction: bytes 1, 0, 0, 0 give 0x01000000 once swapped, replacing the 1 left
    // by the previous read.
    ReadBytes<SwappedBinaryReadTransfer>(ByteList({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), swapped);
    EXPECT_EQ(swapped.ref.GetInstanceID(), 0x01000000);
}

TEST_F(PPtrTest, TypeTreeNamesBothHalves)
{
    Holder holder;
    StoredObject stored = Store(holder);
    TypeTreeCursor reference = stored.tree.Root().FindChild("m_Ref");
    // A missing child compares equal to a default cursor. The checks below read through this one,
    // so the test stops if it is missing.
    ASSERT_NE(reference, TypeTreeCursor());
    EXPECT_STREQ(reference.Type(), "PPtr<Object>");
    struct Field
    {
        const char* name;
        const char* type;
        int size;
    };
    const Field fields[] = {{"m_FileID", "int", 4}, {"m_PathID", "SInt64", 8}};
    TypeTreeCursor child = reference.Children();
    // Walking the siblings in step with the table fixes their order too: the file id comes before
    // the path id.
    for (const Field& field : fields)
    {
        EXPECT_STREQ(child.Name(), field.name);
        EXPECT_STREQ(child.Type(), field.type);
        EXPECT_EQ(child.GetNode().m_ByteSize, field.size);
        EXPECT_EQ(child.GetNode().m_MetaFlag, 0x800001u);
        child = child.Next();
    }
    ArrayHolder array;
    StoredObject arrayStored = Store(array);
    // From m_Refs the first Children() reaches the array node and the second its size node. Next()
    // then steps to the element, whose type name must carry the pointee's type.
    EXPECT_STREQ(arrayStored.tree.Root().FindChild("m_Refs").Children().Children().Next().Type(), "PPtr<NamedObject>");
}

TEST_F(PPtrTest, CheckedReadSwapsConvertsAndTreatsMissingFieldsByMode)
{
    Holder holder;
    // Stored unswapped as 0, 0, 0, 1, so reading with kTransferSwapBytes must give 1.
    holder.ref.SetInstanceID(0x01000000);
    StoredObject stored = Store(holder);
    Holder back;
    CheckedRead(stored.tree, stored.bytes, back, kTransferSwapBytes);
    EXPECT_EQ(back.ref.GetInstanceID(), 1);

    holder.ref.SetInstanceID(5);
    stored = Store(holder);
    // Only the bytes are replaced, by an image holding the location (2, 0x100000001). The tree
    // still fits, because a reference has the same two fields in both modes.
    stored.bytes = WriteBytes(holder, kTransferPersistentReferences);
    CheckedRead(stored.tree, stored.bytes, back, kTransferPersistentReferences);
    EXPECT_EQ(back.ref.GetInstanceID(), 9002);

    // A stored reference without its file id: 0 for file locations, unchanged otherwise.
    Unrelated unrelated;
    StoredObject other = Store(unrelated);
    back.ref.SetInstanceID(33);
    CheckedRead(other.tree, other.bytes, back, 0);
    EXPECT_EQ(back.ref.GetInstanceID(), 33);
    // The read with file locations further up already recorded an entry, which would spoil the
    // count of one.
    m_Converter.seen.clear();
    CheckedRead(other.tree, other.bytes, back, kTransferPersistentReferences);
    ASSERT_EQ(m_Converter.seen.size(), 1u);
    EXPECT_EQ(m_Converter.seen[0].localSerializedFileIndex, 0);
    EXPECT_EQ(m_Converter.seen[0].localIdentifierInFile, 0x100000001LL);
    // The missing file id counts as 0, but the path id is not 0, so the location is not null and
    // gives 9000 + 0.
    EXPECT_EQ(back.ref.GetInstanceID(), 9000);
}

TEST_F(PPtrTest, ArraysAreACountThenElementsAndBadCountsYieldEmpty)
{
    ArrayHolder array;
    for (int32_t id : {-12, 3, 0})
        array.refs.push_back(PPtr<NamedObject>(id));
    const std::vector<uint8_t> bytes = WriteBytes(array);
    ASSERT_EQ(bytes.size(), 4u + 3 * 12);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), ByteList({3, 0, 0, 0}));
    // Offset 16 is the 4-byte count plus one 12-byte element, so these bytes are the file id of
    // the second reference, 3.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.begin() + 20), ByteList({3, 0, 0, 0}));

    struct Reader
    {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture. The checked reader
        // reaches the stored tree through a static pointer.
        void (*read)(const std::vector<uint8_t>&, ArrayHolder&);
    };
    StoredObject stored = Store(array);
    static StoredObject* s_Stored = &stored;
    const Reader readers[] = {
        {"binary", [](const std::vector<uint8_t>& b, ArrayHolder& h) { ReadBytes<BinaryReadTransfer>(b, h); }},
        {"checked", [](const std::vector<uint8_t>& b, ArrayHolder& h) { CheckedRead(s_Stored->tree, b, h); }},
    };
    for (const Reader& reader : readers)
    {
        ArrayHolder back;
        // Starts longer than the stored array, so a reader that appends or keeps surplus elements
        // fails the size check.
        back.refs.resize(5);
        reader.read(bytes, back);
        ASSERT_EQ(back.refs.size(), 3u) << reader.name;
        EXPECT_EQ(back.refs[0].GetInstanceID(), -12);
        EXPECT_EQ(back.refs[1].GetInstanceID(), 3);
        EXPECT_EQ(back.refs[2].GetInstanceID(), 0);

        // A count that cannot fit the remaining bytes (2 references need 24): error, empty.
        std::vector<uint8_t> bad = bytes;
        bad[0] = 4;
        bad.resize(4 + 3 * 12);
        // Little-endian 0x0FFFFFFF, a count of 268435455 references, while just 36 bytes follow
        // it.
        bad[0] = 0xFF, bad[1] = 0xFF, bad[2] = 0xFF, bad[3] = 0x0F;
        // Created after the good read, so the entries counted below come from the bad one. At that
        // point back still holds three references, which the failed read must drop.
        LogCapture log;
        reader.read(bad, back);
        EXPECT_TRUE(back.refs.empty()) << reader.name;
        EXPECT_GE(log.Entries().size(), 1u) << reader.name;
    }
}

namespace
{
// Records the ids and flags it is handed, and returns a different id, so a result that was written
// back can be told from one that was ignored.
class AddHundred : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 id, TransferMetaFlags flags) override
    {
        seen.push_back({id, flags});
        return id + 100;
    }
    std::vector<std::pair<SInt32, TransferMetaFlags>> seen;
};

struct Nested
{
    Holder strong;
    ArrayHolder many;
    static const char* GetTypeString() { return "Nested"; }
    template<class T>
    void Transfer(T& t)
    {
        // The flags are given to the Holder, not to the reference inside it, so they reach the
        // functor only if the transfer passes them down. m_Many has none, which would expose flags
        // leaking from its neighbour.
        t.Transfer(strong, "m_Strong", kMetaStrongReference | kMetaInternalField);
        t.Transfer(many, "m_Many");
    }
};
} // namespace

TEST_F(PPtrTest, RemapHandsEveryReferenceToTheFunctor)
{
    // The functor must see the same references in both modes. Its result is stored only with
    // writeBack, turning 1 into 101 and 3 into 103.
    for (bool writeBack : {false, true})
    {
        Nested nested;
        nested.strong.ref.SetInstanceID(1);
        nested.many.refs.push_back(PPtr<NamedObject>(2));
        nested.many.refs.push_back(PPtr<NamedObject>(3));
        AddHundred functor;
        ReferenceRemapTransfer remap(0, writeBack);
        remap.SetGenerateIDFunctor(&functor);
        nested.Transfer(remap);
        // Listed in transfer order. 0x41 is the combination of the two flags given to m_Strong.
        const std::vector<std::pair<SInt32, TransferMetaFlags>> expected = {{1, 0x41}, {2, 0}, {3, 0}};
        EXPECT_EQ(functor.seen, expected);
        EXPECT_EQ(nested.strong.ref.GetInstanceID(), writeBack ? 101 : 1);
        EXPECT_EQ(nested.many.refs[1].GetInstanceID(), writeBack ? 103 : 3);
        // Back to 0 after the walk, so the flags set for m_Strong were undone.
        EXPECT_EQ(remap.GetMetaFlags(), 0u);
    }
}
