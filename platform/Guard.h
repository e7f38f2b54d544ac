// The screens' edge for exceptions. A handler connected to a signal runs inside Qt's signal
// machinery, which no exception may cross (Qt leaves that undefined): guarded() wraps the
// handler so that whatever it throws is caught right there, logged with its technical text and
// shown in the default error box, and the signal returns normally.
#pragma once

#include <exception>
#include <functional>
#include <utility>

namespace caldrin::platform {

/// Logs the failure (an exception's technical text included) and shows its message in the
/// default error box (a full stop added when it has none). Never throws.
void reportFailure(std::exception_ptr failure) noexcept;

/// `handler` wrapped for a signal: called with the signal's arguments (as many as it takes),
/// and any exception it throws reported by reportFailure instead of leaving the slot.
template <class Handler> auto guarded(Handler handler)
{
    return [handler = std::move(handler)](auto &&...args)
               -> decltype(void(std::invoke(handler, std::forward<decltype(args)>(args)...))) {
        try {
            std::invoke(handler, std::forward<decltype(args)>(args)...);
        } catch (...) {
            reportFailure(std::current_exception());
        }
    };
}

} // namespace caldrin::platform
