// Reading a recording: bounded, and every record checked before anything plays.
#include "app/replay_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/storage/key_value_store.h"

namespace app {
namespace {
using json = nlohmann::json;

// Called once S_ISREG has failed. A symbolic link never shows up here, since open has already
// followed it.
std::string Kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// The shift divides by 1048576 and drops the remainder, so 3000000 bytes reads as "2 MiB".
std::string MiB(size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }
} // namespace

// The complement on entry undoes the one on return, so calls chain: passing the result for "a" in
// with "b" gives the same value as "ab" from 0. ParseReplay relies on this to sum a recording line
// by line.
uint32_t ReplayCrc32(uint32_t crc, std::string_view s) {
    crc = ~crc;
    for (char c : s) {
        // Where char is signed, a byte above 0x7F would sign-extend and disturb the upper 24 bits
        // without this cast.
        crc ^= static_cast<unsigned char>(c);
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Each value becomes JSON text, so its type travels with it: an integer 3 is kept as 3 and a
// double as 3.0, which RestoreKeys tells apart.
std::vector<ReplayStart::Key> KeysOf(const engine::KeyValueStore& store) {
    std::vector<ReplayStart::Key> keys;
    for (const std::string& name : store.KeyNames()) {
        json v;
        switch (store.TypeOf(name)) {
            case engine::KeyValueStore::Type::Int: v = store.GetInt(name); break;
            case engine::KeyValueStore::Type::Double: v = store.GetDouble(name); break;  // dumps with a point
            case engine::KeyValueStore::Type::String: v = store.GetString(name); break;
        }
        // With the default handler dump throws on a string that is not valid UTF-8; here the bad
        // bytes become U+FFFD.
        keys.push_back({name, v.dump(-1, ' ', false, json::error_handler_t::replace)});
    }
    return keys;
}

// Replaces the store's whole content: it is emptied first, so no key from before survives beside
// the listed ones.
void RestoreKeys(const std::vector<ReplayStart::Key>& keys, engine::KeyValueStore& store) {
    store.DeleteAll();
    for (const ReplayStart::Key& k : keys) {
        // With exceptions off, bad JSON gives a discarded value that fails the three type tests
        // below, so that key is skipped.
        json v = json::parse(k.json, nullptr, false);
        // Integers are tested first because is_number is true for them too, and they would end up
        // stored as doubles.
        if (v.is_number_integer()) store.SetInt(k.name, v.get<int64_t>());
        else if (v.is_number()) store.SetDouble(k.name, v.get<double>());
        else if (v.is_string()) store.SetString(k.name, v.get<std::string>());
    }
}

// Gets the bytes and leaves their meaning to ParseReplay. A failure before that call sets error
// and leaves out as it was.
bool ReadReplay(const std::string& path, const std::string& gameVersion, Replay& out, std::string& error) {
    // Not blocking on a pipe's writer: whatever it is, it is looked at before it is read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = path + ": cannot open the recording: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Asking the descriptor, not the path, means the file examined is the same one that is read.
    const bool examined = fstat(fd, &st) == 0;
    if (!examined || !S_ISREG(st.st_mode)) {
        error = path + ": " + (examined ? Kind(st.st_mode) : std::string("cannot be examined")) +
                ", not a recording file";
        close(fd);
        return false;
    }
    // Refuses by the reported size first, so an oversized file costs no reading.
    if (static_cast<uint64_t>(st.st_size) > kReplayMaxFileBytes) {
        error = path + ": " + std::to_string(st.st_size) + " bytes, larger than a recording may be (" +
                MiB(kReplayMaxFileBytes) + ")";
        close(fd);
        return false;
    }
    std::string text;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        // A signal can interrupt read before it delivers anything. That is retried, and must be
        // tested before the general error below.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The message is built before close, which may change errno.
            error = path + ": cannot read the recording: " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        // Tested after each append, so text passes the limit by at most one 64 KiB buffer.
        if (text.size() > kReplayMaxFileBytes) {  // it grew while being read
            error = path + ": larger than a recording may be (" + MiB(kReplayMaxFileBytes) + ")";
            close(fd);
            return false;
        }
    }
    close(fd);
    return ParseReplay(text, path, gameVersion, out, error);
}

// One pass over the lines: the first word picks the branch, which checks the record and adds it to
// out. Line number, checksum, frame count and the end flag carry over from line to line.
bool ParseReplay(std::string_view text, const std::string& name, const std::string& gameVersion, Replay& out,
                 std::string& error) {
    out = Replay{};
    int no = 0;
    uint32_t crc = 0;
    bool ended = false;
    int64_t frames = 0;
    // Failures leave through here, so a caller gets an empty Replay and never half a recording.
    auto fail = [&](const std::string& why) {
        error = name + ":" + std::to_string(no) + ": " + why;
        out = Replay{};
        return false;
    };
    if (text.size() > kReplayMaxFileBytes) return fail("larger than a recording may be (" + MiB(kReplayMaxFileBytes) + ")");
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        // A last line without a newline still counts. For "ab\ncd" the second pass sets nl to 5
        // and at to 6, which ends the loop.
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view view = text.substr(at, nl - at);
        at = nl + 1;
        ++no;
        if (view.size() > kReplayMaxLineBytes)
            return fail("a line of " + std::to_string(view.size()) + " bytes, longer than a record may be (" +
                        MiB(kReplayMaxLineBytes) + ")");
        if (ended) return fail("text after the end line");
        const std::string line(view);
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        // An event must carry the number of frame lines read so far: after two "f" lines only 2 is
        // accepted, so a lost or moved line shows.
        auto frameOf = [&](ReplayItem& it) {
            if (!(ls >> it.frame) || it.frame != frames) return false;
            return true;
        };
        auto finite = [](const engine::Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); };
        if (no == 1) {
            int format = 0;
            if (tag != "ballmaze-replay" || !(ls >> format)) return fail("not a ballmaze recording");
            if (format != kReplayFormat)
                return fail("recording format " + std::to_string(format) + ", this game reads format " +
                            std::to_string(kReplayFormat));
        } else if (tag == "end") {
            int64_t n = -1;
            std::string hex;
            if (!(ls >> n >> hex)) return fail("a broken end line");
            char want[16];
            // The sum covers the earlier lines with their newlines, then "end N" without its own
            // checksum.
            std::snprintf(want, sizeof want, "%08x", ReplayCrc32(crc, "end " + std::to_string(n)));
            if (hex != want) return fail("the checksum does not match: the file was changed or damaged");
            if (n != frames) return fail("the end line counts " + std::to_string(n) + " frames, the file holds " +
                                         std::to_string(frames));
            ended = true;
            continue;
        } else if (tag == "version") {
            ls >> out.start.version;
            if (out.start.version != gameVersion)
                return fail("recorded by ballmaze " + out.start.version.substr(0, 40) + ", this is ballmaze " +
                            gameVersion + ": a recording replays only on the version that made it");
        } else if (tag == "seed") {
            if (!(ls >> out.start.seed)) return fail("a broken seed");
        } else if (tag == "tick_start") {
            if (!(ls >> out.start.tickStartMs)) return fail("a broken tick start");
        } else if (tag == "platform") {
            if (!(ls >> out.start.platform)) return fail("a broken platform");
        } else if (tag == "key") {
            std::string rest;
            // Takes the rest of the line whole, because names and strings may hold spaces that >>
            // would split on.
            std::getline(ls, rest);
            // ["name", value]
            json kv = json::parse(rest, nullptr, false);
            // The size is tested before the elements are indexed, and only value types that
            // RestoreKeys can store pass.
            if (kv.is_discarded() || !kv.is_array() || kv.size() != 2 || !kv[0].is_string() ||
                !(kv[1].is_number() || kv[1].is_string()))
                return fail("a broken key line");
            out.start.keys.push_back({kv[0].get<std::string>(), kv[1].dump()});
        } else if (tag == "f") {
            ReplayItem it;
            it.kind = ReplayItem::Frame;
            it.frame = frames;
            // The ranges are written as negated conditions so that a NaN, which fails every
            // comparison, is refused too.
            if (!(ls >> it.dt >> it.realDt) || !(it.dt >= 0 && it.dt < 10) || !(it.realDt >= 0 && it.realDt < 1e6))
                return fail("a broken frame line");
            out.items.push_back(it);
            ++frames;
        } else if (tag == "p") {
            ReplayItem it;
            it.kind = ReplayItem::Pointer;
            std::string phase;
            if (!frameOf(it) || !(ls >> phase >> it.at.x >> it.at.y) || !finite(it.at))
                return fail("a broken pointer line");
            it.pointer = phase == "down" ? 0 : phase == "move" ? 1 : phase == "up" ? 2 : -1;
            if (it.pointer < 0) return fail("unknown pointer phase '" + phase.substr(0, 40) + "'");
            out.items.push_back(it);
        } else if (tag == "s") {
            ReplayItem it;
            it.kind = ReplayItem::Size;
            // Run casts the first size to int for the window, so the lower bound keeps it from
            // becoming 0.
            if (!frameOf(it) || !(ls >> it.at.x >> it.at.y) || !(it.at.x >= 1 && it.at.y >= 1) ||
                !(it.at.x <= kReplayMaxScreenSide && it.at.y <= kReplayMaxScreenSide))
                return fail("a broken screen size line");
            out.items.push_back(it);
        } else if (tag == "b") {
            ReplayItem it;
            it.kind = ReplayItem::Back;
            if (!frameOf(it)) return fail("a broken back line");
            out.items.push_back(it);
        } else if (tag == "focus") {
            ReplayItem it;
            it.kind = ReplayItem::Focus;
            int on = -1;
            if (!frameOf(it) || !(ls >> on) || (on != 0 && on != 1)) return fail("a broken focus line");
            it.on = on == 1;
            out.items.push_back(it);
        } else if (tag == "c") {
            ReplayItem it;
            it.kind = ReplayItem::Call;
            if (!frameOf(it) || !(ls >> it.name)) return fail("a broken call line");
            // The argument is optional, so this read is not checked.
            ls >> it.arg;
            static const char* kCalls[] = {"next_level", "start_play", "give_up", "player"};
            bool known = false;
            for (const char* c : kCalls) known = known || it.name == c;
            if (!known) return fail("unknown call '" + it.name.substr(0, 40) + "'");
            out.items.push_back(it);
        } else {
            return fail("unknown line '" + tag.substr(0, 40) + "'");
        }
        // The newline removed by the split is put back for the sum. The end line skips this step
        // through its continue.
        crc = ReplayCrc32(crc, line + "\n");
    }
    if (no == 0) return fail("the file is empty");
    if (!ended) return fail("the recording stops without its end line: it was cut off");
    // Catches a recording with no version line at all, which the comparison above never sees.
    if (out.start.version.empty()) return fail("the recording names no version");
    out.frames = frames;
    return true;
}

} // namespace app
