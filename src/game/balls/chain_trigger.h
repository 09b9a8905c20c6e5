// The chain lock's counting volume: reports every ball that enters or leaves it to its chain.
#pragma once
#include "engine/core/component.h"

class Chain;

class ChainTrigger : public engine::Component {
public:
    Chain* chain = nullptr;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};
