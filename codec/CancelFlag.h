// A flag another thread raises to ask a long decoding to give up: the
// thumbnail worker's stop request, when the user has moved on while a
// huge page is half decoded. Decoders look at it once per row, readers
// once per strip or page; a null flag is never raised.
//
// A decoding that gives up leaves what it had: the rows done so far, the
// rest of the raster cleared. The caller that raised the flag throws
// that page away.
#pragma once

#include <atomic>

namespace quillon {

// A class of its own, not an alias, so that the decoder's header can name
// it without <atomic>.
struct CancelFlag : std::atomic<bool> {
    using std::atomic<bool>::atomic;
    using std::atomic<bool>::operator=;
};

inline bool IsCancelled(const CancelFlag* flag) { return flag != nullptr && flag->load(std::memory_order_relaxed); }

}  // namespace quillon
