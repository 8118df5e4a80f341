/*
 * Starts from the processors in the affinity mask and lowers their number to the tightest CPU
 * quota on the process's control groups. The groups are read from /proc, each is followed up to
 * its root, and every quota found is turned into whole processors. A file that cannot be read
 * counts as no quota.
 */
#include "render/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

namespace render {
namespace {

std::string first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::optional<int> smaller(std::optional<int> a, std::optional<int> b) {
  // An empty value means no limit, so the other one decides.
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// The tightest quota of the group at `path` under `root` and of the groups above it
// (each limits all below it). `read` gives a group's "quota period".
template <class Read>
std::optional<int> quota_along(const std::string& root, std::string path, Read read) {
  std::optional<int> cores;
  for (;;) {
    // For "/a/b" this reads the groups "/a/b", "/a" and then the root itself, where the path is
    // empty.
    cores = smaller(cores, cores_of_quota(read(root + path)));
    if (path.empty() || path == "/") return cores;
    path.erase(path.find_last_of('/'));
  }
}

// The quota of this process's control group, cgroup v2 or v1.
std::optional<int> cgroup_quota() {
  std::ifstream groups("/proc/self/cgroup");
  std::optional<int> cores;
  for (std::string line; std::getline(groups, line);) {
    // hierarchy-ID:controllers:path
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    // Only the first two colons divide the line; the path may hold more.
    const std::string path = line.substr(second + 1);
    // An empty controller list marks the v2 hierarchy, as in "0::/path".
    if (controllers.empty()) {
      cores = smaller(cores, quota_along("/sys/fs/cgroup", path, [](const std::string& group) {
                        return first_line(group + "/cpu.max");
                      }));
      continue;
    }
    std::stringstream names(controllers);
    for (std::string name; std::getline(names, name, ',');) {
      // Whole names are compared, so "cpuset" and "cpuacct" do not match.
      if (name != "cpu") continue;
      // The v1 directory is named after the whole list, such as "cpu,cpuacct".
      cores = smaller(cores, quota_along("/sys/fs/cgroup/" + controllers, path, [](const std::string& group) {
                        return first_line(group + "/cpu.cfs_quota_us") + " " + first_line(group + "/cpu.cfs_period_us");
                      }));
    }
  }
  return cores;
}

}  // namespace

std::optional<int> cores_of_quota(const std::string& quota_and_period) {
  std::istringstream in(quota_and_period);
  std::string quota_text;
  long long period = 0;
  if (!(in >> quota_text >> period) || period <= 0 || quota_text == "max") return std::nullopt;
  long long quota = 0;
  try {
    std::size_t used = 0;
    quota = std::stoll(quota_text, &used);
    // Text with anything after the number is refused rather than read in part.
    if (used != quota_text.size()) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (quota <= 0) return std::nullopt;
  // Rounds up: 150000 of 100000 gives 249999 / 100000 = 2, and half a processor gives 1.
  return static_cast<int>(std::max(1LL, (quota + period - 1) / period));
}

int usable_cores() {
  int cores = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
  // Used when the affinity call fails; this too may give 0 when the number is unknown, hence the
  // final minimum of 1.
  if (cores <= 0) cores = static_cast<int>(std::thread::hardware_concurrency());
  if (const std::optional<int> quota = cgroup_quota()) cores = std::min(cores, *quota);
  return std::max(cores, 1);
}

}  // namespace render
