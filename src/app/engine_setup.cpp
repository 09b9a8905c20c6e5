#include "app/engine_setup.h"

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/haptics/haptics.h"
#include "engine/host/host_facility.h"
#include "engine/input/finger.h"
#include "engine/physics/physics_world.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/ui_draw_system.h"
#include "engine/ui/ui_system.h"

namespace app {

void AddEngineSystems(engine::World& world, const EngineSetup& setup) {
    // Input order matters: the finger takes the events, then the UI claims presses that start on it.
    world.AddSystem<engine::Finger>();
    world.AddSystem<engine::UiSystem>();
    engine::Platform platform = engine::ParsePlatform(setup.platform).value_or(engine::Platform::Other);
    engine::HostFacility::Install(world, platform);
    // The lean step: Box2D's time-of-impact pass only in frames whose walls move, our own sweep for the
    // few fast balls elsewhere, and sub-steps only for what a moving wall can reach (docs/physics.md).
    auto* physics = world.AddSystem<engine::PhysicsWorld>();
    physics->SetContinuousPolicy(engine::ContinuousPolicy::SweepFastBodies);
    physics->SetSubStepNearWallsOnly(true);
    engine::TweenManager::Of(world);
    world.AddSystem<engine::AudioSystem>(engine::CreateAudioBackend(setup.headless));
    world.AddSystem<engine::Haptics>();
    // Windowed only: the 3D scene, then the UI over it, in the render phase.
    if (!setup.headless && setup.window) {
        world.AddSystem<engine::Renderer>(*setup.window);
        world.AddSystem<engine::UiDrawSystem>(setup.window);
    }
}

} // namespace app
