// ShowFPS: frames counted over real-time intervals, so a time-scaled game still reads true.
#include "game/presentation/show_fps.h"

#include <cstdio>

#include "engine/core/world.h"


// Averages the frame rate over real-time windows: Start opens the first and requests 60 frames per
// second, Update counts frames until one runs out, and OverlayText prints the latest average.
void ShowFPS::Start() {
    engine::Time& t = GetWorld().GetTime();
    m_lastInterval = static_cast<float>(t.realtimeSinceStartup);
    m_frames = 0;
    t.targetFrameRate = 60;
}

void ShowFPS::Update(float /*dt*/) {
    ++m_frames;
    float now = static_cast<float>(GetWorld().GetTime().realtimeSinceStartup);
    if (now > m_lastInterval + Update_Interval) {
        // Divides by the time really elapsed: 33 frames in 0.55 s give 60.
        m_fps = static_cast<float>(m_frames) / (now - m_lastInterval);
        m_lastInterval = now;
        m_frames = 0;
    }
}

std::string ShowFPS::OverlayText() const {
    char buf[48];
    std::snprintf(buf, sizeof buf, "FPS:%.2f", static_cast<double>(m_fps));
    return buf;
}

