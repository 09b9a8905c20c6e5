// Host messages: any method name and argument the host may send to the game's receiver, and the
// level-end configuration strings it hands over. The first byte picks the method; the rest is
// the argument (and, split at the first line feed, a configuration string).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/host/host.h"
#include "engine/host/host_facility.h"
#include "engine/storage/storage.h"
#include "game/base/game_storage.h"
#include "game/host/ad_control.h"
#include "game/host/android_helper.h"

namespace {
const char* kMethods[] = {"AdCompleteCallback", "AdIntCompleteCallback", "IntAdExtraParamsCallback",
                          "CallBackAdMessage",  "DynamicInfoCallback",   "ConfigInfoCallback",
                          "NoConfigCallback",   "AdSkipCallback",        "AdCloseCallback",
                          "AdErrorCallback",    "AdReadyCallback",       "AdIntCloseCallback",
                          "AdCompleteGameAwake", "GetEdition",           "GetAndroidId",
                          "NoSuchMethod"};

struct Bridge {
    engine::Storage storage;
    engine::World world;
    engine::HostFacility* facility = nullptr;
    Bridge() {
        // Quiet unless asked: BALLMAZE_FUZZ_LOG=1 shows the game's log lines for one input.
        if (!std::getenv("BALLMAZE_FUZZ_LOG")) engine::Log::SetLevel(engine::LogLevel::Off);
        storage.OpenInMemory();
        GameStorage::Install(&storage);
        facility = engine::HostFacility::Install(world, engine::Platform::Android, std::make_unique<engine::RecordingHost>());
        world.CreateNode(AndroidHelper::kReceiverName)->AddComponent<AndroidHelper>();
        world.Frame(1.0f / 60.0f);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Bridge bridge;
    if (size == 0) return 0;
    const std::string method = kMethods[data[0] % (sizeof kMethods / sizeof kMethods[0])];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = rest.find('\n');
    (void)AdControl::ParseLevelEndConfig(cut == std::string::npos ? rest : rest.substr(cut + 1));
    bridge.facility->Queue().Send(AndroidHelper::kReceiverName, method, rest.substr(0, cut));
    bridge.facility->Queue().Deliver();
    bridge.world.Frame(1.0f / 60.0f);
    return 0;
}
