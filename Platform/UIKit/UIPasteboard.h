// The general pasteboard of the UIKit stand-in: one process-wide text (UTF-8), absent until the
// first write, guarded by a mutex so any thread may read or write it. No other pasteboard types.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/NSObject.h"

class UIPasteboard : public NSObject
{
public:
    const char* ClassName() const override { return "UIPasteboard"; }

    static UIPasteboard* GeneralPasteboard();

    /// The pasteboard's string, or nothing while it holds none.
    std::optional<std::string> String() const;
    void SetString(std::string_view text);
    /// Empties the pasteboard (for tests: a new run's state).
    void Clear();
};
