// The scope of one autorelease pool: objects the Metal stand-in hands out are reference-counted
// and freed as soon as their last reference goes, so the scope has nothing to drain. The render
// thread opens one around each command on the Metal device. Any thread.
#pragma once

class MTLAutoreleasePoolScope
{
public:
    MTLAutoreleasePoolScope() = default;
    ~MTLAutoreleasePoolScope() = default;
    MTLAutoreleasePoolScope(const MTLAutoreleasePoolScope&) = delete;
    MTLAutoreleasePoolScope& operator=(const MTLAutoreleasePoolScope&) = delete;
};
