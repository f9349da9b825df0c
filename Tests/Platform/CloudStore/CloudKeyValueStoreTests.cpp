// The cloud key-value store stand-in: texts by key in one document per account, caller-freed
// copies, atomic replacement of the document, and the external-change message of a remote change.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/CloudStore/CloudKeyValueStore.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"

namespace
{
std::vector<std::string> g_CloudMessages;

void RecordCloudMessage(const char* objectName, const char* methodName, const char* message)
{
    g_CloudMessages.push_back(std::string(objectName) + " " + methodName + " " + message);
}

std::string TakeCloudText(const char* key)
{
    char* text = CloudKeyValueStoreGetString(key);
    if (!text)
        return "(none)";
    std::string copy = text;
    CloudKeyValueStoreFree(text);
    return copy;
}

class CloudKeyValueStoreTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        CloudKeyValueStoreClose();
        CloudKeyValueStore::SetMessageSink(nullptr, nullptr);
        g_CloudMessages.clear();
    }
    TemporaryFolder m_Folder;
};

TEST_F(CloudKeyValueStoreTest, TextsLiveInTheAccountDocumentAcrossReopening)
{
    EXPECT_FALSE(CloudKeyValueStoreSetString("k", "v"));
    EXPECT_EQ(TakeCloudText("k"), "(none)");
    EXPECT_FALSE(CloudKeyValueStoreDeleteString("k"));
    EXPECT_FALSE(CloudKeyValueStoreOpen((m_Folder / "cloud").c_str(), "../escape"));

    ASSERT_TRUE(CloudKeyValueStoreOpen((m_Folder / "cloud").c_str(), "player"));
    EXPECT_EQ(TakeCloudText("k"), "");
    EXPECT_TRUE(CloudKeyValueStoreSetString("k", "a \"quoted\" text\\"));
    EXPECT_TRUE(CloudKeyValueStoreSetString("other", "1"));
    ASSERT_TRUE(CloudKeyValueStoreOpen((m_Folder / "cloud").c_str(), "player"));
    EXPECT_EQ(TakeCloudText("k"), "a \"quoted\" text\\");
    EXPECT_TRUE(CloudKeyValueStoreDeleteString("k"));
    EXPECT_EQ(TakeCloudText("k"), "");
    EXPECT_EQ(TakeCloudText("other"), "1");

    // Another account is another document.
    ASSERT_TRUE(CloudKeyValueStoreOpen((m_Folder / "cloud").c_str(), "someone"));
    EXPECT_EQ(TakeCloudText("other"), "");
}

TEST_F(CloudKeyValueStoreTest, AWriteCutShortBeforeItsRenameKeepsTheOldDocument)
{
    ASSERT_TRUE(CloudKeyValueStoreOpen((m_Folder / "cloud").c_str(), "player"));
    ASSERT_TRUE(CloudKeyValueStoreSetString("k", "old"));
    // What a crash between writing the temporary file and renaming it leaves behind (the
    // temporary file is named after the writing process).
    std::ofstream(CloudKeyValueStore::DocumentPath() + ".tmp.1", std::ios::binary) << "{\"k\":\"ne";
    EXPECT_EQ(TakeCloudText("k"), "old");
    EXPECT_TRUE(CloudKeyValueStoreSetString("k", "new"));
    EXPECT_EQ(TakeCloudText("k"), "new");

    // A document that does not read is kept aside, not lost, and the store goes on empty.
    std::ofstream(CloudKeyValueStore::DocumentPath(), std::ios::binary | std::ios::trunc) << "{broken";
    EXPECT_EQ(TakeCloudText("k"), "");
    std::ifstream kept(CloudKeyValueStore::DocumentPath() + ".unreadable", std::ios::binary);
    std::string keptText((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(keptText, "{broken");
}

TEST_F(CloudKeyValueStoreTest, ARemoteChangeEditsTheDocumentAndPostsTheExternalChange)
{
    CloudKeyValueStore::SetMessageSink(&RecordCloudMessage, "CloudCallbacks");
    EXPECT_FALSE(CloudKeyValueStore::ApplyRemoteChange(0, {{"k", "v"}}));
    ASSERT_TRUE(CloudKeyValueStoreOpen((m_Folder / "cloud").c_str(), "player"));
    EXPECT_TRUE(CloudKeyValueStore::ApplyRemoteChange(CloudKeyValueStore::kServerChange, {{"save", "QUJD"}, {"other", "x"}}));
    EXPECT_TRUE(CloudKeyValueStore::ApplyRemoteChange(CloudKeyValueStore::kQuotaViolation, {}));
    EXPECT_EQ(g_CloudMessages, (std::vector<std::string>{"CloudCallbacks ExternalChange 0|save.QUJD|other.x", "CloudCallbacks ExternalChange 2"}));
    EXPECT_EQ(TakeCloudText("save"), "QUJD");
}

// Two devices that share an account in turn: each hears, when its store is set up, what the other
// wrote since it last looked; its own writes and the changes it heard of are not reported again.
TEST_F(CloudKeyValueStoreTest, ADeviceHearsWhatChangedElsewhereSinceItLastLooked)
{
    CloudKeyValueStore::SetMessageSink(&RecordCloudMessage, "CloudCallbacks");
    const std::string cloud = m_Folder / "cloud";
    const std::string copyA = m_Folder / "deviceA/cloud.json";
    const std::string copyB = m_Folder / "deviceB/cloud.json";
    auto setUp = [&cloud](const std::string& copy) {
        g_CloudMessages.clear();
        EXPECT_TRUE(CloudKeyValueStoreOpen(cloud.c_str(), "player"));
        EXPECT_TRUE(CloudKeyValueStore::SynchronizeDevice(copy));
    };
    EXPECT_FALSE(CloudKeyValueStore::SynchronizeDevice(copyA)); // no store open

    setUp(copyA); // an empty account: nothing to hear of
    EXPECT_TRUE(g_CloudMessages.empty());
    EXPECT_TRUE(CloudKeyValueStoreSetString("save", "QUJD"));
    setUp(copyA);
    EXPECT_TRUE(g_CloudMessages.empty()); // its own write

    setUp(copyB); // the first look of a device with texts stored: the initial sync
    EXPECT_EQ(g_CloudMessages, (std::vector<std::string>{"CloudCallbacks ExternalChange 1|save.QUJD"}));
    EXPECT_TRUE(CloudKeyValueStoreSetString("save", "WFla"));
    EXPECT_TRUE(CloudKeyValueStoreSetString("other", "x"));
    setUp(copyB);
    EXPECT_TRUE(g_CloudMessages.empty());

    setUp(copyA); // B's two texts, as a change made elsewhere
    EXPECT_EQ(g_CloudMessages, (std::vector<std::string>{"CloudCallbacks ExternalChange 0|other.x|save.WFla"}));
    EXPECT_TRUE(CloudKeyValueStore::ApplyRemoteChange(CloudKeyValueStore::kServerChange, {{"save", "Wlla"}}));
    setUp(copyA);
    EXPECT_TRUE(g_CloudMessages.empty()); // heard of when it happened

    // A copy that does not read counts as seen nothing: every text is reported again.
    std::ofstream(copyB, std::ios::binary | std::ios::trunc) << "[";
    setUp(copyB);
    EXPECT_EQ(g_CloudMessages, (std::vector<std::string>{"CloudCallbacks ExternalChange 0|other.x|save.Wlla"}));
}
} // namespace
