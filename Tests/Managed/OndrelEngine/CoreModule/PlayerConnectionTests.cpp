// The player connection's singleton and its three engine entry points: connect and disconnect
// notices, host messages of each size to their subscribers, and the failures.
#include <limits>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Networking/PlayerConnection/PlayerConnection.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

namespace
{
using namespace ObjectModelTestSupport;
using namespace OndrelEngine::Networking::PlayerConnection;

// The text has to parse as a GUID, because the message entry point converts its type argument: the
// last case below passes "not a guid" and gets a FormatException.
constexpr const char* kMessageType = "8ed2c6a5-6c70-4a43-8b9e-9f1a2f3b4c5d";

// The connection is held in static storage and would outlive a single test. TearDown deletes it,
// so get_instance in the next test has to make its own.
class PlayerConnectionApi : public ObjectModelTest
{
protected:
    void TearDown() override
    {
        // The connection goes first, while what the base fixture set up is still in place.
        DestroyConnection();
        ObjectModelTest::TearDown();
    }
    static void DestroyConnection()
    {
        mr::Ref<PlayerConnection> current = PlayerConnection::StaticsStorage().singleton;
        // The native half may be missing, either because no connection was made or because the
        // test already deleted it. Then only the static reference is cleared.
        if (Object* native = NativeOf(current))
            DeleteObjectInternal(native);
        PlayerConnection::StaticsStorage().singleton = nullptr;
    }
    // Joins the connected ids with commas in list order, so "3,4,3" shows duplicates and position;
    // an empty list gives "".
    static std::string Players()
    {
        std::string text;
        mr::Ref<PlayerConnection::PlayerList> players = PlayerConnection::get_instance()->connectedPlayers;
        for (int32_t i = 0; i < players->get_Count(); ++i)
            text += (i == 0 ? "" : ",") + std::to_string(players->get_Item(i));
        return text;
    }
};

TEST_F(PlayerConnectionApi, TheSingletonIsMadeAgainAfterItIsDestroyed)
{
    mr::Ref<PlayerConnection> first = PlayerConnection::get_instance();
    ASSERT_TRUE(first);
    EXPECT_TRUE(PlayerConnection::get_instance() == first);
    Object* native = NativeOf(first);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(static_cast<int>(native->GetHideFlags()), 61);
    // This deletes the native half and leaves the static reference set, so get_instance has to
    // notice the dead object instead of returning whatever the field holds.
    DeleteObjectInternal(native);
    mr::Ref<PlayerConnection> second = PlayerConnection::get_instance();
    EXPECT_TRUE(second);
    EXPECT_FALSE(second == first);
}

TEST_F(PlayerConnectionApi, ConnectNoticesAreKeptInArrivalOrder)
{
    std::vector<std::string> seen;
    mr::Ref<PlayerConnection> connection = PlayerConnection::get_instance();
    connection->events->connectionEvent->AddListener(mr::New<System::Action<int32_t>>(mr::FromLambda([](int32_t id) {
        ScriptFixture::Record(("connect " + std::to_string(id)).c_str());
    })));
    connection->events->disconnectionEvent->AddListener(mr::New<System::Action<int32_t>>(mr::FromLambda([](int32_t id) {
        ScriptFixture::Record(("disconnect " + std::to_string(id)).c_str());
    })));
    // Drops anything recorded during the setup, so the comparison at the end covers the four
    // callbacks alone.
    harness.TakeEvents();
    PlayerConnection::ConnectedCallbackInternal(3);
    PlayerConnection::ConnectedCallbackInternal(4);
    PlayerConnection::ConnectedCallbackInternal(3);
    EXPECT_EQ(Players(), "3,4,3");
    // Removes the first matching entry only: 3,4,3 becomes 4,3. Removing both would leave "4", and
    // removing the last would leave "3,4".
    PlayerConnection::DisconnectedCallback(3);
    EXPECT_EQ(Players(), "4,3");
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"connect 3", "connect 4", "connect 3", "disconnect 3"}));
}

TEST_F(PlayerConnectionApi, HostMessagesReachTheirSubscribers)
{
    mr::Ref<PlayerConnection> connection = PlayerConnection::get_instance();
    mr::Ref<MessageSubscribers> subscriber = mr::New<MessageSubscribers>();
    subscriber->messageTypeId = mr::String::FromUtf8(kMessageType);
    subscriber->messageCallback->AddListener(mr::New<System::Action<mr::Ref<ConnectionMessage>>>(mr::FromLambda([](mr::Ref<ConnectionMessage> m) {
        std::string text = "player " + std::to_string(m->playerId) + " ";
        // The length is passed explicitly because the bytes carry no terminator. A null array is
        // recorded as "null", which keeps it apart from an empty one.
        text += m->data ? std::string(reinterpret_cast<const char*>(m->data.Data()), static_cast<size_t>(m->data.get_Length())) : "null";
        ScriptFixture::Record(text.c_str());
    })));
    connection->events->messageSubscribers->Add(subscriber);
    harness.TakeEvents();

    const char bytes[] = "hello";
    // The buffer has six bytes with its terminator; a size of 5 passes just the letters.
    const mr::IntPtr data{reinterpret_cast<intptr_t>(bytes)};
    const uint64_t guid = 0x100000007ull; // narrowed to 32 bits: player 7
    PlayerConnection::MessageCallbackInternal(data, 5, guid, mr::String::FromUtf8(kMessageType));
    // The pointer is still valid here, so the size of 0 alone makes the subscriber receive a null
    // array.
    PlayerConnection::MessageCallbackInternal(data, 0, guid, mr::String::FromUtf8(kMessageType));
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"player 7 hello", "player 7 null"}));

    // A size past the largest signed 64-bit number, a type nobody subscribed to, a type that is no GUID.
    EXPECT_EQ(ThrownClass([&] {
        // The value is 2^63, which fits the unsigned parameter but not a signed 64-bit length.
        PlayerConnection::MessageCallbackInternal(data, static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1, guid,
            mr::String::FromUtf8(kMessageType));
    }),
        "OverflowException");
    harness.Log().Clear();
    // A well-formed GUID without a subscriber is logged and raises nothing.
    PlayerConnection::MessageCallbackInternal(data, 5, guid, mr::String::FromUtf8("00000000-0000-0000-0000-000000000001"));
    EXPECT_EQ(harness.Log().Count("No subscriber for the player-connection message type 00000000-0000-0000-0000-000000000001"), 1u);
    EXPECT_EQ(ThrownClass([&] { PlayerConnection::MessageCallbackInternal(data, 5, guid, mr::String::FromUtf8("not a guid")); }), "FormatException");
    // None of the three failing calls reached the subscriber registered above.
    EXPECT_TRUE(harness.TakeEvents().empty());
}
} // namespace
