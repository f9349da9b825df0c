// Hardware key presses from the event script: where they go down, that a key held is not pressed
// twice, and that each comes up after the next tick in the view it went down in.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/UIKit/HardwareKeyboard.h"
#include "Platform/UIKit/UIView.h"

namespace
{
// Records "<name> down|up <usage>" for each press it gets.
class PressRecorder : public UIView
{
public:
    PressRecorder(CGRect frame, std::string name, std::vector<std::string>& log, bool responder = false)
        : UIView(frame), m_Name(std::move(name)), m_Log(log), m_Responder(responder)
    {
    }
    bool CanBecomeFirstResponder() const override { return m_Responder; }
    void PressesBegan(const std::vector<UIPress>& presses) override { Note("down", presses); }
    void PressesEnded(const std::vector<UIPress>& presses) override { Note("up", presses); }

private:
    void Note(const char* what, const std::vector<UIPress>& presses)
    {
        for (const UIPress& press : presses)
            m_Log.push_back(m_Name + " " + what + " " + std::to_string(press.keyCode));
    }
    std::string m_Name;
    std::vector<std::string>& m_Log;
    bool m_Responder;
};
} // namespace

TEST(HardwareKeyboard, EscapeGoesToTheResponderAndComesUpAfterTheNextTickWhereItWentDown)
{
    HardwareKeyboard::Reset();
    EXPECT_EQ(HardwareKeyboard::UsageOfKeyName("escape"), 41);
    EXPECT_EQ(HardwareKeyboard::UsageOfKeyName("f1"), 0);
    EXPECT_FALSE(HardwareKeyboard::Press(0));

    std::vector<std::string> log;
    const CGRect bounds{CGPoint{0.0, 0.0}, CGSize{100.0, 100.0}};
    {
        NSRef<UIWindow> window = MakeNSRef<UIWindow>(bounds);
        NSRef<UIView> back = MakeNSRef<PressRecorder>(bounds, "back", log);
        NSRef<UIView> root = MakeNSRef<PressRecorder>(bounds, "root", log);
        NSRef<UIView> field = MakeNSRef<PressRecorder>(bounds, "field", log, true);
        window->AddSubview(back.Get());
        window->AddSubview(root.Get());
        root->AddSubview(field.Get());
        window->MakeKeyAndVisible();

        // Without a first responder the key window's frontmost view takes the key; held, it is
        // not pressed again; the next tick releases it.
        EXPECT_EQ(HardwareKeyboard::KeyEventTarget(), root.Get());
        EXPECT_TRUE(HardwareKeyboard::Press(41));
        EXPECT_FALSE(HardwareKeyboard::Press(41));
        HardwareKeyboard::AfterTick();
        HardwareKeyboard::AfterTick();

        // A first responder takes it; the key comes up there even after the responder has gone.
        ASSERT_TRUE(field->BecomeFirstResponder());
        EXPECT_TRUE(HardwareKeyboard::Press(41));
        field->ResignFirstResponder();
        HardwareKeyboard::AfterTick();

        EXPECT_EQ(log, (std::vector<std::string>{"root down 41", "root up 41", "field down 41", "field up 41"}));
        field->RemoveFromSuperview();
        root->RemoveFromSuperview();
        back->RemoveFromSuperview();
    }
    // No key window and no first responder: nothing takes the press.
    EXPECT_EQ(UIWindow::KeyWindow(), nullptr);
    EXPECT_FALSE(HardwareKeyboard::Press(41));
    HardwareKeyboard::Reset();
}
