#pragma once
// Independent pieces of work run at once on a few threads of their own.
#include <exception>
#include <functional>
#include <vector>

namespace tw::engine {

/// Runs every task, several at a time and in the order given as threads come free, and returns
/// once all have ended: what each task threw, or nothing for one that finished.
std::vector<std::exception_ptr> runTogether(const std::vector<std::function<void()>>& tasks);

} // namespace tw::engine
