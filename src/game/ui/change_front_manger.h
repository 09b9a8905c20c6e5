// Gives every text label of a screen the game's Chinese font ("Font/FDZH_GBK").
#pragma once
namespace engine {
class Node;
class World;
}

class ChangeFrontManger {
public:
    // The world's one (kept in its context).
    static ChangeFrontManger& Instance(engine::World& world);
    // Every text label under `thisT`, inactive ones included.
    void FrontChange(engine::Node* thisT);
};
