#pragma once

namespace brintle {

// Call before building a whole catalog. Such a build makes hundreds of megabytes of small
// allocations from several threads at once; growing the heap a little at a time costs a
// system call and a round of page faults per step, which on virtual machines takes most of
// the time. The heap is then grown in large steps for the rest of the process.
void growHeapInLargeSteps();

} // namespace brintle
