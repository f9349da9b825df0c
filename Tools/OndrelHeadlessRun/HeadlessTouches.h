// Scripted touches for the headless driver. The script is the shell's event script, read by the
// shell's reader with only the touch and key verbs registered ("frame N touch ID PHASE X Y", "frame
// N drag ID X0 Y0 X1 Y1 FRAMES", "frame N key escape", the on-screen keyboard's "frame N type TEXT",
// "paste TEXT" and "key return|done|cancel|backspace", "frame N pause" and "frame N resume" (the application leaving for the
// background and coming back), or "t SECONDS ..." on the virtual display's
// clock), and the shell's touch sources deliver each change: they hit-test it in a key window covering the screen, whose
// one view hands its touches (and hardware key presses, held for one frame) to the engine's
// input as the shell's root view does. So a scripted touch or key reaches scripts through the same
// path as on the device. Main thread.
#pragma once

#include <string>
#include <vector>

namespace HeadlessTouches
{
/// Reads the script. False when the file cannot be read; lines it cannot use (another verb, a
/// malformed touch) are reported in `errors` ("<file>:<line>: <reason>") and skipped.
bool Load(const std::string& path, std::vector<std::string>& errors);
/// The window the touches land in, covering a screen of width x height pixels (its points are
/// the pixels over the main screen's scale). The events of frame 0 are delivered at once.
void OpenWindow(int widthPixels, int heightPixels);
/// After a frame, as the shell after a display-link tick: the drags move on, then every event of
/// a frame up to `frame` or a time up to `seconds` is delivered, in script order.
void AfterFrame(long frame, double seconds);
/// Forgets the touches and drags and closes the window.
void CloseWindow();
} // namespace HeadlessTouches
