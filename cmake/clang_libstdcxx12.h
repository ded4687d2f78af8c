// Included first in every C++ file when building with clang against Debian 12's libstdc++:
// std::stable_sort there calls std::get_temporary_buffer, which the same library marks deprecated,
// and clang reports that inside every caller. Marking the header's own lines quiet keeps the
// warning for any use of ours.
#pragma once
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <bits/stl_tempbuf.h>
#pragma GCC diagnostic pop
