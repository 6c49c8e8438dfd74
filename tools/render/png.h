// Writes 8-bit RGB pictures as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render {

// `rgb` holds width x height pixels, 3 bytes each, row by row from the top.
// Returns "" once the file is written; otherwise removes what was written (a
// picture cut short must not pass for a whole one) and returns one line:
// "cannot write PATH", with the system's reason when it gave one.
std::string WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace render
