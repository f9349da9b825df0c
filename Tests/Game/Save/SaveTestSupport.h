// What the save tests share: the game test harness over a real preferences file in a temporary
// library folder, a restart that reads that file again and forgets the store's state (as a new
// run would), and helpers to read and write the stored entry.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "Game/App/StringUtil.h"
#include "Game/Save/SaveStore.h"
#include "Game/Save/SavedValues.h"
#include "Managed/OndrelEngine/CoreModule/PlayerPrefs.h"
#include "Platform/Folders/BundlePath.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Tests/Game/GameTestSupport.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"

namespace SaveTestSupport
{
inline mr::String Text(const std::string& text)
{
    return mr::String::FromUtf8(text.c_str(), text.size());
}

inline std::vector<std::string> Keys(mr::Ref<Brelloq::SaveKeyList> list)
{
    std::vector<std::string> keys;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        keys.push_back(list->get_Item(i).ToUtf8());
    return keys;
}

// Puts the save store back to the state of a new run.
inline void ForgetSaveStore()
{
    Brelloq::SaveStore::Statics& statics = Brelloq::SaveStore::StaticsStorage();
    statics.registry = nullptr;
    statics.current = nullptr;
    statics.loaded = false;
    statics.uintMismatchWarned = nullptr;
    statics.unreadableWarned = nullptr;
    Brelloq::SavedCounter::StaticsStorage().deviceId = nullptr;
}

class SaveTest : public GameTestSupport::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        UseFolder(m_Folder.path);
    }
    void TearDown() override
    {
        ForgetSaveStore();
        NSUserDefaults::ResetStandardUserDefaults();
        NSBundle::ResetMainBundle();
        PlatformSetUserLibraryFolder(nullptr);
        SetBundlePath(nullptr);
        GameTest::TearDown();
    }
    // The preferences of one simulated device: a bundle and library folder under root.
    static void UseFolder(const std::string& root)
    {
        std::filesystem::create_directories(root + "/Bundle");
        std::ofstream(root + "/Bundle/Info.plist", std::ios::binary)
            << "<plist><dict><key>CFBundleIdentifier</key><string>com.example.brelloq</string></dict></plist>";
        SetBundlePath((root + "/Bundle").c_str());
        PlatformSetUserLibraryFolder((root + "/Library").c_str());
        Restart();
    }
    // As a new run would: the preferences are read from their file again and the store starts over.
    static void Restart()
    {
        ForgetSaveStore();
        NSUserDefaults::ResetStandardUserDefaults();
        NSBundle::ResetMainBundle();
    }
    static void StoreEntry(const std::string& text)
    {
        OndrelEngine::PlayerPrefs::SetString(Brelloq::SaveTexts::SaveKey(), Text(text));
        OndrelEngine::PlayerPrefs::Save();
    }
    static std::string StoredEntry() { return OndrelEngine::PlayerPrefs::GetString(Brelloq::SaveTexts::SaveKey()).ToUtf8(); }
    static std::string StoredJson() { return Brelloq::StringUtil::FromBase64(Text(StoredEntry())).ToUtf8(); }
    static bool HasEntry() { return OndrelEngine::PlayerPrefs::HasKey(Brelloq::SaveTexts::SaveKey()); }

    TemporaryFolder m_Folder;
};
} // namespace SaveTestSupport
