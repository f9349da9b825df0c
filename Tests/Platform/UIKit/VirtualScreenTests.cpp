/*
 * Connects and disconnects virtual screens, first through script verbs and then by direct calls,
 * and checks the notifications and the screen list. The fixture registers the verbs and observes
 * both notifications, turning each into a line of text in posted. Screens and observers live
 * outside the fixture, so TearDown removes them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/EventScript.h"
#include "Platform/UIKit/UIScreen.h"

namespace
{
class VirtualScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UIScreen::RegisterScriptVerbs();
        NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
        // The callbacks capture this, so their tokens are kept and the observers removed before
        // the fixture is destroyed.
        m_Tokens.push_back(center.AddObserver(UIScreenDidConnectNotification, nullptr,
            [this](const NSNotification& n) { posted.push_back("connect " + Describe(n.object)); }));
        m_Tokens.push_back(center.AddObserver(UIScreenDidDisconnectNotification, nullptr,
            [this](const NSNotification& n) { posted.push_back("disconnect " + Describe(n.object)); }));
    }
    void TearDown() override
    {
        for (auto token : m_Tokens)
            NSNotificationCenter::DefaultCenter().RemoveObserver(token);
        // Runs after the observers are gone, so nothing posted from here on reaches the fixture.
        UIScreen::ResetVirtualScreens();
    }
    // Gives text such as 1920x1080@2, with fractions cut off, or a question mark if the
    // notification's object is not a screen.
    static std::string Describe(NSObject* object)
    {
        auto* screen = dynamic_cast<UIScreen*>(object);
        if (screen == nullptr)
            return "?";
        const CGSize size = screen->PreferredMode()->Size();
        return std::to_string(static_cast<int>(size.width)) + "x" + std::to_string(static_cast<int>(size.height)) + "@" +
               std::to_string(static_cast<int>(screen->Scale()));
    }

    std::vector<std::string> posted;

private:
    std::vector<NSNotificationCenter::ObserverToken> m_Tokens;
};
} // namespace

TEST_F(VirtualScreenTest, ScriptedConnectAndDisconnectPostTheScreenNotifications)
{
    std::vector<ScriptEvent> events;
    std::vector<std::string> errors;
    // The arguments are an id, a width, a height and an optional scale. The three bad lines have a
    // zero width, a width that overflows a double, and a negative scale.
    ParseEventScript("frame 1 screen-connect tv 1920 1080 2\n"
                     "frame 1 screen-connect bad 0 10\n"
                     "frame 1 screen-connect nan 1e400 10\n"
                     "frame 1 screen-connect scale 10 10 -1\n"
                     "frame 2 screen-disconnect tv\n",
        "s", events, errors);
    EXPECT_EQ(errors.size(), 3u);
    ASSERT_EQ(events.size(), 2u);
    // The handlers are called directly in list order, so the frame numbers have no effect here.
    for (const ScriptEvent& event : events)
        (*FindEventScriptVerb(event.verb))(event.args);
    // The disconnect line still carries the size and scale, so the screen has to stay readable
    // while its notification is delivered.
    EXPECT_EQ(posted, (std::vector<std::string>{"connect 1920x1080@2", "disconnect 1920x1080@2"}));
    EXPECT_EQ(UIScreen::Screens().size(), 1u);

    // Unknown and repeated ids change nothing.
    EXPECT_FALSE(UIScreen::DisconnectVirtualScreen("none"));
    UIScreen* first = UIScreen::ConnectVirtualScreen("a", 10, 10, 0.0);
    EXPECT_EQ(first->Scale(), 1.0) << "scale 0 or less means 1";
    // A repeated id returns the screen already connected and ignores the new size, which is why
    // the width below is still 10.
    EXPECT_EQ(UIScreen::ConnectVirtualScreen("a", 20, 20, 1.0), first);
    // The main screen comes first, followed by the connected one.
    EXPECT_EQ(UIScreen::Screens(), (std::vector<UIScreen*>{UIScreen::MainScreen(), first}));
    EXPECT_EQ(first->Bounds().size.width, 10.0);
}
