// The simulated host activity: call checks, scripted and natural answers, placeholder state.
#include "game/host/simulated_android_host.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/host/host_facility.h"
#include "engine/host/message_queue.h"
#include "game/host/android_helper.h"
#include "game/host/host_text.h"

using engine::HostArg;
using engine::Log;

namespace {

// Slack for comparing summed frame times: ten steps of 0.1 add up to 0.9999999999999999, which
// must still count as 1.0 or the event would slip by a frame.
constexpr double kEps = 1e-9;

// Accepted argument lists per method: S string, I int, L 64-bit int, B bool, A array of 64-bit ints.
const std::map<std::string, std::vector<std::string>>& Signatures() {
    // An empty string stands for a call without arguments. The map is static and returned by
    // reference because Accepts compares iterators from separate calls, which is valid only within
    // one map.
    static const std::map<std::string, std::vector<std::string>> k = {
        {"showBanner", {""}},
        {"hideBanner", {""}},
        {"umengOnEvent", {"S", "SS"}},
        {"setMessageAdSizeDP", {"II"}},
        {"showMessageAd", {"", "SII"}},
        {"hideMessageAd", {""}},
        {"showIntAd", {"", "S"}},
        {"showRwAd", {"", "S"}},
        {"GetAndroidId", {""}},
        {"GetEdition", {""}},
        {"vibrate", {""}},
        {"UMOnEvent", {"S", "SS"}},
        {"GetExtraParams", {"", "S"}},
        {"GetDynamicInfo", {""}},
        {"GetDynamicInfo2", {""}},
        {"GetDynamicConfig", {""}},
        {"GetDynamicUrl", {""}},
        {"myOnEvent", {"SII"}},
        {"myLogin", {""}},
        {"ryGameTime", {"L"}},
        {"StartShock", {"AI"}},
        {"showSplash", {""}},
        {"showOpenOrInstallAppDialog", {""}},
        {"showProtocol", {""}},
        {"showUser", {""}},
        {"quit", {""}},
    };
    return k;
}

std::string KindsOf(const std::vector<HostArg>& args) {
    std::string kinds;
    // The variant index picks the letter, so "SILBA" must follow the order of HostArg's
    // alternatives. A string and two ints give "SII".
    for (const auto& a : args) kinds += "SILBA"[a.index()];
    return kinds;
}

// Yields the ad position or parameter key of a call; with no arguments, or a first one that is not
// a string, it is empty.
std::string FirstString(const std::vector<HostArg>& args) {
    if (!args.empty())
        if (const auto* s = std::get_if<std::string>(&args[0])) return *s;
    return {};
}

} // namespace

SimulatedAndroidHost::SimulatedAndroidHost(Settings settings, engine::MessageQueue* queue)
    : settings_(std::move(settings)), queue_(queue) {}

// Reuses the world's facility whatever its platform, with a warning off Android, and creates one
// only when there is none.
SimulatedAndroidHost* SimulatedAndroidHost::Install(engine::World& world, Settings settings) {
    auto* facility = world.GetSystem<engine::HostFacility>();
    if (!facility) facility = engine::HostFacility::Install(world, engine::Platform::Android);
    else if (!facility->IsAndroid())
        Log::Warning("SimulatedAndroidHost: installed on platform ", engine::PlatformName(facility->GetPlatform()),
                     "; the game calls it only on android");
    auto host = std::make_unique<SimulatedAndroidHost>(std::move(settings), &facility->Queue());
    // Taken before the move, which leaves the unique_ptr empty.
    auto* raw = host.get();
    facility->SetHost(std::move(host));
    // One driver is enough, as it looks up the current host each frame; a second would call Update
    // twice and run the clock at double speed.
    if (!world.GetSystem<SimulatedHostDriver>()) world.AddSystem<SimulatedHostDriver>();
    return raw;
}

// The kinds must match one listed form exactly. known tells the caller which report to write:
// showRwAd with a single int returns false with known true, a misspelled name returns false with
// known false.
bool SimulatedAndroidHost::Accepts(const std::string& method, const std::vector<HostArg>& args, bool& known) const {
    auto it = Signatures().find(method);
    known = it != Signatures().end();
    if (!known) return false;
    std::string kinds = KindsOf(args);
    return std::find(it->second.begin(), it->second.end(), kinds) != it->second.end();
}

// Only builds the answers; Call decides when, or whether, they are sent. Order counts: a watched
// video reports completion before its close. A method without a case here answers nothing.
std::vector<SimulatedAndroidHost::Reply> SimulatedAndroidHost::NaturalReplies(const std::string& method,
                                                                             const std::vector<HostArg>& args) const {
    if (method == "showIntAd") return {{"AdIntCompleteCallback", ""}};
    if (method == "showRwAd") return {{"AdCompleteCallback", ""}, {"AdCloseCallback", ""}};
    if (method == "GetExtraParams") {
        auto it = settings_.extraParams.find(FirstString(args));
        return {{settings_.extraParamsMessage, it == settings_.extraParams.end() ? std::string() : it->second}};
    }
    if (method == "GetDynamicInfo" || method == "GetDynamicInfo2") return {{"DynamicInfoCallback", settings_.dynamicInfo}};
    if (method == "GetDynamicConfig") return {{"ConfigInfoCallback", settings_.dynamicConfig}};
    if (method == "GetDynamicUrl") {
        // An absent URL and an empty one differ: a configUrl set to "" still answers with
        // ConfigInfoCallback.
        if (settings_.configUrl) return {{"ConfigInfoCallback", *settings_.configUrl}};
        return {{"NoConfigCallback", ""}};
    }
    if (method == "GetAndroidId") return {{"GetAndroidId", settings_.androidId}};
    if (method == "GetEdition") return {{"GetEdition", settings_.edition}};
    return {};
}

// Records the call, checks it, updates the banner and quit state, then picks the answers and their
// timing. With default timing an ad keeps its answers until its overlay closes, while plain
// requests are answered at once.
void SimulatedAndroidHost::Call(const std::string& method, const std::vector<HostArg>& args) {
    engine::RecordingHost::Call(method, args);
    Log::Info("simulated host: ", host_text::Clip(engine::FormatHostCall(method, args), 300));

    auto sit = scripts_.find(method);
    const Script* script = sit == scripts_.end() ? nullptr : &sit->second;
    bool known = false;
    // Any script for the method, even one that sets only a text, lets an unknown name or unlisted
    // arguments through.
    if (!Accepts(method, args, known) && !script) {
        // A real activity would fail the call: nothing happens beyond the report.
        std::string what = known ? "bad arguments (" + KindsOf(args) + ") for " + method : "no method " + method;
        Log::Warning("simulated host: ", what);
        problems_.push_back(what);
        return;
    }

    // State that does not depend on answers.
    if (method == "showBanner") banner_ = true;
    else if (method == "hideBanner") banner_ = false;
    else if (method == "quit") quitPending_ = true;

    std::vector<Reply> replies = NaturalReplies(method, args);
    if (script && script->replies) replies = *script->replies;
    // Applied after the replacement of the replies, so the text lands in every message: for
    // showRwAd both the completion and the close carry it.
    if (script && script->text)
        for (auto& r : replies) r.arg = *script->text;

    // A script that sets only text or replies keeps Default timing and goes on to the overlays
    // below. The other timings return first, so no overlay opens, though banner and quit state
    // have already changed.
    switch (script ? script->timing : Timing::Default) {
    case Timing::Now:
        for (const auto& r : replies) Send(r);
        return;
    case Timing::After:
        // With the clock at 5.0 and a delay of 2, the answer is due at 7.0 and leaves in the first
        // Update that reaches it.
        for (const auto& r : replies) scheduled_.push_back({now_ + script->delay, r});
        return;
    case Timing::Never: return;
    case Timing::Default: break;
    }

    std::string position = FirstString(args);
    if (method == "showIntAd") {
        // The replies wait in the overlay. A refused ad must still answer, or the game would be
        // left waiting for it.
        if (!OpenOverlay(Overlay::Interstitial, position, replies)) Send({"AdErrorCallback", ""});
    } else if (method == "showRwAd") {
        // Closed unwatched: no reward, the close answer only.
        if (!OpenOverlay(Overlay::RewardedVideo, position, replies)) Send({"AdCloseCallback", ""});
    } else if (method == "showSplash") {
        OpenOverlay(Overlay::Splash, "", {});
    } else if (method == "showProtocol") {
        OpenOverlay(Overlay::PrivacyPage, "", {});
    } else if (method == "showUser") {
        OpenOverlay(Overlay::TermsPage, "", {});
    } else {
        for (const auto& r : replies) Send(r);
    }
}

// Holds one overlay at a time. A splash gives way to the new one; anything else showing makes the
// request fail and stays untouched. A splash does not take focus.
bool SimulatedAndroidHost::OpenOverlay(Overlay kind, const std::string& position, std::vector<Reply> onClose) {
    if (overlay_ != Overlay::None && overlay_ != Overlay::Splash) {
        Log::Warning("simulated host: ", OverlayName(kind), " refused while ", OverlayName(overlay_), " is showing");
        return false;
    }
    if (overlay_ == Overlay::Splash) CloseOverlay();
    overlay_ = kind;
    overlayPosition_ = position;
    overlaySince_ = now_;
    overlayReplies_ = std::move(onClose);
    if (kind != Overlay::Splash) SetFocus(false);
    return true;
}

void SimulatedAndroidHost::CloseOverlay() {
    if (overlay_ == Overlay::None) return;
    Overlay was = overlay_;
    // The state is reset before anything is sent, so code reached through Send already sees no
    // overlay and may open another.
    std::vector<Reply> replies = std::move(overlayReplies_);
    overlay_ = Overlay::None;
    overlayPosition_.clear();
    overlayReplies_.clear();
    for (const auto& r : replies) Send(r);
    if (was != Overlay::Splash) SetFocus(true);
}

void SimulatedAndroidHost::SetFocus(bool focused) {
    // Queued because calls arrive without a world; Update has one and broadcasts the changes in
    // order.
    if (settings_.emulateFocus) focusChanges_.push_back(focused);
}

void SimulatedAndroidHost::Send(const Reply& reply) {
    engine::MessageQueue* queue = queue_;
    if (!queue) {
        Log::Error("simulated host: no message queue for ", reply.method);
        return;
    }
    // The name must be the one AndroidHelper registers under.
    queue->Send(AndroidHelper::kReceiverName, reply.method, reply.arg);
}

// Moves the clock first, then closes expired overlays, sends due answers, reports focus and
// handles quit, so an ad that expires in this frame also gives its focus back in it. Privacy and
// terms pages have no time limit.
void SimulatedAndroidHost::Update(engine::World* world, double dt) {
    now_ += dt;
    double shown = now_ - overlaySince_ + kEps;
    switch (overlay_) {
    case Overlay::Interstitial:
        if (shown >= settings_.interstitialSeconds) CloseOverlay();
        break;
    case Overlay::Splash:
        if (shown >= settings_.splashSeconds) CloseOverlay();
        break;
    case Overlay::RewardedVideo:
        // With a countdown of 3 and an auto-close of 2 the video closes at 5 seconds; 0 closes it
        // as the countdown ends.
        if (settings_.videoAutoClose >= 0 && shown >= settings_.videoCountdown + settings_.videoAutoClose)
            CloseOverlay();
        break;
    default: break;
    }

    // Due answers, in the order they were scheduled for.
    std::vector<Scheduled> due;
    // Moves due answers to the back, keeping both groups in order. They leave scheduled_ before
    // any is sent, so an answer scheduled meanwhile cannot disturb the loop.
    auto split = std::stable_partition(scheduled_.begin(), scheduled_.end(),
                                       [this](const Scheduled& s) { return s.due > now_ + kEps; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(scheduled_.end()));
    scheduled_.erase(split, scheduled_.end());
    // In a long frame, answers due at 4.8 and 4.2 go out as 4.2, 4.8; equal times keep the order
    // of their calls.
    std::stable_sort(due.begin(), due.end(), [](const Scheduled& a, const Scheduled& b) { return a.due < b.due; });
    for (const auto& s : due) Send(s.reply);

    std::vector<bool> focus;
    // Swapped out so that a change made by a focus handler waits for the next Update instead of
    // altering the list being walked. Without a world the changes are dropped.
    focus.swap(focusChanges_);
    if (world)
        for (bool f : focus) world->BroadcastFocus(f);
    if (quitPending_) {
        // The request is used up even when there is no world or quitEndsRun is off.
        quitPending_ = false;
        if (world && settings_.quitEndsRun) world->RequestQuit();
    }
}

// Clamped at zero. For a video it measures the countdown and ignores auto-close: 1.25 seconds into
// a countdown of 3 leaves 1.75.
double SimulatedAndroidHost::SecondsLeft() const {
    double shown = ShowingFor();
    switch (overlay_) {
    case Overlay::Interstitial: return std::max(0.0, settings_.interstitialSeconds - shown);
    case Overlay::RewardedVideo: return std::max(0.0, settings_.videoCountdown - shown);
    case Overlay::Splash: return std::max(0.0, settings_.splashSeconds - shown);
    default: return 0.0;
    }
}

bool SimulatedAndroidHost::CanClose() const {
    if (overlay_ == Overlay::None) return false;
    // Only a video makes the player wait; other overlays can be closed from the start.
    if (overlay_ == Overlay::RewardedVideo) return ShowingFor() + kEps >= settings_.videoCountdown;
    return true;
}

bool SimulatedAndroidHost::Close() {
    if (!CanClose()) return false;
    // An interstitial closed early sends the same answers as one that ran its full time.
    CloseOverlay();
    return true;
}

// Refuses a video even after its countdown, when Close() would succeed.
bool SimulatedAndroidHost::Click() {
    if (overlay_ == Overlay::RewardedVideo) return false;
    return Close();
}

void SimulatedAndroidHost::AnswerNow(const std::string& method) {
    // Creates the script if needed and keeps a text or replies set earlier, so the setters can be
    // combined in any order.
    scripts_[method].timing = Timing::Now;
}

void SimulatedAndroidHost::AnswerAfter(const std::string& method, double seconds) {
    Script& s = scripts_[method];
    s.timing = Timing::After;
    // A negative delay becomes zero, which sends the answer in the next Update.
    s.delay = std::max(0.0, seconds);
}

void SimulatedAndroidHost::AnswerNever(const std::string& method) { scripts_[method].timing = Timing::Never; }

void SimulatedAndroidHost::AnswerWith(const std::string& method, std::string text) {
    // An empty text still counts as set and blanks the answers; ClearScript restores the normal
    // ones.
    scripts_[method].text = std::move(text);
}

void SimulatedAndroidHost::AnswerWithMessages(const std::string& method, std::vector<Reply> replies) {
    // An empty list silences the method but keeps its overlay: showIntAd then opens and closes
    // without an answer.
    scripts_[method].replies = std::move(replies);
}

const char* SimulatedAndroidHost::OverlayName(Overlay overlay) {
    switch (overlay) {
    case Overlay::None: return "nothing";
    case Overlay::Splash: return "splash";
    case Overlay::Interstitial: return "interstitial";
    case Overlay::RewardedVideo: return "rewarded video";
    case Overlay::PrivacyPage: return "privacy page";
    case Overlay::TermsPage: return "terms page";
    }
    // Reached only by a value outside the enumerators, as the switch has no default.
    return "nothing";
}

void SimulatedHostDriver::LateFrame(engine::World& world, float dt) {
    auto* facility = world.GetSystem<engine::HostFacility>();
    if (!facility) return;
    // The cast gives null for any other kind of host, which is then left alone.
    if (auto* host = dynamic_cast<SimulatedAndroidHost*>(&facility->GetHost())) host->Update(&world, dt);
}
