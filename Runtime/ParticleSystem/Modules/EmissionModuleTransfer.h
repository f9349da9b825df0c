// The stored form of the emission module and its bursts, in every transfer kind, with the
// conversions of older stored data. Included by the particle system's transfer (and by tests that
// transfer the module on its own).
#pragma once

#include <type_traits>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

// The fixed 8 burst slots seen as the stored growable array: writing shows the bursts in use;
// reading fills the slots from the start, and elements past the eighth are read into one spare
// burst and dropped, so every slot keeps curve data of its own.
class EmissionBurstArray
{
public:
    using value_type = ParticleSystemEmissionBurst;

    EmissionBurstArray(ParticleSystemEmissionBurst* slots, size_t size, ParticleSystemEmissionBurst& spare)
        : m_Slots(slots), m_Size(size), m_Spare(spare)
    {
    }

    class iterator
    {
    public:
        iterator(EmissionBurstArray& array, size_t index) : m_Array(array), m_Index(index) {}
        ParticleSystemEmissionBurst& operator*() const { return m_Array[m_Index]; }
        iterator& operator++()
        {
            ++m_Index;
            return *this;
        }
        bool operator!=(const iterator& other) const { return m_Index != other.m_Index; }

    private:
        EmissionBurstArray& m_Array;
        size_t m_Index;
    };

    size_t size() const { return m_Size; }
    void resize(size_t size)
    {
        m_Size = size;
        m_Resized = true;
    }
    ParticleSystemEmissionBurst& operator[](size_t index)
    {
        return index < size_t(EmissionModule::kMaxNumBursts) ? m_Slots[index] : m_Spare;
    }
    iterator begin() { return iterator(*this, 0); }
    iterator end() { return iterator(*this, m_Size); }
    // Whether a stored array was read (and with how many elements).
    bool WasRead() const { return m_Resized; }

private:
    ParticleSystemEmissionBurst* m_Slots;
    size_t m_Size;
    ParticleSystemEmissionBurst& m_Spare;
    bool m_Resized = false;
};

template<>
struct SerializeTraits<EmissionBurstArray> : ArraySerializeTraits<EmissionBurstArray>
{
};

template<class TransferFunction>
void ParticleSystemEmissionBurst::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(time, "time");
    transfer.Transfer(countCurve, "countCurve");
    transfer.Transfer(cycleCount, "cycleCount");
    transfer.Transfer(repeatInterval, "repeatInterval");
    if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // The oldest bursts stored a count range.
            uint32_t minCount = 0;
            uint32_t maxCount = 0;
            transfer.Transfer(minCount, "minCount");
            transfer.Transfer(maxCount, "maxCount");
            countCurve.Reset(minCount == maxCount ? kMinMaxCurveConstant : kMinMaxCurveTwoConstants, float(maxCount));
            countCurve.minScalar = float(minCount);
        }
    ApplyRules();
}

template<class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    constexpr bool kCheckedRead = std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>;
    transfer.SetVersion(4);
    TransferEnabled(transfer);
    bool oldRate = false;
    if constexpr (kCheckedRead)
        oldRate = transfer.IsVersionSmallerOrEqual(2);
    int32_t oldType = 0;
    if (oldRate)
    {
        // One rate with a type: over time (0) or over distance.
        transfer.Transfer(oldType, "m_Type");
        MinMaxCurve& target = oldType != 0 ? rateOverDistance : rateOverTime;
        MinMaxCurve& other = oldType != 0 ? rateOverTime : rateOverDistance;
        transfer.Transfer(target, "rate");
        other.Reset(kMinMaxCurveConstant, 0.0f);
        ValidateMinMaxCurveNonNegative(rateOverTime);
        ValidateMinMaxCurveNonNegative(rateOverDistance);
    }
    else
    {
        TransferMinMaxCurveNonNegative(transfer, rateOverTime, "rateOverTime");
        TransferMinMaxCurveNonNegative(transfer, rateOverDistance, "rateOverDistance");
    }
    transfer.Transfer(m_BurstCount, "m_BurstCount");
    transfer.Align();
    bool badBursts = m_BurstCount < 0 || m_BurstCount > kMaxNumBursts;
    m_BurstCount = ClampParticleInt(m_BurstCount, 0, kMaxNumBursts);
    if (oldRate && oldType != 0)
        m_BurstCount = 0;
    ParticleSystemEmissionBurst spare(rateOverTime.label);
    EmissionBurstArray array(bursts, static_cast<size_t>(m_BurstCount), spare);
    transfer.Transfer(array, "m_Bursts");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        if (array.WasRead())
        {
            // Only the stored elements are bursts of this data; more than 8 are dropped.
            badBursts = badBursts || array.size() > size_t(kMaxNumBursts) || array.size() < size_t(m_BurstCount);
            if (array.size() < size_t(m_BurstCount))
                m_BurstCount = static_cast<int32_t>(array.size());
        }
    if constexpr (kCheckedRead)
    {
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            // Four bursts kept as count pairs and times.
            static const char* const kCounts[4] = {"cnt0", "cnt1", "cnt2", "cnt3"};
            static const char* const kMaxCounts[4] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
            static const char* const kTimes[4] = {"time0", "time1", "time2", "time3"};
            int32_t counts[4] = {};
            for (int i = 0; i < 4; ++i)
            {
                int32_t maxCount = 0;
                transfer.Transfer(counts[i], kCounts[i]);
                transfer.Transfer(maxCount, kMaxCounts[i]);
                MinMaxCurve& curve = bursts[i].countCurve;
                curve.Reset(counts[i] == maxCount ? kMinMaxCurveConstant : kMinMaxCurveTwoConstants, float(maxCount));
                curve.minScalar = float(counts[i]);
            }
            for (int i = 0; i < 4; ++i)
            {
                float time = 0.0f;
                transfer.Transfer(time, kTimes[i]);
                bursts[i].time = time;
            }
            if (transfer.IsVersionSmallerOrEqual(1))
                for (int i = 0; i < 4; ++i)
                    bursts[i].countCurve.Reset(kMinMaxCurveConstant, float(counts[i]));
            for (int i = 0; i < 4; ++i)
                bursts[i].ApplyRules();
        }
    }
    if constexpr (TransferFunction::IsReading())
        if (badBursts && !loggedStoredBursts)
        {
            loggedStoredBursts = true;
            WarningStringObject("A stored particle system's emission bursts were out of range and have been clamped to 8.", ownerInstanceID);
        }
}
