// A process killed in the middle of saving leaves the previous batch or the new one, never a mix.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/storage/storage.h"
#include "storage_test_support.h"

using namespace engine;
using namespace storage_test;

namespace {

// The game's twelve progress keys, of all three types; every value is derived from the batch.
constexpr const char* kIntKeys[] = {"current_level", "gem_counter", "best_score", "leader_board_score",
                                    "sounds_enable", "haptic_enable", "flag_a", "flag_b"};
constexpr const char* kFloatKeys[] = {"flag_c", "flag_d"};
constexpr const char* kStringKeys[] = {"current_ball", "flag_e"};

void WriteBatch(KeyValueStore& kv, int64_t batch) {
    int64_t i = 0;
    for (const char* k : kIntKeys) kv.SetInt(k, batch * 100 + i++);
    for (const char* k : kFloatKeys) kv.SetDouble(k, static_cast<double>(batch) + 0.25 * static_cast<double>(i++));
    for (const char* k : kStringKeys) kv.SetString(k, "Ball" + std::to_string(batch) + "_" + std::to_string(i++));
}

// Which batch the store holds, checking that all twelve keys agree (-1 when they do not).
int64_t BatchHeld(const KeyValueStore& kv) {
    int64_t batch = kv.GetInt("current_level", -100) / 100;
    Storage scratch;
    scratch.OpenInMemory();
    WriteBatch(scratch.Keys(), batch);
    for (const char* k : kIntKeys)
        if (!kv.HasKey(k) || kv.GetInt(k, -1) != scratch.Keys().GetInt(k)) return -1;
    for (const char* k : kFloatKeys)
        if (!kv.HasKey(k) || kv.GetDouble(k, -1) != scratch.Keys().GetDouble(k)) return -1;
    for (const char* k : kStringKeys)
        if (!kv.HasKey(k) || kv.GetString(k) != scratch.Keys().GetString(k)) return -1;
    return batch;
}

[[noreturn]] void SaveForever(const std::string& path, int reportFd) {
    Storage s;
    if (s.Open(path) != OpenStatus::Created) _exit(3);
    for (int64_t batch = 1; batch < 10'000'000; ++batch) {
        WriteBatch(s.Keys(), batch);
        if (!s.Keys().Save()) _exit(4);
        // Reported only once the save has returned: that batch must survive the kill.
        if (write(reportFd, &batch, sizeof batch) != static_cast<ssize_t>(sizeof batch)) _exit(5);
    }
    _exit(0);
}

} // namespace

TEST(StorageCrashTest, KilledWhileSavingKeepsOneWholeBatch) {
    fs::path dir = ScratchDir();
    std::random_device rd;
    std::mt19937 rng(rd());
    const int baseDelaysUs[] = {0, 200, 700, 1500, 3000, 6000, 12000, 25000};
    int run = 0;
    for (int base : baseDelaysUs) {
        int delayUs = base + static_cast<int>(rng() % 700);
        SCOPED_TRACE("kill " + std::to_string(delayUs) + " us after the first save");
        std::string path = (dir / ("run" + std::to_string(run++) + ".db")).string();

        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            SaveForever(path, fds[1]);
        }
        close(fds[1]);
        int64_t reported = 0;
        ASSERT_EQ(read(fds[0], &reported, sizeof reported), static_cast<ssize_t>(sizeof reported));
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended by itself: " << status;
        int64_t next = 0;
        while (read(fds[0], &next, sizeof next) == static_cast<ssize_t>(sizeof next)) reported = next;
        close(fds[0]);

        Storage s;
        ASSERT_EQ(s.Open(path), OpenStatus::Opened);  // a crash never breaks the file
        int64_t held = BatchHeld(s.Keys());
        ASSERT_NE(held, -1) << "keys from different batches";
        // The last batch whose save returned, or the one being saved when the kill came.
        EXPECT_TRUE(held == reported || held == reported + 1) << "held " << held << ", reported " << reported;
    }
}

// A relaxed save (statistics) has no sync of its own, but it is in the log once Save returns:
// the process being killed right after it loses nothing.
TEST(StorageCrashTest, ARelaxedSaveSurvivesTheProcessBeingKilled) {
    fs::path dir = ScratchDir();
    const std::string path = (dir / "relaxed.db").string();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        Storage s;
        if (s.Open(path) != OpenStatus::Created) _exit(3);
        s.Keys().SetInt("current_level", 5);
        if (!s.Keys().Save()) _exit(4);
        if (!s.Saves().SaveText("people", "{\"new01\":true}", Durability::Relaxed)) _exit(5);
        const char done = 1;
        if (write(fds[1], &done, 1) != 1) _exit(6);
        pause();  // killed here, the store still open
        _exit(0);
    }
    close(fds[1]);
    char done = 0;
    ASSERT_EQ(read(fds[0], &done, 1), 1);
    close(fds[0]);
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    Storage s;
    ASSERT_EQ(s.Open(path), OpenStatus::Opened);
    EXPECT_EQ(s.Keys().GetInt("current_level"), 5);
    EXPECT_EQ(s.Saves().LoadText("people"), "{\"new01\":true}");
}
