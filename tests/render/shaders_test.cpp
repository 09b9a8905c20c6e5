// The GLSL dialect is named in one place: a GLSL ES build swaps shaders::Dialect() and nothing
// else, so no program may carry a version or precision line of its own.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/shaders.h"

using namespace engine;

namespace {

int Count(const std::string& s, const std::string& what) {
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

} // namespace

TEST(Shaders, EveryProgramIsBuiltFromThePreludesAndNamesTheDialectOnce) {
    const std::string dialect = shaders::Dialect();
    ASSERT_EQ(dialect.rfind("#version", 0), 0u);
    const struct {
        const char* name;
        const shaders::ProgramSource& src;
    } programs[] = {{"mesh", shaders::Mesh()}, {"sprite", shaders::Sprite()}, {"ball", shaders::Ball()},
                    {"sky", shaders::Sky()}};
    for (const auto& p : programs) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.src.vertex.rfind(shaders::VertexPrelude(), 0), 0u);
        EXPECT_EQ(p.src.fragment.rfind(shaders::FragmentPrelude(), 0), 0u);
        for (const std::string* s : {&p.src.vertex, &p.src.fragment}) {
            EXPECT_EQ(s->rfind(dialect, 0), 0u);
            EXPECT_EQ(Count(*s, "#version"), 1);
            EXPECT_EQ(Count(*s, "precision "), Count(dialect, "precision "));
        }
    }
}
