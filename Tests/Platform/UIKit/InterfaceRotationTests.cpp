// The stand-in's interface orientation: the screen's bounds, coordinate spaces and safe-area
// insets turn with it; a scripted rotation outside 1 to 4 is refused.
#include <gtest/gtest.h>

#include "Platform/Foundation/RuntimeMethods.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "Platform/UIKit/InterfaceRotation.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"

namespace
{
// Turns a portrait profile through the four orientations and compares bounds, origin and insets
// with a table, then tries two values outside the range.
TEST(InterfaceRotation, BoundsSpacesAndInsetsTurnWithTheInterface)
{
    ASSERT_EQ(UIWindow::KeyWindow(), nullptr) << "no root controller to ask";
    DeviceProfile profile = DeviceProfile::Defaults();
    profile.screenWidth = 1125;
    profile.screenHeight = 2436;
    profile.scale = 3;
    profile.safeAreaTop = 44;
    profile.safeAreaBottom = 34;
    SetDeviceProfile(profile);
    ResetInterfaceRotation();
    // The bounds are pixels divided by the scale: 1125 / 3 is 375 and 2436 / 3 is 812, swapped for
    // 3 and 4. Insets are top, left, bottom, right, so in orientation 3 the 44 at the portrait top
    // becomes the left inset and the 34 the right one.
    const struct
    {
        int64_t orientation;
        double width, height;
        CGPoint origin;
        UIEdgeInsets insets;
    } rows[] = {{1, 375, 812, {0, 0}, {44, 0, 34, 0}}, {3, 812, 375, {375, 0}, {0, 44, 0, 34}}, {2, 375, 812, {375, 812}, {34, 0, 44, 0}},
        {4, 812, 375, {0, 812}, {0, 34, 0, 44}}};
    for (const auto& row : rows)
    {
        EXPECT_TRUE(RotateDevice(row.orientation));
        EXPECT_EQ(CurrentInterfaceOrientation(), row.orientation);
        EXPECT_EQ(StatusBarOrientation(), row.orientation);
        const CGSize bounds = UIScreen::MainScreen()->Bounds().size;
        EXPECT_EQ(bounds.width, row.width) << row.orientation;
        EXPECT_EQ(bounds.height, row.height) << row.orientation;
        // Gives the interface's top-left corner in the space that does not turn. In orientation 3
        // that is (375, 0), the top-right corner of the portrait screen.
        const CGPoint origin = InterfaceCoordinateSpace()->ConvertPointToCoordinateSpace(CGPoint{0, 0}, FixedCoordinateSpace().Get());
        EXPECT_NEAR(origin.x, row.origin.x, 1e-9) << row.orientation;
        EXPECT_NEAR(origin.y, row.origin.y, 1e-9) << row.orientation;
        EXPECT_TRUE(CurrentInterfaceSafeAreaInsets() == row.insets) << row.orientation;
    }
    EXPECT_FALSE(RotateDevice(5));
    EXPECT_FALSE(RotateDevice(-1));
    // 4 is left from the last row of the table.
    EXPECT_EQ(CurrentInterfaceOrientation(), 4) << "refused rotations change nothing";
    // Rotation and profile outlive the test, so both are put back for the tests that follow.
    ResetInterfaceRotation();
    ResetDeviceProfile();
}
} // namespace
