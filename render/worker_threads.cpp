/*
 * Starts threads one by one and stops at the first refusal, keeping those already running, which
 * the caller must join before the returned list is destroyed.
 */
#include "render/worker_threads.h"

#include <new>
#include <system_error>

namespace render {

std::vector<std::thread> start_threads(int wanted, const std::function<void()>& work, std::string& reason) {
  std::vector<std::thread> pool;
  try {
    pool.reserve(static_cast<std::size_t>(wanted > 0 ? wanted : 0));
    for (int i = 0; i < wanted; ++i) pool.emplace_back(work);
  } catch (const std::system_error& failure) {
    reason = failure.code().message();
  } catch (const std::bad_alloc&) {
    reason = "not enough memory";
  }
  return pool;
}

}  // namespace render
