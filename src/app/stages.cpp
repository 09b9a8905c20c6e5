/*
 * Registers three stage builders on a world by name and builds two of those stages, Loading and
 * Main, in code. The Main builder creates nodes and components, gathers pointers to them in one
 * GameManager::Scene and hands that over in a single Connect call at the end. Order matters on the
 * way: the lights come before BuildLooks, the skin catalogue from BuildLooks feeds the ball pool
 * and the shop screen, and pools and screens must exist before the scene can point at them.
 */
#include "app/stages.h"

#include <memory>

#include "app/demo_stage.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/clip_library.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui.h"
#include "game/balls/ball.h"
#include "game/balls/camera_move.h"
#include "game/balls/divide_effect.h"
#include "game/balls/sub_effect.h"
#include "game/base/audio_manager.h"
#include "game/base/haptic_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/loading_scene.h"
#include "game/host/android_helper.h"
#include "game/level/level_manager.h"
#include "game/level/material_manager.h"
#include "game/level/skin_manager.h"
#include "game/publisher/publisher_kit.h"
#include "game/screens/screens.h"
#include "game/ui/background_controller.h"

namespace app {
namespace {
using engine::Node;
using engine::World;

// Owns the stage's object pools for as long as the stage lives.
class PoolHolder : public engine::Component {
public:
    std::vector<std::unique_ptr<engine::ObjectPool>> pools;
    // The holder keeps ownership and the caller gets a plain pointer. Each pool sits behind its
    // own unique_ptr, so earlier pointers stay valid when the vector grows, but only until this
    // component is destroyed.
    engine::ObjectPool* Make(World& w, const std::string& name, engine::ObjectPool::Template t) {
        pools.push_back(std::make_unique<engine::ObjectPool>(w, name, std::move(t)));
        return pools.back().get();
    }
};

void BuildLoading(World& w) {
    Node* n = w.CreateNode("Loading");
    n->AddComponent<LoadingScene>();
    // The host's answers arrive at this receiver for the whole run.
    w.CreateNode(AndroidHelper::kReceiverName)->AddComponent<AndroidHelper>();
    w.CreateNode("RemoteConfig")->AddComponent<RemoteConfigHelper>();
}

void BuildMain(World& w, const StageOptions& o) {
    Node* root = w.CreateNode("Main");
    // Main may be built in a world where Loading has not run, so the receiver is created only when
    // none is found. It gets no parent and so does not hang under the Main root.
    if (!AndroidHelper::instance(w)) w.CreateNode(AndroidHelper::kReceiverName)->AddComponent<AndroidHelper>();
    root->AddComponent<ABTestVariables>(o.flags);

    Node* camNode = w.CreateNode("Main Camera", root);
    camNode->SetPosition({0, 0, -14});
    auto* camera = camNode->AddComponent<engine::Camera>();
    camera->fieldOfView = 50;
    auto* cameraMove = camNode->AddComponent<CameraMove>();
    Node* sun = w.CreateNode("Main Light", root);
    sun->SetEuler({40, 20, 0});
    sun->AddComponent<engine::Light>();
    Node* ballSun = w.CreateNode("Balls Light", root);
    ballSun->SetEuler({35, -30, 0});
    ballSun->AddComponent<engine::Light>()->target = engine::Light::Target::Balls;

    Node* audioNode = w.CreateNode("AudioManager", root);
    auto* source = audioNode->AddComponent<engine::AudioSource>();
    auto* audio = audioNode->AddComponent<AudioManager>();
    audio->MainSource = source;
    // With no audio system the clip fields keep their initial values. Clips() may synthesise the
    // effects right here, on first use.
    if (auto* sys = engine::AudioSystem::Of(w)) {
        const engine::ClipLibrary& clips = sys->Clips();
        namespace cn = engine::clip_names;
        // Find returns a pointer into the library's own vector, or null for an unknown name. The
        // fields only borrow the clips: a later Add of a new name may move the elements and leave
        // these pointers dangling.
        audio->ButtonClickClip = clips.Find(cn::kButtonClick);
        audio->CompleteLevelClip = clips.Find(cn::kCompleteLevel);
        audio->GemClip = clips.Find(cn::kGem);
        audio->ConfettiClip = clips.Find(cn::kConfetti);
        audio->SmallBallClip = clips.Find(cn::kSmallBall);
        audio->MediumBallClip = clips.Find(cn::kMediumBall);
        audio->BigBallClip = clips.Find(cn::kBigBall);
        audio->MultiplierClip = clips.Find(cn::kMultiplier);
        audio->BucketFillClip = clips.Find(cn::kBucketFill);
    }
    w.CreateNode("HapticManager", root)->AddComponent<HapticManager>();

    // Themes, materials and the skin catalogue from assets/ (after the lights they turn).
    Looks looks = BuildLooks(w, root);
    SkinManager* skins = looks.skins;

    Node* dynamic = w.CreateNode("DynamicObjects", root);
    auto* levels = w.CreateNode("LevelManager", root)->AddComponent<LevelManager>();
    levels->DynamicObjects = dynamic;
    levels->BallBuffAnimation = [](engine::Node* n) {
        if (Ball* b = n ? n->GetComponent<Ball>() : nullptr) b->BallBuffAnimation();
    };

    auto* pools = w.CreateNode("Pools", root)->AddComponent<PoolHolder>();
    // front() needs at least one entry, so the catalogue must not be empty here.
    auto* ballsPool = pools->Make(w, "BallsPool", skins->Balls.front().ItemTemplate);
    auto* subPool = pools->Make(w, "SubEffectPool", MakeSubEffectTemplate());
    auto* dividePool = pools->Make(w, "DivideEffectPool", MakeDivideEffectTemplate());

    // Canvases sit on root nodes.
    auto* canvas = w.CreateNode("Screens")->AddComponent<engine::Canvas>();
    Node* screens = canvas->GetNode();
    BuildBannerBackground(w, screens);
    auto* gm = w.CreateNode("GameManager", root)->AddComponent<GameManager>();
    GameManager::Scene scene;
    // Drawing order: later screens above earlier ones (the overlays above the main screen).
    scene.gameScreen = BuildGameScreen(w, screens);
    scene.mainScreen = BuildMainScreen(w, screens);
    scene.Tutorial = BuildTutorial(w, screens);
    scene.failLevelScreen = BuildFailLevelScreen(w, screens);
    scene.completeLevelScreen = BuildCompleteLevelScreen(w, screens);
    scene.shopScreen = BuildShopScreen(w, screens, skins);
    scene.settingsScreen = BuildSettingsScreen(w, screens);
    scene.userInfoScreen = BuildUserInfoScreen(w, screens);
    scene.noGoldScreen = BuildNoGoldScreen(w, screens);
    gm->GetNode()->AddComponent<ScreenSwitch>();
    scene.ControllerMultiplier = 1.0f;
    scene.ControllerDamping = 10.0f;  // the maze catches up with the finger in about a fifth of a second
    scene.MainCam = camNode;
    scene.BallsPool = ballsPool;
    scene.SubEffectPool = subPool;
    scene.DivideEffectPool = dividePool;
    scene.ReferencePoint = w.CreateNode("ReferencePoint", root);
    scene.cameraMove = cameraMove;
    scene.DestoryTrigger = w.CreateNode("DestoryTrigger", root);
    scene.Fogs = w.CreateNode("Fogs", root);
    // The camera pointer is captured by value because the closure outlives this function; a
    // reference to the local variable would dangle.
    scene.applyFieldOfView = [camera](float fov) { camera->fieldOfView = fov; };
    // Asks for the size at each call instead of storing it now, so the world must outlive the
    // closure.
    scene.screenWidth = [&w] { return engine::Camera::ScreenSize(w).x; };
    scene.screenHeight = [&w] { return engine::Camera::ScreenSize(w).y; };
    // Moves the scene away, so fields set after this line would not reach the manager.
    gm->Connect(std::move(scene));
}

} // namespace

void RegisterStages(World& world, const StageOptions& options) {
    world.RegisterStage("Loading", BuildLoading);
    // Copies the options into the builder, which can run after this function has returned; a
    // defaulted argument is a temporary that is gone by then.
    world.RegisterStage("Main", [options](World& w) { BuildMain(w, options); });
    world.RegisterStage("Demo", [](World& w) { BuildDemoStage(w); });
}

} // namespace app
