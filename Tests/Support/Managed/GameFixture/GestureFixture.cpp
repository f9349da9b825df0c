/*
 * Turns pointer changes into text lines in the script record, one line for each hook call. Began
 * and moved go through a shared formatter that adds the position; ended and cancelled write the id
 * alone. The gesture keeps no state between calls.
 */
#include "Tests/Support/Managed/GameFixture/GestureFixture.h"

#include <cstdio>
#include <string>

#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

namespace GameFixture
{
namespace
{
void RecordAt(const char* what, mr::Ref<Gestures::Pointer> pointer)
{
    // The longest text, with an 11-character id and two 12-character floats, stays below 50
    // characters.
    char text[96];
    // Pointer 3 that begins at (12.5, 40) gives "began 3 12.5 40"; %g keeps six significant
    // digits.
    std::snprintf(text, sizeof text, "%s %d %g %g", what, pointer->id, static_cast<double>(pointer->position.x),
        static_cast<double>(pointer->position.y));
    ScriptFixture::Record(text);
}
} // namespace

void RecordingGesture::PointerBegan(mr::Ref<Gestures::Pointer> pointer)
{
    RecordAt("began", pointer);
}

void RecordingGesture::PointerMoved(mr::Ref<Gestures::Pointer> pointer)
{
    RecordAt("moved", pointer);
}

void RecordingGesture::PointerEnded(mr::Ref<Gestures::Pointer> pointer)
{
    ScriptFixture::Record(("ended " + std::to_string(pointer->id)).c_str());
}

void RecordingGesture::PointerCancelled(mr::Ref<Gestures::Pointer> pointer)
{
    ScriptFixture::Record(("cancelled " + std::to_string(pointer->id)).c_str());
}
} // namespace GameFixture

MR_DESCRIBE(GameFixture::RecordingGesture, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "RecordingGesture");
    MR_CTOR(c, ctor);
}
