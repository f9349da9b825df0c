// CloudWebServicesManager: the project-wide manager (slot 19 of the manager table) that owns one
// cloud service handler per service kind, made on first request, and ticks the initialised ones
// once a frame from its player-loop slot. It stores nothing of its own. Main thread.
#pragma once

#include <cstdint>
#include <map>

#include "Modules/OndrelWebRequest/CloudWebService/CloudServiceHandler.h"
#include "Runtime/BaseClasses/GameManager.h"

class CloudWebServicesManager final : public GlobalGameManager
{
public:
    static constexpr int kManagerIndex = 19;

    explicit CloudWebServicesManager(MemLabelId label);
    /// Releases every handler (each shuts down when that was its last reference).
    ~CloudWebServicesManager() override;
    const TypeRecord* GetType() const override;

    /// The handler of the kind, made on the first request; null for kinds 0 and 3 and any kind
    /// above 3. The manager keeps the reference it was made with.
    OndrelEngine::CloudWebService::CloudServiceHandler* GetCloudServiceHandler(int32_t kind);
    /// Ticks the initialised handlers.
    void Tick() { m_TickList.Tick(); }
    OndrelEngine::CloudWebService::CloudServiceTickList& GetTickList() { return m_TickList; }

    /// What the frame's tick runs after the handlers' (the online services client's own tick);
    /// null for nothing.
    static void SetAfterTick(void (*afterTick)());

    /// Makes the manager and puts the manager's tick into this module's player-loop slot.
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

private:
    std::map<int32_t, OndrelEngine::CloudWebService::CloudServiceHandler*> m_Handlers;
    OndrelEngine::CloudWebService::CloudServiceTickList m_TickList;
};

/// The manager in slot 19, or null.
CloudWebServicesManager* GetCloudWebServicesManager();
