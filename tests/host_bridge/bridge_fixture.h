// Shared fixture of the host bridge tests: a world with the host facility on a chosen platform,
// the receiver in place, an in-memory game storage and captured log lines. The bridge's singletons
// live in the world, so each test (and each world a test makes) starts without them.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/host/host_facility.h"
#include "engine/storage/storage.h"
#include "game/base/game_storage.h"
#include "game/host/ad_control.h"
#include "game/host/android_control.h"
#include "game/host/android_helper.h"
#include "game/host/simulated_android_host.h"
#include "game/host/um_check.h"
#include "game/host/umeng_dis_mgr.h"

struct LogCapture {
    LogCapture() {
        engine::Log::SetSink([this](engine::LogLevel l, std::string_view t) { lines.push_back({l, std::string(t)}); });
    }
    ~LogCapture() { engine::Log::SetSink(nullptr); }
    bool Has(const std::string& text) const {
        for (const auto& l : lines)
            if (l.text.find(text) != std::string::npos) return true;
        return false;
    }
    int Count(engine::LogLevel level) const {
        int n = 0;
        for (const auto& l : lines) n += l.level == level;
        return n;
    }
    struct Line {
        engine::LogLevel level;
        std::string text;
    };
    std::vector<Line> lines;
};

// Forgets every singleton of the world's bridge: the next use starts like a new run of the game
// inside the same world (a new world needs none of this).
inline void FreshBridge(engine::World& world) {
    AndroidControl::Depose(world);
    AdControl::Depose(world);
    UmengDisMgr::Depose(world);
    UMCheck::ResetForNewRun();
}

class BridgeTest : public ::testing::Test {
protected:
    // Android with the simulated host.
    void StartSimulated(SimulatedAndroidHost::Settings settings = {}) {
        sim = SimulatedAndroidHost::Install(world, std::move(settings));
        host = sim;
        facility = world.GetSystem<engine::HostFacility>();
        AddReceiver();
    }
    // Any platform with a plain recording host: answers are sent by the test.
    void StartRecording(engine::Platform platform) {
        facility = engine::HostFacility::Install(world, platform);
        host = static_cast<engine::RecordingHost*>(&facility->SetHost(std::make_unique<engine::RecordingHost>()));
        AddReceiver();
    }
    void AddReceiver() {
        receiverNode = world.CreateNode("AndroidHelper");
        helper = receiverNode->AddComponent<AndroidHelper>();
    }
    // A host message to the receiver, delivered at once.
    void Answer(const std::string& method, const std::string& arg = {}) {
        facility->Queue().Send(AndroidHelper::kReceiverName, method, arg);
        facility->Queue().Deliver();
    }
    void SetUp() override {
        storage.OpenInMemory();
        GameStorage::Install(world, &storage);
    }
    // Delivers what the host sent (one frame of 1/60 s also advances the simulated host).
    void Frame(int n = 1) { world.RunFrames(n); }
    void Seconds(double s) { world.RunFrames(static_cast<int>(s * 60.0 + 0.5)); }
    std::vector<engine::HostCall> Calls(const std::string& method) const { return host->CallsOf(method); }

    LogCapture log;
    engine::Storage storage;
    engine::World world;
    engine::HostFacility* facility = nullptr;
    engine::RecordingHost* host = nullptr;
    SimulatedAndroidHost* sim = nullptr;
    engine::Node* receiverNode = nullptr;
    AndroidHelper* helper = nullptr;
};
