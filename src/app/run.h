#pragma once
#include "app/options.h"

namespace sk::app {
// Runs the program with parsed options; returns the exit status.
[[nodiscard]] int Run(const Options& opts);
}  // namespace sk::app
