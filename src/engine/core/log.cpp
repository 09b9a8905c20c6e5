/*
 * Filters log lines by level, cuts long ones and sends them to stderr, an optional rotating file
 * and an optional sink. Write does this for every line, with all three outputs under one mutex.
 * Repeated sits in front of it and holds back a text already logged under the same key. The file,
 * the sink, the clock and the table of repeats are globals that share that mutex.
 */
#include "engine/core/log.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

namespace engine {
namespace {
LogLevel g_level = LogLevel::Info;
LogLevel g_consoleLevel = LogLevel::Info;
FILE* g_file = nullptr;
std::string g_path;
long g_rotateBytes = 0;
long g_fileBytes = 0;
Log::Sink g_sink;
std::mutex g_mutex;
std::function<double()> g_repeatClock;
struct Repeat {
    std::string text;
    double lastShown = 0;
    long long since = 0;  // times it came since it was last shown
};
// std::less<> lets find() take a string_view without building a string for each lookup.
std::map<std::string, Repeat, std::less<>> g_repeats;
const char* Prefix(LogLevel l) {
    switch (l) {
    case LogLevel::Debug: return "[debug] ";
    case LogLevel::Info: return "[info] ";
    case LogLevel::Warning: return "[warn] ";
    case LogLevel::Error: return "[error] ";
    default: return "";
    }
}

// The line as written: at most kMaxLineBytes, cut before a UTF-8 continuation byte.
std::string_view Bounded(std::string_view text, std::string& buffer) {
    if (text.size() <= Log::kMaxLineBytes) return text;
    const std::string tail = "... (" + std::to_string(text.size()) + " bytes in all)";
    // The tail counts towards the limit: for 5000 bytes it is 23 long, so the cut starts at 4073.
    // It then moves back while the first dropped byte continues a character, so no character is
    // split.
    size_t cut = Log::kMaxLineBytes - tail.size();
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    buffer.assign(text.substr(0, cut));
    buffer += tail;
    return buffer;
}

// Call with g_mutex held and g_file closed, since the file may be renamed here. A file that does
// not exist yet sets ec, and its count starts at 0.
void OpenFile() {
    std::error_code ec;
    auto size = std::filesystem::file_size(g_path, ec);
    if (!ec && g_rotateBytes > 0 && size > static_cast<std::uintmax_t>(g_rotateBytes)) {
        std::filesystem::rename(g_path, g_path + ".1", ec);
        if (!ec) size = 0;
    }
    g_file = std::fopen(g_path.c_str(), "a");
    g_fileBytes = ec ? 0 : static_cast<long>(size);
}
} // namespace

void Log::SetLevel(LogLevel level) { g_level = level; }
LogLevel Log::Level() { return g_level; }
void Log::SetConsoleLevel(LogLevel level) { g_consoleLevel = level; }
LogLevel Log::ConsoleLevel() { return g_consoleLevel; }

bool Log::SetFile(const std::string& path, long rotateBytes) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_file) {
        std::fclose(g_file);
        g_file = nullptr;
    }
    g_path = path;
    g_rotateBytes = rotateBytes;
    if (path.empty()) return true;
    OpenFile();
    return g_file != nullptr;
}

void Log::SetSink(Sink sink) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sink = std::move(sink);
}

void Log::Write(LogLevel level, std::string_view text) {
    if (level < g_level) return;
    std::string buffer;
    text = Bounded(text, buffer);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (level >= g_consoleLevel)
        std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
    if (g_file) {
        const int n = std::fprintf(g_file, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
        // Flushed line by line, so that the last lines are out if the process aborts.
        std::fflush(g_file);
        // n includes the prefix and the newline; a failed write returns a negative number and is
        // not counted.
        if (n > 0) g_fileBytes += n;
        if (g_rotateBytes > 0 && g_fileBytes > g_rotateBytes) {
            std::fclose(g_file);
            g_file = nullptr;
            OpenFile();
        }
    }
    // Runs with g_mutex held, which is not recursive: a sink must not write log lines itself.
    if (g_sink) g_sink(level, text);
}

void Log::SetRepeatClock(std::function<double()> now) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_repeatClock = std::move(now);
    g_repeats.clear();
}

void Log::Repeated(LogLevel level, std::string_view key, std::string_view text) {
    if (level < g_level) return;
    std::string line;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const double now = g_repeatClock ? g_repeatClock()
                                         : std::chrono::duration<double>(
                                               std::chrono::steady_clock::now().time_since_epoch()).count();
        if (g_repeats.size() > 256) g_repeats.clear();  // keys are few; this only bounds a bug
        auto it = g_repeats.find(key);
        if (it == g_repeats.end() || it->second.text != text) {
            g_repeats.insert_or_assign(std::string(key), Repeat{std::string(text), now, 0});
            line = text;
        } else if (++it->second.since, now - it->second.lastShown >= 60) {
            // Counted on every repeat, shown or not. With the same text at 0, 20, 40 and 60
            // seconds, the first is written in full and the last says 3 more times, itself
            // included.
            line = std::string(text) + " (" + std::to_string(it->second.since) + " more times since it was last logged)";
            it->second.lastShown = now;
            it->second.since = 0;
        }
    }
    // Write takes g_mutex itself, so the block above has to release it first.
    if (!line.empty()) Write(level, line);
}

} // namespace engine
