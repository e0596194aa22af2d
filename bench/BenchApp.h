// The application object of vx-bench and what lives beside it. Benchmarks that keep objects
// between runs (a window, a database) hand their release here: main calls every release after
// the last benchmark, while the application object still exists, so that nothing of Qt outlives
// it.
#pragma once

#include <functional>

namespace vxbench {

// Registers a release to run before the application object goes (latest registered first).
void AtAppExit(std::function<void()> release);

} // namespace vxbench
