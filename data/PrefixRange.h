// The upper end of the range of texts that begin with a prefix, for engines that answer a
// prefix as a range of an index ordered by bytes.
#pragma once

#include <string>

namespace caldrin {

/// The smallest text greater than every text that begins with `prefix` in byte order; empty when
/// there is none. For UTF-8 text the end is UTF-8 too (its last character is the next code
/// point), so a server that checks the encoding of its parameters accepts it; UTF-8 order and
/// code point order agree, so the range is the same as a byte increment's.
std::string prefixRangeEnd(std::string prefix);

} // namespace caldrin
