// Builds GL shader programs for the renderers; needs a current GL 3.3 context.
#pragma once
#include <string>

namespace engine {

// Compiles and links a vertex and a fragment shader. Returns the program name, or 0 after logging
// the compiler's or linker's message with `who` in front.
unsigned int BuildGlProgram(const std::string& vertexSource, const std::string& fragmentSource, const char* who);

} // namespace engine
