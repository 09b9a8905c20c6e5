// Gives every text label of a screen the game's Chinese font ("Font/FDZH_GBK").
#pragma once
namespace engine {
class Node;
}

class ChangeFrontManger {
public:
    static ChangeFrontManger& Instance();
    // Every text label under `thisT`, inactive ones included.
    void FrontChange(engine::Node* thisT);

private:
    ChangeFrontManger() = default;
    static ChangeFrontManger* instance;
};
