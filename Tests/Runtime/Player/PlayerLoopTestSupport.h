// Test helper for the player loop: recording callbacks for every phase slot and sub-slot, a
// table that is saved and restored around each test.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Player/PlayerLoopCallbacks.h"

// What the recorders saw, in call order: "P<phase>", "S<n>", "S5:<display>", "H<argument>".
inline std::vector<std::string>& PlayerLoopTrace()
{
    static std::vector<std::string> s_Trace;
    return s_Trace;
}

template <int Slot>
void RecordPhaseSlot()
{
    PlayerLoopTrace().push_back("P" + std::to_string(Slot + 1));
}
template <int Number>
void RecordSubSlot()
{
    PlayerLoopTrace().push_back("S" + std::to_string(Number));
}
template <int Number>
void RecordIntSubSlot(int argument)
{
    PlayerLoopTrace().push_back((Number < 0 ? std::string("H") : "S" + std::to_string(Number) + ":") + std::to_string(argument));
}

template <size_t... Slots>
std::array<PlayerLoopPhaseFunction, sizeof...(Slots)> MakePhaseRecorders(std::index_sequence<Slots...>)
{
    return {&RecordPhaseSlot<static_cast<int>(Slots)>...};
}
// One recorder per phase slot, index = slot.
inline const std::array<PlayerLoopPhaseFunction, kPlayerLoopPhaseSlotCount>& PhaseRecorders()
{
    static const auto s_Recorders = MakePhaseRecorders(std::make_index_sequence<kPlayerLoopPhaseSlotCount>());
    return s_Recorders;
}

// Fills every sub-slot with its recorder (S0, a slot of the phase table, records "S0").
inline void FillSubSlotRecorders(PlayerLoopCallbacks& table)
{
    table.phases[kPlayerLoopSubSlot0] = &RecordSubSlot<0>;
    table.subSlots[1] = &RecordSubSlot<1>;
    table.subSlots[2] = &RecordSubSlot<2>;
    table.subSlots[3] = &RecordSubSlot<3>;
    table.subSlots[4] = &RecordSubSlot<4>;
    table.subSlots[7] = &RecordSubSlot<7>;
    table.subSlots[8] = &RecordSubSlot<8>;
    table.subSlots[9] = &RecordSubSlot<9>;
    table.subSlots[10] = &RecordSubSlot<10>;
    table.subSlots[11] = &RecordSubSlot<11>;
    table.subSlots[12] = &RecordSubSlot<12>;
    table.intSubSlots[kPlayerLoopSubSlotCanvasRender] = &RecordIntSubSlot<5>;
    table.intSubSlots[kPlayerLoopSubSlotGUIRepaint] = &RecordIntSubSlot<6>;
    table.intSubSlots[kPlayerLoopSubSlotPresentHook] = &RecordIntSubSlot<-1>;
}

// Keeps the process-wide table as it was before the test and empties it for the test.
class PlayerLoopTableScope
{
public:
    PlayerLoopTableScope() : m_Saved(GetPlayerLoopCallbacks())
    {
        GetPlayerLoopCallbacks() = PlayerLoopCallbacks();
        PlayerLoopTrace().clear();
    }
    ~PlayerLoopTableScope() { GetPlayerLoopCallbacks() = m_Saved; }
    PlayerLoopTableScope(const PlayerLoopTableScope&) = delete;
    PlayerLoopTableScope& operator=(const PlayerLoopTableScope&) = delete;

private:
    PlayerLoopCallbacks m_Saved;
};
