// Character controllers of the physics kit, as far as this system uses them: a controller
// manager per scene, the records of controller hits and the two callback interfaces. The kit
// moves no controllers: a manager records its scene and holds none (nothing in this system
// creates one). Main thread only.
#pragma once

#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKitTypes.h"

namespace PhysicsKit
{
class RigidActor;
class RigidDynamic;
class Scene;
class Shape;

// A controller's position is kept in double precision.
struct ExtendedVec3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

class Controller
{
public:
    virtual ~Controller() {}
    // The kinematic body that carries the controller's shape.
    virtual RigidDynamic* getActor() const = 0;
    void* getUserData() const { return m_UserData; }
    void setUserData(void* userData) { m_UserData = userData; }

private:
    void* m_UserData = nullptr;
};

struct ControllerHit
{
    Controller* controller = nullptr;
    ExtendedVec3 worldPos;
    Vec3 worldNormal;
    Vec3 dir;
    float length = 0.0f;
};

struct ControllerShapeHit : ControllerHit
{
    Shape* shape = nullptr;
    RigidActor* actor = nullptr;
    uint32_t triangleIndex = 0;
};

struct ControllersHit : ControllerHit
{
    Controller* other = nullptr;
};

struct ControllerObstacleHit : ControllerHit
{
    const void* userData = nullptr;
};

class ControllerFilterCallback
{
public:
    virtual ~ControllerFilterCallback() {}
    // Whether the two controllers collide.
    virtual bool filter(const Controller& a, const Controller& b) = 0;
};

class UserControllerHitReport
{
public:
    virtual ~UserControllerHitReport() {}
    virtual void onShapeHit(const ControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const ControllersHit& hit) = 0;
    virtual void onObstacleHit(const ControllerObstacleHit& hit) = 0;
};

class ControllerManager
{
public:
    // Null (reported) without a foundation.
    static ControllerManager* create(Scene& scene);
    void release();
    Scene& getScene() const { return m_Scene; }
    uint32_t getNbControllers() const { return 0; }

private:
    explicit ControllerManager(Scene& scene) : m_Scene(scene) {}
    template<class KitT, class... KitArgs>
    friend KitT* KitNew(const char* typeName, const char* file, int line, KitArgs&&... args);
    Scene& m_Scene;
};
} // namespace PhysicsKit
