// How many threads may decode the pages of one file at once.
#pragma once

namespace quillon::cli {

// `cores` (at least 1), unless QUILLON_PAGE_WORKERS holds a number from 1
// to 256: that many then, whatever the cores, so that a run can be timed
// or checked decoding its pages one by one ("1") against in parallel.
unsigned PageWorkers(unsigned cores);

}  // namespace quillon::cli
