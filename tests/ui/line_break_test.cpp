// Line breaking: greedy to the width, at spaces and between wide characters, with the Chinese
// rules for punctuation (no line starts with a closer, none ends with an opener).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/text_raster.h"
#include "engine/ui/text.h"

using namespace engine;

namespace {

// One unit per character: the table's widths read as character counts.
int Chars(const std::string& s) { return static_cast<int>(DecodeUtf8(s).size()); }

std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (auto& l : lines) s += (s.empty() ? "" : "|") + l;
    return s;
}

} // namespace

TEST(LineBreaking, KeepsPunctuationOnTheRightSideOfABreak) {
    struct Case {
        const char* text;
        int width;
        const char* lines;  // joined by '|'
    } cases[] = {
        // plain breaking, unchanged by the rules
        {"球球迷宫好玩", 4, "球球迷宫|好玩"},
        {"ab cd ef", 5, "ab cd|ef"},
        {"你好world", 3, "你好|world"},
        // a closer that would start a line pulls the character before it down
        {"宝石不足，看视频", 4, "宝石不|足，看视|频"},
        {"一二三、四", 3, "一二|三、四"},
        {"一二三。", 3, "一二|三。"},
        {"一二三！？", 3, "一二|三！？"},
        {"一二（三）", 4, "一二|（三）"},
        {"一二三」』四", 3, "一二|三」』|四"},
        {"ab, cd", 2, "ab,|cd"},
        {"一二三,", 3, "一二|三,"},
        // an opener that would end a line goes down with the character after it
        {"一二三「四」", 4, "一二三|「四」"},
        {"一二（三四", 3, "一二|（三四"},
        {"一二《『三》』", 3, "一二|《『三》』"},
        {"一（（二", 2, "一|（（二"},
        // a unit wider than the line stands alone rather than breaking a rule
        {"「一」", 2, "「一」"},
        {"一，", 1, "一，"},
        {"", 5, ""},
    };
    for (auto& c : cases) {
        auto lines = BreakLines(c.text, c.width, Chars);
        EXPECT_EQ(Join(lines), c.lines) << c.text << " at " << c.width;
    }
}

TEST(LineBreaking, NoLineStartsWithACloserOrEndsWithAnOpenerAtAnyWidth) {
    const std::string text = "游戏会保存你的进度（关卡、宝石和皮肤），存在本机上。想重新开始？删除「进度」文件即可：简单！";
    const std::vector<std::string> closers = {"，", "。", "、", "；", "：", "？", "！", "）", "」", "』"};
    const std::vector<std::string> openers = {"（", "「", "『"};
    auto startsWith = [](const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; };
    auto endsWith = [](const std::string& s, const std::string& p) {
        return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
    };
    for (int width = 3; width <= 20; ++width) {
        auto lines = BreakLines(text, width, Chars);
        std::string joined;
        for (auto& l : lines) {
            joined += l;
            EXPECT_LE(Chars(l), width) << "line '" << l << "' at " << width;
            for (auto& c : closers) EXPECT_FALSE(startsWith(l, c)) << "line '" << l << "' at " << width;
            for (auto& o : openers) EXPECT_FALSE(endsWith(l, o)) << "line '" << l << "' at " << width;
        }
        EXPECT_EQ(joined, text) << "nothing lost at " << width;
    }
}
