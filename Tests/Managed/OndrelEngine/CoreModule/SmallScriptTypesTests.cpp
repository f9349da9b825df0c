// The small script types: Gizmos (every member resolves and does nothing), LayerMask's name
// lookup, RectOffset over its record, TrackedReference equality, the notification finalisers
// and reference date, DrivenPropertyTracker, TextAsset.text and OndrelException.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Gizmos.h"
#include "Managed/OndrelEngine/CoreModule/LayerMask.h"
#include "Managed/OndrelEngine/CoreModule/OndrelException.h"
#include "Managed/OndrelEngine/CoreModule/RectOffset.h"
#include "Managed/OndrelEngine/CoreModule/TextAsset.h"
#include "Managed/OndrelEngine/CoreModule/TrackedReference.h"
#include "Managed/OndrelEngine/CoreModule/iOS/NotificationHelper.h"
#include "Platform/Foundation/NSObject.h"
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Mono/TextAsset.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"

namespace
{
using namespace ObjectModelTestSupport;
using OndrelEngine::Color;
using OndrelEngine::Gizmos;
using OndrelEngine::Matrix4x4;
using OndrelEngine::Rect;
using OndrelEngine::Vector3;
using ManagedRectOffset = OndrelEngine::RectOffset;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class SmallScriptTypes : public ObjectModelTest
{
};

TEST_F(SmallScriptTypes, GizmosAcceptEverythingAndAnswerFixedValues)
{
    // NaN, both infinities and negative sizes are the inputs that a bounds check or a
    // normalisation would trip over, so the draw calls below must take them without raising.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3 odd(nan, inf, -inf);
    const Vector3 zero(0.0f, 0.0f, 0.0f);
    // Each call resolves its internal call (MissingMethodException otherwise) and has no effect.
    EXPECT_EQ(ThrownMessage([&] {
        Gizmos::DrawLine(odd, zero);
        Gizmos::DrawRay(odd, odd);
        Gizmos::DrawSphere(odd, -1.0f);
        Gizmos::DrawWireCube(zero, odd);
        Gizmos::DrawCube(odd, Vector3(-1.0f, -1.0f, -1.0f));
        Gizmos::DrawIcon(odd, nullptr);
        Gizmos::DrawIcon(zero, mr::String::FromUtf8(""), false);
        Gizmos::DrawFrustum(odd, nan, -inf, inf, 0.0f);
        // Red and a default-constructed matrix are written here, yet the getters below still
        // answer white and identity. Red would show as 0 in g and b, so those two checks prove
        // that the setter stored nothing.
        Gizmos::set_color(Color(1.0f, 0.0f, 0.0f, 1.0f));
        Gizmos::set_matrix(Matrix4x4());
    }),
        "none");
    const Color color = Gizmos::get_color();
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_EQ(color.g, 1.0f);
    EXPECT_EQ(color.b, 1.0f);
    EXPECT_EQ(color.a, 1.0f);
    const Matrix4x4 m = Gizmos::get_matrix();
    // Reads the sixteen floats as one run starting at m00. The cells with i % 5 == 0 are 0, 5, 10
    // and 15, which is the diagonal whether the layout is by row or by column.
    const float* cells = &m.m00;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(cells[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
}

TEST_F(SmallScriptTypes, LayerMaskNamesAndConversions)
{
    // The lookup goes through the global manager slot, so the test makes a tag manager by hand,
    // names one layer in it and installs it in that slot.
    TagManager* tags = static_cast<TagManager*>(Object::Produce(&ClassType::TagManager, &ClassType::TagManager, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(tags, nullptr);
    tags->Reset();
    tags->RegisterLayer(4, "Water");
    SetGameManager(kTagManagerIndex, tags);
    struct Row
    {
        const char* name; // null: a null string
        int32_t layer;
    };
    // Only the exact spelling matches: "water" misses the layer registered as "Water". A name that
    // isn't found answers -1 and raises nothing, and so does a null string.
    const Row rows[] = {{"Water", 4}, {"water", -1}, {"Nowhere", -1}, {"", -1}, {nullptr, -1}};
    for (const Row& row : rows)
    {
        // A null row becomes a default mr::String, the managed null, so FromUtf8 is never handed a
        // null pointer.
        EXPECT_EQ(OndrelEngine::LayerMask::NameToLayer(row.name != nullptr ? mr::String::FromUtf8(row.name) : mr::String()), row.layer)
            << (row.name != nullptr ? row.name : "null");
    }
    // The slot is emptied before the manager is deleted, otherwise the lookup two lines down would
    // read a dangling pointer.
    SetGameManager(kTagManagerIndex, nullptr);
    DeleteObjectInternal(tags);
    EXPECT_EQ(OndrelEngine::LayerMask::NameToLayer(mr::String::FromUtf8("Water")), -1); // no tag manager
    // The inner conversion makes a mask from the int and the outer one turns it back. A negative
    // value returns unchanged, so neither direction clamps or checks a range.
    EXPECT_EQ(OndrelEngine::LayerMask::op_Implicit(OndrelEngine::LayerMask::op_Implicit(-7)), -7);
}

TEST_F(SmallScriptTypes, RectOffsetOverItsRecord)
{
    mr::Ref<ManagedRectOffset> offset = mr::New<ManagedRectOffset>();
    // The default constructor makes a native record of its own, and m_Ptr holds its address.
    ASSERT_NE(offset->m_Ptr.m_Value, 0);
    // The OR of the four edges is 0 only when each of them is 0, so one check covers all four.
    EXPECT_EQ(offset->get_left() | offset->get_right() | offset->get_top() | offset->get_bottom(), 0); // zeroed
    offset->set_left(3);
    offset->set_right(4);
    offset->set_top(5);
    offset->set_bottom(6);
    // Horizontal is left plus right, 3 + 4 = 7, and vertical is top plus bottom, 5 + 6 = 11.
    EXPECT_EQ(offset->get_horizontal(), 7);
    EXPECT_EQ(offset->get_vertical(), 11);
    EXPECT_EQ(offset->ToString().ToUtf8(), "RectOffset (l:3 r:4 t:5 b:6)");
    // Edges wider than the rectangle leave a negative size.
    const Rect shrunk = offset->Remove(Rect(10.0f, 20.0f, 5.0f, 30.0f));
    // The origin moves in by left and top: 10 + 3 = 13 and 20 + 5 = 25. The size loses both edges:
    // 5 - 3 - 4 = -2 and 30 - 5 - 6 = 19. The negative width is not clamped to 0.
    EXPECT_EQ(shrunk.m_XMin, 13.0f);
    EXPECT_EQ(shrunk.m_YMin, 25.0f);
    EXPECT_EQ(shrunk.m_Width, -2.0f);
    EXPECT_EQ(shrunk.m_Height, 19.0f);

    // Cleanup frees the record and clears the pointer: every accessor then raises "GetRef",
    // and a second Cleanup (or the finaliser) finds nothing to free.
    offset->Cleanup();
    EXPECT_EQ(offset->m_Ptr.m_Value, 0);
    offset->Cleanup();
    offset->Finalize();
    // The derived members, horizontal, vertical and Remove, are listed with the plain edges
    // because they must fail in the same way instead of computing from a null record.
    const std::function<void()> accessors[] = {
        [&] { offset->get_left(); },
        [&] { offset->set_left(1); },
        [&] { offset->get_right(); },
        [&] { offset->set_right(1); },
        [&] { offset->get_top(); },
        [&] { offset->set_top(1); },
        [&] { offset->get_bottom(); },
        [&] { offset->set_bottom(1); },
        [&] { offset->get_horizontal(); },
        [&] { offset->get_vertical(); },
        [&] { offset->Remove(Rect()); },
    };
    for (size_t i = 0; i < std::size(accessors); ++i)
        EXPECT_EQ(ThrownMessage(accessors[i]), "NullReferenceException: GetRef") << i;

    // A record owned by a style is never freed by the offset's finaliser.
    ::RectOffset styleRecord;
    styleRecord.left = 9;
    // This constructor takes an owner object and an existing record, which makes the offset a
    // borrower. Freeing the record here would hand a stack address to the allocator.
    mr::Ref<ManagedRectOffset> borrowed = mr::New<ManagedRectOffset>(mr::New<mr::Object>(), mr::IntPtr{reinterpret_cast<intptr_t>(&styleRecord)});
    EXPECT_EQ(borrowed->get_left(), 9);
    borrowed->Finalize();
    // The pointer is still set after finalising, unlike after Cleanup on an owned record, which
    // shows that the finaliser left the borrowed one alone.
    EXPECT_EQ(borrowed->m_Ptr.m_Value, reinterpret_cast<intptr_t>(&styleRecord));
    borrowed->m_Ptr.m_Value = 0; // the style's record lives on the stack here
}

TEST_F(SmallScriptTypes, TrackedReferenceEquality)
{
    using OndrelEngine::TrackedReference;
    // The pointers are made-up numbers, so this works only as long as equality and hashing use the
    // pointer's value and never follow it.
    auto make = [](intptr_t pointer) {
        mr::Ref<TrackedReference> r = mr::New<TrackedReference>();
        r->m_Ptr.m_Value = pointer;
        return r;
    };
    // none is a null reference, while zero below is a live managed object whose native pointer is
    // 0. The operators must treat the two as equal, in either order.
    const mr::Ref<TrackedReference> none;
    const mr::Ref<TrackedReference> zero = make(0), a = make(0x1234), sameAsA = make(0x1234), b = make(0x5678);
    struct Row
    {
        const char* name;
        mr::Ref<TrackedReference> x, y;
        bool equal;
    };
    const Row rows[] = {{"null, null", none, none, true}, {"zero, null", zero, none, true}, {"null, zero", none, zero, true},
        {"live, null", a, none, false}, {"same pointer", a, sameAsA, true}, {"other pointer", a, b, false}};
    for (const Row& row : rows)
    {
        EXPECT_EQ(TrackedReference::op_Equality(row.x, row.y), row.equal) << row.name;
        EXPECT_EQ(TrackedReference::op_Inequality(row.x, row.y), !row.equal) << row.name;
    }
    // Equals takes any object: another type compares unequal without raising, and an object with a
    // zero pointer equals null even though it exists itself.
    EXPECT_TRUE(a->Equals(sameAsA));
    EXPECT_FALSE(a->Equals(mr::String::FromUtf8("text")));
    EXPECT_TRUE(zero->Equals(nullptr));
    // The hash is the low 32 bits of the pointer. 0x700000012 loses its upper 7 and leaves 0x12;
    // folding the halves together with XOR would give 0x15.
    EXPECT_EQ(make(static_cast<intptr_t>(0x700000012))->GetHashCode(), 0x12);

    // Add is given a null argument and Clear follows it; neither raises, and the field keeps the
    // zero from the value initialisation.
    OndrelEngine::DrivenPropertyTracker tracker{};
    OndrelEngine::DrivenPropertyTracker::Add(tracker, a, nullptr, -1);
    OndrelEngine::DrivenPropertyTracker::Clear(tracker);
    EXPECT_EQ(tracker.m_Unused, 0);
}

// Counts destructions, so the test can see when the last reference goes. The destructor is
// protected, so the test has to end an object's life through Release and cannot delete it
// directly.
class CountedObject : public NSObject
{
public:
    static inline int s_Destroyed = 0;

protected:
    ~CountedObject() override { ++s_Destroyed; }
};

TEST_F(SmallScriptTypes, NotificationFinalisersReleaseTheirRecords)
{
    using OndrelEngine::iOS::LocalNotification;
    using OndrelEngine::iOS::RemoteNotification;
    EXPECT_EQ(LocalNotification::ReferenceDateTicks(), 631139040000000000);

    // The counter is static and outlives a test run, so it starts again from zero here.
    CountedObject::s_Destroyed = 0;
    CountedObject* local = new CountedObject();
    CountedObject* remote = new CountedObject();
    mr::Ref<LocalNotification> l = mr::New<LocalNotification>();
    l->notificationWrapper.m_Value = reinterpret_cast<intptr_t>(NewLocalNotificationRecord(local));
    mr::Ref<RemoteNotification> r = mr::New<RemoteNotification>();
    r->notificationWrapper.m_Value = reinterpret_cast<intptr_t>(NewRemoteNotificationRecord("token", "payload", remote));
    // Drops the references that came with new. Each record took its own when it was made, so both
    // objects must survive this.
    local->Release();
    remote->Release();
    EXPECT_EQ(CountedObject::s_Destroyed, 0); // the records hold them
    l->Finalize();
    r->Finalize();
    EXPECT_EQ(CountedObject::s_Destroyed, 2);

    // Without a record the finalisers do nothing.
    mr::New<LocalNotification>()->Finalize();
    mr::New<RemoteNotification>()->Finalize();
    // The finalised wrappers may still hold the addresses of freed records. With zero in them, a
    // later finaliser run takes the path without a record that was just checked.
    l->notificationWrapper.m_Value = 0;
    r->notificationWrapper.m_Value = 0;
}

TEST_F(SmallScriptTypes, TextAssetTextEndsAtTheFirstZeroByte)
{
    ::TextAsset* asset = static_cast<::TextAsset*>(Object::Produce(&ClassType::TextAsset, &ClassType::TextAsset, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(asset, nullptr);
    // The length is explicit because a plain C string would end at the zero byte. It counts 6
    // bytes for the visible text, where the accented letter takes two, 1 for the zero and 6 for
    // "hidden", 13 in all.
    asset->SetScriptText(core::string("h\xC3\xA9llo\0hidden", 13));
    mr::Ref<OndrelEngine::TextAsset> wrapper = Wrap<OndrelEngine::TextAsset>(*asset);
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->get_text().ToUtf8(), "h\xC3\xA9llo");
    EXPECT_EQ(wrapper->ToString().ToUtf8(), "h\xC3\xA9llo");
    DeleteObjectInternal(asset);
    // The managed wrapper outlives the native asset, and reading through it then raises instead of
    // touching freed memory.
    EXPECT_EQ(ThrownClass([&] { wrapper->get_text(); }), "NullReferenceException");
}

TEST_F(SmallScriptTypes, OndrelExceptionResultCodeAndConstructors)
{
    mr::Ref<OndrelEngine::OndrelException> plain = mr::New<OndrelEngine::OndrelException>();
    // HResult is a signed 32-bit value, so the unsigned literal is cast before the comparison.
    EXPECT_EQ(plain->get_HResult(), static_cast<int32_t>(0x80004003u));
    EXPECT_FALSE(plain->get_Message().ToUtf8().empty());
    // The deserialising constructor accepts a freshly made info object, but a null one must raise
    // ArgumentNullException, as the last check shows.
    mr::Ref<OndrelEngine::OndrelException> restored = mr::New<OndrelEngine::OndrelException>(
        mr::New<System::Runtime::Serialization::SerializationInfo>(), System::Runtime::Serialization::StreamingContext{});
    EXPECT_TRUE(restored);
    EXPECT_EQ(ThrownClass([] {
        mr::New<OndrelEngine::OndrelException>(mr::Ref<System::Runtime::Serialization::SerializationInfo>(), System::Runtime::Serialization::StreamingContext{});
    }),
        "ArgumentNullException");
}
} // namespace
