// How many threads a render runs: the processors this process may run on
// (sched_getaffinity, which taskset and cpusets narrow), fewer when its control
// group's CPU quota (a container's --cpus, systemd's CPUQuota) allows less.
#pragma once

#include <optional>
#include <string>

namespace render {

// At least 1.
int usable_cores();

// The processors a quota allows, rounded up: from cgroup v2's cpu.max ("max 100000" or
// "150000 100000"), or from cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us (as
// "quota period"; -1 is no quota). Nothing when there is no quota or it cannot be read.
std::optional<int> cores_of_quota(const std::string& quota_and_period);

}  // namespace render
