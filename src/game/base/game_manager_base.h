// The part of the game manager that the level and its pieces see: the pools they take from, the
// scene nodes and values they are handed, the current skin and level, and the two level ends they
// report. The game manager (game/flow) is the one implementation; the balls, level and host code
// reach it through this, so they sit below the flow and need none of its headers.
#pragma once
#include "engine/pool/pool.h"
#include "game/base/provided.h"

class CameraMove;
struct SkinBallItem;

class GameManagerBase {
public:
    engine::Node* MainCam = nullptr;  // the main camera's node
    float ControllerMultiplier = 1.0f;
    float ControllerDamping = 1.0f;
    engine::ObjectPool* BallsPool = nullptr;
    engine::ObjectPool* SubEffectPool = nullptr;
    engine::ObjectPool* DivideEffectPool = nullptr;
    SkinBallItem* CurrentBallSkin = nullptr;
    engine::Node* ReferencePoint = nullptr;
    CameraMove* cameraMove = nullptr;
    int CurrentLevel = 1;

    virtual void CompleteLevel() = 0;
    virtual void FailLevel() = 0;

    // Vertical field of view for a screen: wider only on screens narrower than 9:16.
    static float FieldOfViewFor(float width, float height);

    // The world's game manager (null until it woke).
    static GameManagerBase* instance(engine::World& world) { return Provided<GameManagerBase>::Of(world); }
    static GameManagerBase* instance(const engine::WorldContext& context) {
        return Provided<GameManagerBase>::Of(context);
    }

protected:
    ~GameManagerBase() = default;
};
