// Log lines of the engine and the game: levels, UTF-8 text, stderr and an optional file.
// Two gates: Level() decides what is recorded at all (the file, the sinks), ConsoleLevel() what
// of that also reaches stderr, so a player's console stays quiet while the file keeps the detail.
#pragma once
#include <cstddef>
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
    // `rotateBytes` (at the start or by a line written) is moved to "<path>.1" (replacing an older
    // one), so neither grows past rotateBytes + kMaxLineBytes over any number of runs or lines.
    static bool SetFile(const std::string& path, long rotateBytes = 1 << 20);
    // A longer line is cut (at a character boundary) and ends with its full size.
    static constexpr size_t kMaxLineBytes = 4096;
    // A failure that may come again every frame or every save: the first line in full, then the
    // same text at most once a minute, with how often it came in between. `key` tells repeats
    // apart (a path and what failed); a new text under the key is written at once.
    static void Repeated(LogLevel level, std::string_view key, std::string_view text);
    // Seconds on the clock Repeated() counts minutes with (tests set their own; null: the real one).
    static void SetRepeatClock(std::function<double()> now);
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
