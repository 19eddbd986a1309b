#pragma once

namespace ky {

// The windows' sizes are kept in twips, 15 to a pixel at the desktop's standard
// resolution; Qt scales pixels for other resolutions itself.
constexpr int twips(int value) { return (value + 7) / 15; }

}  // namespace ky
