// Log clipping for host-supplied text.
#include "game/host/host_text.h"

namespace host_text {

std::string Clip(std::string_view text, size_t max) {
    if (text.size() <= max) return std::string(text);
    // Cut on a UTF-8 boundary so the log line stays valid text.
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...(" + std::to_string(text.size()) + " bytes)";
}

} // namespace host_text
