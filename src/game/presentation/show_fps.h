// The frame-rate readout for development builds (ShowFPS) and the empty TestCompression component.
#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"


class ShowFPS : public engine::Component {
public:
    float Update_Interval = 0.5f;
    float m_lastInterval = 0;
    int m_frames = 0;
    float m_fps = 0;

    void Start() override;
    void Update(float dt) override;

    // What the overlay draws in the top left corner: no background, red, size 40.
    std::string OverlayText() const;
    static constexpr engine::Color kTextColor{1, 0, 0, 1};
    static constexpr int kFontSize = 40;
};

class TestCompression : public engine::Component {};

