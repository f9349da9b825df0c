#include "Runtime/Interfaces/ModuleInterfaces.h"

#include <gtest/gtest.h>

namespace TextRendering
{
class ITextRendering
{
public:
    virtual ~ITextRendering() {}
};
} // namespace TextRendering

TEST(ModuleInterfaces, SlotsStartNullAndTheTextSlotReplacesAndEmpties)
{
    EXPECT_EQ(GetITextRendering(), nullptr);
    TextRendering::ITextRendering first, second;
    SetITextRendering(&first);
    EXPECT_EQ(GetITextRendering(), &first);
    SetITextRendering(&second); // no check, no refusal
    EXPECT_EQ(GetITextRendering(), &second);
    SetITextRendering(nullptr);
    EXPECT_EQ(GetITextRendering(), nullptr);
    SetIUISystem(nullptr);

    EXPECT_EQ(GetCullingModuleInterface(), nullptr);
    EXPECT_EQ(GetPhysicsExtensionInterface(), nullptr);
    EXPECT_EQ(GetPauseListenerInterface(), nullptr);
    EXPECT_EQ(GetVRDevice(), nullptr);
}
