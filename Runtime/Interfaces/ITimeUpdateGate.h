// An optional gate on the frame's time update: when present, the player loop asks it before the
// clock advances. No module of this engine provides one (GetTimeUpdateGateInterface answers
// null); main thread.
#pragma once

class ITimeUpdateGate
{
public:
    virtual ~ITimeUpdateGate() {}
    // True when the frame's time update may run.
    virtual bool AllowsTimeUpdate() = 0;
    // Asked when the gate declines: non-zero lets the update run all the same.
    virtual int GetFallbackTimeUpdate() = 0;
};
