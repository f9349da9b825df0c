// Transactions of the QuartzCore stand-in: `Begin` and `Commit` nest; layer changes are applied at
// once (nothing is animated), so a transaction only records its depth and how many were committed.
// Main thread only.
#pragma once

class CATransaction
{
public:
    static void Begin();
    /// A commit without a begin is reported and ignored.
    static void Commit();
    static int Depth();
    static int CommitCount();
    /// No transaction open, none counted (tests).
    static void Reset();
};
