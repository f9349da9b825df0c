// Test helper: collects the system-log lines written while in scope (nothing reaches stderr).
#pragma once

#include <string>
#include <vector>

#include "Platform/Foundation/NSLog.h"

// The sink is a plain function without a context argument, so the lines are kept in one static
// list. A new capture empties that list, and the destructor sets the sink to null, so two captures
// must not overlap.
class NSLogCapture
{
public:
    NSLogCapture()
    {
        Lines().clear();
        SetNSLogSink(&Collect);
    }
    ~NSLogCapture() { SetNSLogSink(nullptr); }
    NSLogCapture(const NSLogCapture&) = delete;
    NSLogCapture& operator=(const NSLogCapture&) = delete;

    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    bool Has(const std::string& line) const
    {
        for (const std::string& l : Lines())
            if (l == line)
                return true;
        return false;
    }

private:
    // Stores a std::string copy, so the caller's text need not outlive the call.
    static void Collect(const char* line) { Lines().push_back(line); }
};
