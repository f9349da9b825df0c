/*
 * Tracks nested transactions with two plain global counters: Begin raises the depth, and each
 * matched Commit lowers it and adds one to the total.
 */
#include "Platform/QuartzCore/Transaction.h"

#include "Platform/Foundation/NSLog.h"

namespace CATransactionDetail
{
int g_Depth = 0;
int g_Commits = 0;
}

void CATransaction::Begin()
{
    ++CATransactionDetail::g_Depth;
}

void CATransaction::Commit()
{
    // Keeps the depth from going negative; the total stays unchanged as well.
    if (CATransactionDetail::g_Depth == 0)
    {
        NSLog("CATransaction: commit without a begin; ignored");
        return;
    }
    --CATransactionDetail::g_Depth;
    ++CATransactionDetail::g_Commits;
}

int CATransaction::Depth()
{
    return CATransactionDetail::g_Depth;
}

int CATransaction::CommitCount()
{
    return CATransactionDetail::g_Commits;
}

void CATransaction::Reset()
{
    CATransactionDetail::g_Depth = 0;
    CATransactionDetail::g_Commits = 0;
}
