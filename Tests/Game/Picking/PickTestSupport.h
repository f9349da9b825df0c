// What the picking tests share: a square screen, a real orthographic main camera looking along
// +z, the scene queries answered by the query seam, a flow manager (awake only) whose proximity
// linker is a real PointerSelection, the layer table made, and a builder of pieces: a collider
// object (a box of the query seam) with the pieces on its children and one point per offset on
// each piece's children.
#pragma once

#include <string>
#include <vector>

#include "Game/App/AppFlowManager.h"
#include "Game/Picking/PointerSelection.h"
#include "Game/World/LayerTable.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Game/GameTestSupport.h"
#include "Tests/Game/Support/SceneQuerySeam.h"

namespace PickTestSupport
{
using Brelloq::ConnectablePiece;
using Brelloq::ConnectionPoint;
using Brelloq::PointerSelection;
using OndrelEngine::Vector3;
using TransformRef = mr::Ref<OndrelEngine::Transform>;
using PointRef = mr::Ref<ConnectionPoint>;
using PieceRef = mr::Ref<ConnectablePiece>;

class SquareScreen final : public ScreenManager
{
public:
    int GetWidth() override { return 1000; }
    int GetHeight() override { return 1000; }
};

struct Board
{
    TransformRef collider;
    std::vector<PieceRef> pieces;
    std::vector<PointRef> points; // of every piece, in order
};

class PickTest : public GameTestSupport::GameTest
{
protected:
    SquareScreen screen;
    ScreenManager* previousScreen = nullptr;
    SceneQuerySeam::Seam queries;
    mr::Ref<Brelloq::AppFlowManager> flow;
    mr::Ref<PointerSelection> selection;
    mr::Ref<OndrelEngine::Camera> camera;
    ::Camera* nativeCamera = nullptr;

    int32_t savedMasks[3] = {};

    void SetUp() override
    {
        GameTest::SetUp();
        previousScreen = SetScreenManager(&screen);
        // The layer table's masks as the start-up makes them where the game's layer names are
        // unknown (each stands for layer 31), put back afterwards.
        Brelloq::LayerTable::Statics& layers = Brelloq::LayerTable::StaticsStorage();
        savedMasks[0] = layers.pickMask;
        savedMasks[1] = layers.rayMask;
        savedMasks[2] = layers.pieceLayer;
        layers.pickMask = ~(1 << 31);
        layers.rayMask = ~(1 << 31);
        layers.pieceLayer = -1;
        flow = Add<Brelloq::AppFlowManager>(harness.NewGameObject("Flow"), false);
        selection = flow->proximityLinker;
        camera = MainCamera(Vector3(0, 0, -10), 5.0f);
    }
    void TearDown() override
    {
        flow = nullptr;
        selection = nullptr;
        camera = nullptr;
        GameTest::TearDown();
        SetScreenManager(previousScreen);
        Brelloq::LayerTable::Statics& layers = Brelloq::LayerTable::StaticsStorage();
        layers.pickMask = savedMasks[0];
        layers.rayMask = savedMasks[1];
        layers.pieceLayer = savedMasks[2];
    }

    template <class T>
    mr::Ref<T> Add(GameObject& gameObject, bool enabled = true)
    {
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(harness.AddScript<T>(gameObject, enabled)->GetInstance()));
    }
    TransformRef Object(const std::string& name, TransformRef parent = nullptr, Vector3 position = Vector3())
    {
        GameObject& made = harness.NewGameObject(name.c_str());
        TransformRef transform = GameTestSupport::Wrap<OndrelEngine::Transform>(*made.QueryTransform());
        if (parent)
            transform->SetParent(parent, false);
        transform->set_position(position);
        return transform;
    }
    // The main camera (tag 5), orthographic of that size, looking along +z.
    mr::Ref<OndrelEngine::Camera> MainCamera(Vector3 position, float size)
    {
        GameObject& gameObject = harness.NewGameObject("Main Camera", false);
        gameObject.SetTagInternal(5);
        gameObject.QueryTransform()->SetPosition(Vector3f(position.x, position.y, position.z));
        nativeCamera = static_cast<::Camera*>(Object::Produce(&ClassType::Camera, &ClassType::Camera, 0, kMemBaseObject, kCreateObjectDefault));
        nativeCamera->Reset();
        nativeCamera->SetOrthographic(true);
        nativeCamera->SetOrthographicSize(size);
        gameObject.AddComponentInternal(nativeCamera);
        gameObject.Activate();
        return GameTestSupport::Wrap<OndrelEngine::Camera>(*nativeCamera);
    }
    // A box collider of that size at position, a piece per entry of offsets on its children (all
    // at the collider's position), each with one point per offset.
    Board MakeBoard(const std::string& name, Vector3 position, Vector3 size, const std::vector<std::vector<Vector3>>& offsets, int32_t layer = 0)
    {
        Board board;
        board.collider = Object(name, nullptr, position);
        queries.AddBox(board.collider, size, layer);
        for (size_t p = 0; p < offsets.size(); ++p)
        {
            const std::string pieceName = name + "." + std::to_string(p);
            TransformRef pieceObject = Object(pieceName, board.collider, position);
            PieceRef piece = Add<ConnectablePiece>(*static_cast<GameObject*>(GameTestSupport::NativeOf(pieceObject->get_gameObject())));
            piece->points = mr::Array<PointRef>::New(static_cast<int64_t>(offsets[p].size()));
            for (size_t i = 0; i < offsets[p].size(); ++i)
            {
                TransformRef pointObject = Object(pieceName + ".p" + std::to_string(i), pieceObject, position + offsets[p][i]);
                PointRef point = Add<ConnectionPoint>(*static_cast<GameObject*>(GameTestSupport::NativeOf(pointObject->get_gameObject())));
                piece->points[static_cast<int64_t>(i)] = point;
                board.points.push_back(point);
            }
            piece->InitializePoints();
            board.pieces.push_back(piece);
        }
        return board;
    }
    // The screen position of a world point.
    Vector3 Screen(Vector3 world) { return camera->WorldToScreenPoint(world); }
    static std::string Names(mr::Ref<ConnectionPoint::PieceList> pieces)
    {
        if (!pieces)
            return "(null)";
        std::string names;
        for (int32_t i = 0; i < pieces->get_Count(); ++i)
            names += (names.empty() ? "" : " ") + GameTestSupport::Utf8(pieces->get_Item(i)->get_gameObject()->get_name());
        return names;
    }
    static mr::Ref<Brelloq::PieceTest> AcceptAll()
    {
        return mr::New<Brelloq::PieceTest>(mr::FromLambda([](PieceRef) { return true; }));
    }
};
} // namespace PickTestSupport
