#include "common/process_limits.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <vector>

namespace rawvane {

namespace {

constexpr std::int64_t unlimited = std::numeric_limits<std::int64_t>::max();
// Room under a limit that other processes may take while the pool starts.
constexpr std::int64_t spare_tasks = 64;

// The whole number the file at `path` starts with; `otherwise` where it cannot
// be read or starts with none (a control group's "max").
std::int64_t number_in_file(const std::string& path, std::int64_t otherwise) {
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (!file) return otherwise;
    long long value = 0;
    const bool read = std::fscanf(file, "%lld", &value) == 1;
    std::fclose(file);
    return read ? value : otherwise;
}

// Every thread of the system, of all users: the total in /proc/loadavg.
std::int64_t tasks_of_the_system() {
    std::FILE* file = std::fopen("/proc/loadavg", "re");
    if (!file) return unlimited;
    double averages[3] = {};
    long long running = 0;
    long long total = 0;
    const bool read =
        std::fscanf(file, "%lf %lf %lf %lld/%lld", &averages[0], &averages[1], &averages[2], &running, &total) == 5;
    std::fclose(file);
    return read ? total : unlimited;
}

// The least room left under the user's limit (RLIMIT_NPROC), which counts all
// the user's threads: the limit less all the system's threads at most.
std::int64_t least_room_for_the_user() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return unlimited;
    const std::int64_t tasks = tasks_of_the_system();
    if (tasks == unlimited) return 0;
    return static_cast<std::int64_t>(std::min<rlim_t>(limit.rlim_cur, unlimited)) - tasks;
}

// The least room under the task limits (pids.max) of control group `path`
// and the groups above it, each of which holds for those below it.
std::int64_t room_up_the_groups(const std::string& mount, std::string path) {
    std::int64_t room = unlimited;
    for (;;) {
        const std::string group = mount + (path == "/" ? "" : path);
        const std::int64_t most = number_in_file(group + "/pids.max", unlimited);
        if (most != unlimited) room = std::min(room, most - number_in_file(group + "/pids.current", most));
        const std::size_t parent = path.rfind('/');
        if (parent == std::string::npos || path == "/") return room;
        path.erase(std::max<std::size_t>(parent, 1));
    }
}

// Whether a comma-separated list of controllers names the one that counts tasks.
bool names_task_controller(std::string_view controllers) {
    for (std::size_t start = 0; start <= controllers.size();) {
        const std::size_t end = std::min(controllers.find(',', start), controllers.size());
        if (controllers.substr(start, end - start) == "pids") return true;
        start = end + 1;
    }
    return false;
}

// The least room under the task limits of the process's control groups, on
// the unified hierarchy ("0::/path") and on the task controller's own ("N:pids:/path").
std::int64_t least_room_for_the_groups() {
    std::FILE* file = std::fopen("/proc/self/cgroup", "re");
    if (!file) return unlimited;
    std::int64_t room = unlimited;
    char line[4096];
    while (std::fgets(line, sizeof line, file)) {
        const std::string_view entry(line);
        const std::size_t first = entry.find(':');
        const std::size_t second = first == std::string_view::npos ? first : entry.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view controllers = entry.substr(first + 1, second - first - 1);
        std::string path(entry.substr(second + 1));
        if (!path.empty() && path.back() == '\n') path.pop_back();
        if (path.empty() || path.front() != '/') continue;
        if (controllers.empty()) room = std::min(room, room_up_the_groups("/sys/fs/cgroup", path));
        else if (names_task_controller(controllers))
            room = std::min(room, room_up_the_groups("/sys/fs/cgroup/pids", path));
    }
    std::fclose(file);
    return room;
}

// Starts up to `wanted` threads, each of which waits until every one has been
// tried, and returns how many the system let start.
int threads_started_at_once(int wanted) {
    std::mutex lock;
    std::condition_variable tried;
    bool all_tried = false;
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(wanted));
    for (int thread = 0; thread < wanted; ++thread) {
        try {
            threads.emplace_back([&] {
                std::unique_lock hold(lock);
                tried.wait(hold, [&] { return all_tried; });
            });
        } catch (const std::system_error&) {
            break;
        }
    }
    {
        const std::scoped_lock hold(lock);
        all_tried = true;
    }
    tried.notify_all();
    for (std::thread& thread : threads) thread.join();
    return static_cast<int>(threads.size());
}

}  // namespace

int threads_the_process_limits_allow(int wanted) {
    if (wanted <= 0) return 0;
    const std::int64_t needed = wanted + spare_tasks;
    if (least_room_for_the_user() >= needed && least_room_for_the_groups() >= needed) return wanted;
    return threads_started_at_once(wanted);
}

}  // namespace rawvane
