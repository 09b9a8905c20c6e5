// Log lines of the engine and the game: levels, UTF-8 text, stderr and an optional file.
// Two gates: Level() decides what is recorded at all (the file, the sinks), ConsoleLevel() what
// of that also reaches stderr, so a player's console stays quiet while the file keeps the detail.
#pragma once
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

class Log {
public:
    static void SetLevel(LogLevel level);
    static LogLevel Level();
    // Lines below this level are kept from stderr (they still reach the file and the sinks).
    // Info by default; the game's program lowers the noise to Warning unless asked for more.
    static void SetConsoleLevel(LogLevel level);
    static LogLevel ConsoleLevel();
    // Also append every line to this file (UTF-8); empty path closes it. A file grown past
    // `rotateBytes` is first moved to "<path>.1" (replacing an older one), so it never grows
    // without bound over many runs.
    static bool SetFile(const std::string& path, long rotateBytes = 1 << 20);
    // Tests capture lines with a sink; it receives every line at or above the level.
    using Sink = std::function<void(LogLevel, std::string_view)>;
    static void SetSink(Sink sink);
    static void Write(LogLevel level, std::string_view text);

    template <typename... A> static void Debug(const A&... a) { Emit(LogLevel::Debug, a...); }
    template <typename... A> static void Info(const A&... a) { Emit(LogLevel::Info, a...); }
    template <typename... A> static void Warning(const A&... a) { Emit(LogLevel::Warning, a...); }
    template <typename... A> static void Error(const A&... a) { Emit(LogLevel::Error, a...); }

private:
    template <typename... A> static void Emit(LogLevel l, const A&... a) {
        if (l < Level()) return;
        std::ostringstream s;
        (s << ... << a);
        Write(l, s.str());
    }
};

} // namespace engine
