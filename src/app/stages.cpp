#include "app/stages.h"

namespace app {

void RegisterStages(engine::World& world) {
    // The loading stage hands over to the main stage on its first frame.
    world.RegisterStage("Loading", [](engine::World& w) {
        w.CreateNode("Loading");
        w.LoadStage("Main");
    });
    world.RegisterStage("Main", [](engine::World& w) {
        engine::Node* root = w.CreateNode("Main");
        w.CreateNode("DynamicObjects", root);
        w.CreateNode("Screens", root);
    });
}

} // namespace app
