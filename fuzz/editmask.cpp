// The edit-mask engine: any mask, any stored text and any typed characters.
#include "Input.h"

#include "data/EditMask.h"

#include <cstdlib>

using namespace caldrin;

// Reads a mask, a stored text and then one typed character per byte, and calls abort() when a
// promise is broken: one position per mask place, and a saved text that reads back steadily.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input in(data, size);
    const EditMask mask(in.text());
    const std::string stored = in.text();
    std::u32string positions = mask.fromStored(stored);
    if (positions.size() != static_cast<std::size_t>(mask.length()))
        std::abort();
    for (int pos = 0; !in.empty() && mask.length() > 0;) {
        const char32_t ch = in.byte();
        // The modulo wraps typing back to the start. A result at or past the length falls back to
        // previousInput from the end, and a negative pos places nothing.
        pos = mask.nextInput(pos % mask.length());
        if (pos >= mask.length())
            pos = mask.previousInput(mask.length());
        if (pos >= 0 && mask.accepts(pos, ch))
            positions[static_cast<std::size_t>(pos)] = ch;
        pos = pos < 0 ? 0 : pos + 1;
    }
    const std::string shown = mask.displayText(positions);
    const std::string kept = mask.storedText(positions);
    (void)mask.complete(positions);
    // What was stored reads back into the same positions.
    if (mask.saveLiterals() && mask.fromStored(kept) != mask.fromStored(mask.storedText(
                                                             mask.fromStored(kept))))
        std::abort();
    (void)shown;
    (void)mask.emptyText();
    return 0;
}
