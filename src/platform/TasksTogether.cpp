/*
 * Shares a list of tasks among a few threads through one atomic counter, the calling thread
 * included, and collects what each task threw at that task's own index.
 */
#include "platform/TasksTogether.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace tw::engine {

std::vector<std::exception_ptr> runTogether(const std::vector<std::function<void()>>& tasks) {
    std::vector<std::exception_ptr> failures(tasks.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // Each index goes to one thread only, so the slots of failures need no lock.
        for (std::size_t i = next++; i < tasks.size(); i = next++) {
            try {
                tasks[i]();
            } catch (...) {
                // An exception leaving a thread's function would end the program.
                failures[i] = std::current_exception();
            }
        }
    };
    {
        // hardware_concurrency() may report 0, hence at least 2. Three tasks on eight cores make
        // three workers, two of them new threads.
        const std::size_t workers =
            std::min<std::size_t>(tasks.size(), std::max(2U, std::thread::hardware_concurrency()));
        std::vector<std::jthread> threads;
        threads.reserve(workers);
        for (std::size_t w = 1; w < workers; ++w) {
            threads.emplace_back(work);
        }
        work(); // this thread takes its share too; the others are joined as they go
    }
    return failures;
}

} // namespace tw::engine
