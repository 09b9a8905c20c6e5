/*
 * Filters log lines by level and hands them to stderr, an optional file and an optional sink. One
 * mutex guards the file handle and the sink, and keeps lines from different threads whole.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace engine {
namespace {
LogLevel g_level = LogLevel::Info;
LogLevel g_consoleLevel = LogLevel::Info;
FILE* g_file = nullptr;
Log::Sink g_sink;
std::mutex g_mutex;
const char* Prefix(LogLevel l) {
    switch (l) {
    case LogLevel::Debug: return "[debug] ";
    case LogLevel::Info: return "[info] ";
    case LogLevel::Warning: return "[warn] ";
    case LogLevel::Error: return "[error] ";
    default: return "";
    }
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
    if (path.empty()) return true;
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    // The size is checked when the file is opened, not on each write. A missing file sets ec and
    // skips the move; with the default limit, 1048576 bytes stays and 1048577 is moved.
    if (!ec && rotateBytes > 0 && size > static_cast<std::uintmax_t>(rotateBytes))
        std::filesystem::rename(path, path + ".1", ec);
    g_file = std::fopen(path.c_str(), "a");
    return g_file != nullptr;
}

void Log::SetSink(Sink sink) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sink = std::move(sink);
}

void Log::Write(LogLevel level, std::string_view text) {
    if (level < g_level) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (level >= g_consoleLevel)
        std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
    if (g_file) {
        std::fprintf(g_file, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
        // Flushing each line keeps the last ones in the file if the program crashes.
        std::fflush(g_file);
    }
    // The sink runs with g_mutex held, which is not recursive, so it must not log or call SetSink
    // or SetFile.
    if (g_sink) g_sink(level, text);
}

} // namespace engine
