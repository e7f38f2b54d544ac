// The letter case the edits and lists apply to typed letters.
#pragma once

namespace caldrin::controls {

/// Letter case applied to typed letters.
enum class CharCase { Normal, Upper, Lower };

} // namespace caldrin::controls
