// The cloud web-services manager: made through the object model with its player-loop slot, one
// handler per valid kind, the tick list that drops the editor kind, and its slot in the table.
#include <gtest/gtest.h>

#include "Modules/OndrelWebRequest/CloudWebService/CloudWebServicesManager.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Runtime/Misc/SettingsTestSupport.h"

namespace CloudWebServicesManagerTest
{
using OndrelEngine::CloudWebService::CloudServiceHandler;

// Isolates the process-wide state a manager test touches: the player-loop slot, the user documents
// folder and the file system. SetUp saves or replaces each one, and TearDown puts the slot back,
// clears the folder override and destroys the file system only if this fixture created it.
class CloudManagerTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Saved before the test body runs, because the test overwrites the slot and a leftover
        // callback would outlast it.
        m_SavedSlot = GetPlayerLoopCallbacks().phases[kPlayerLoopCloudWebServicesSlot];
        PlatformSetUserDocumentsFolder(m_Documents.path.c_str());
        if (GetFileSystemPtr() == nullptr)
        {
            CreateFileSystem(); // the application folders are found through it
            m_OwnsFileSystem = true;
        }
    }
    void TearDown() override
    {
        if (m_OwnsFileSystem)
            DestroyFileSystem();
        PlatformSetUserDocumentsFolder(nullptr);
        GetPlayerLoopCallbacks().phases[kPlayerLoopCloudWebServicesSlot] = m_SavedSlot;
        SettingsTest::TearDown();
    }
    TemporaryFolder m_Documents;
    PlayerLoopPhaseFunction m_SavedSlot = nullptr;
    bool m_OwnsFileSystem = false;
};

TEST_F(CloudManagerTest, HandlersByKindAndTheTick)
{
    // Emptied first so that the later non-null check proves that making the manager filled the
    // slot.
    GetPlayerLoopCallbacks().phases[kPlayerLoopCloudWebServicesSlot] = nullptr;
    CloudWebServicesManager* manager = Make<CloudWebServicesManager>(ClassType::CloudWebServicesManager);
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(GetPlayerLoopCallbacks().phases[kPlayerLoopCloudWebServicesSlot], nullptr);
    // Making the manager does not register it; the global lookup finds it only after
    // SetGameManager.
    EXPECT_EQ(GetCloudWebServicesManager(), nullptr);
    SetGameManager(CloudWebServicesManager::kManagerIndex, manager);
    EXPECT_EQ(GetCloudWebServicesManager(), manager);
    EXPECT_STREQ(GetManagerClassName(CloudWebServicesManager::kManagerIndex), "CloudWebServicesManager");

    for (int32_t kind : {-1, 0, 3, 4})
        EXPECT_EQ(manager->GetCloudServiceHandler(kind), nullptr) << kind;
    CloudServiceHandler* analytics = manager->GetCloudServiceHandler(CloudServiceHandler::kKindAnalytics);
    ASSERT_NE(analytics, nullptr);
    // Asking again for the same kind must give the same handler, not a second one.
    EXPECT_EQ(manager->GetCloudServiceHandler(CloudServiceHandler::kKindAnalytics), analytics);
    EXPECT_EQ(analytics->GetKind(), CloudServiceHandler::kKindAnalytics);
    CloudServiceHandler* editor = manager->GetCloudServiceHandler(CloudServiceHandler::kKindEditor);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(analytics->StartSession(core::string("{}"), 1, 1)); // not initialised yet

    ASSERT_TRUE(analytics->Initialise(core::string("app"), 0));
    ASSERT_TRUE(editor->Initialise(core::string("app"), 0));
    EXPECT_STREQ(editor->GetServiceFolder().c_str(), (m_Documents.path + "/Ondrel/app/Editor").c_str());
    // Both handlers are listed once initialised. The count then goes from 2 to 1 on the first
    // tick, which drops the editor kind, and to 0 on the tick after the analytics handler shuts
    // down.
    EXPECT_EQ(manager->GetTickList().Count(), 2u);
    GetPlayerLoopCallbacks().phases[kPlayerLoopCloudWebServicesSlot](); // the frame's tick
    EXPECT_EQ(manager->GetTickList().Count(), 1u); // the editor kind leaves the list
    analytics->Shutdown();
    // The count is read after another tick, so the test does not depend on Shutdown itself
    // removing the handler from the list.
    manager->Tick();
    EXPECT_EQ(manager->GetTickList().Count(), 0u);
}
} // namespace CloudWebServicesManagerTest
