// Starting a pool of threads where the system may refuse some (a process or memory
// limit): as many as can start are started, and the work is shared among those.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace render {

// Starts up to `wanted` threads, each running `work`. Returns the threads that started;
// when none could, the list is empty and `reason` says why.
std::vector<std::thread> start_threads(int wanted, const std::function<void()>& work, std::string& reason);

}  // namespace render
