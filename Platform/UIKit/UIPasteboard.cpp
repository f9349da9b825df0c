/*
 * Keeps one text for the process: String, SetString and Clear reach it through State() and hold
 * its mutex for the whole access, so a reader gets a complete copy.
 */
#include "Platform/UIKit/UIPasteboard.h"

#include <mutex>

namespace
{
struct PasteboardState
{
    std::mutex mutex;
    std::optional<std::string> text;
};

PasteboardState& State()
{
    static PasteboardState state;
    return state;
}
} // namespace

UIPasteboard* UIPasteboard::GeneralPasteboard()
{
    static UIPasteboard general;
    return &general;
}

std::optional<std::string> UIPasteboard::String() const
{
    PasteboardState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.text;
}

void UIPasteboard::SetString(std::string_view text)
{
    PasteboardState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // An empty text is stored as a present value; Clear makes it absent.
    state.text = std::string(text);
}

void UIPasteboard::Clear()
{
    PasteboardState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.text.reset();
}
