// SPDX-License-Identifier: GPL-3.0-or-later
// Launch to idle of real editor programs under Xvfb, the way a user meets an open from the
// command line: the time until the program's first top-level window is mapped, the time until
// the program has gone quiet (its CPU time stops growing), the CPU time it took to get there (all
// its threads; steadier than the times on a busy machine) and its peak resident memory (VmHWM).
//
//   bench_launch [--runs N] [--kavrel PATH] [--baseline PATH] [--no-bare] [--bare-anywhere]
//                [--give-up SECONDS] [--size WxH] FILE...
//
// Every FILE is opened by every editor found: Kavrel (the built program), an earlier build of
// it given as --baseline (measured in the same run, for a before/after table), the bare
// QPlainTextEdit of bare_editor.cpp (the toolkit's own cost; unless --no-bare; with
// --bare-anywhere a second row lays it out with WrapAnywhere) and, when installed, Kate and
// FeatherPad; an empty FILE argument ("") means a new empty file. Each run gets a
// fresh home folder, so no settings or last session carry over; the table gives the median of
// the runs. A program that never goes quiet within the give-up time (60 s unless told) shows "-".
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// How long the CPU time must stand still (at most one clock tick of growth) to count as idle.
constexpr auto QUIET = std::chrono::milliseconds(600);
constexpr auto SAMPLE = std::chrono::milliseconds(5);
std::chrono::seconds give_up{60};

struct Editor {
    std::string name;
    std::vector<std::string> argv; // the file is appended
};

struct Run {
    double mapped_s = -1; // first top-level window mapped
    double idle_s = -1;   // last CPU activity before the quiet period
    double peak_mib = -1;
    double cpu_s = -1;    // CPU time (user + system, all threads) spent until idle
};

double seconds_since(Clock::time_point start, Clock::time_point t)
{
    return std::chrono::duration<double>(t - start).count();
}

// utime + stime of a process in clock ticks; -1 once it is gone.
long cpu_ticks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return -1;
    // Fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

double peak_memory_mib(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0; // kB
    }
    return -1;
}

std::optional<std::string> find_program(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path candidate = fs::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return std::nullopt;
}

pid_t start_xvfb(const std::string& display, const std::string& size)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const std::string screen = size + "x24";
        ::execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

Run measure(xcb_connection_t* x, const Editor& editor, const std::string& file, const std::string& display)
{
    const fs::path home = fs::temp_directory_path() / ("kavrel-launch-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home / ".config");

    // Events already queued belong to earlier runs.
    while (xcb_generic_event_t* stale = xcb_poll_for_event(x))
        std::free(stale);

    Run run;
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
        ::unsetenv("QT_QPA_PLATFORM");
        std::vector<std::string> args = editor.argv;
        args.push_back(file);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

    long last_ticks = 0;
    Clock::time_point last_growth = start;
    const int fd = xcb_get_file_descriptor(x);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, int(SAMPLE.count()));
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY && run.mapped_s < 0) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (!map->override_redirect)
                    run.mapped_s = seconds_since(start, Clock::now());
            }
            std::free(event);
        }
        const Clock::time_point now = Clock::now();
        const long ticks = cpu_ticks(pid);
        if (ticks < 0)
            break; // gone
        if (ticks > last_ticks + 1) {
            last_ticks = ticks;
            last_growth = now;
        }
        if (run.mapped_s >= 0 && now - last_growth >= QUIET) {
            run.idle_s = seconds_since(start, last_growth);
            run.cpu_s = double(last_ticks) / double(::sysconf(_SC_CLK_TCK));
            break;
        }
        if (now - start > give_up)
            break;
    }
    run.peak_mib = peak_memory_mib(pid);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    fs::remove_all(home);
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

std::string cell(double seconds)
{
    char text[32];
    if (seconds < 0)
        return "-";
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    std::string size = "1280x900";
    std::string kavrel = KAVREL_PROGRAM;
    std::string baseline;
    bool bare = true;
    bool bare_anywhere = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--kavrel" && i + 1 < argc)
            kavrel = argv[++i];
        else if (arg == "--baseline" && i + 1 < argc)
            baseline = argv[++i];
        else if (arg == "--no-bare")
            bare = false;
        else if (arg == "--bare-anywhere")
            bare_anywhere = true;
        else if (arg == "--give-up" && i + 1 < argc)
            give_up = std::chrono::seconds(std::max(1, std::atoi(argv[++i])));
        else if (arg == "--size" && i + 1 < argc)
            size = argv[++i];
        else
            files.push_back(arg);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: %s [--runs N] [--kavrel PATH] [--baseline PATH] [--no-bare] [--bare-anywhere] "
                     "[--give-up SECONDS] [--size WxH] FILE... (\"\" for an empty file)\n",
                     argv[0]);
        return 2;
    }
    const fs::path scratch = fs::temp_directory_path() / ("kavrel-launch-files-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    for (std::string& file : files) {
        if (file.empty()) {
            file = (scratch / "empty.txt").string();
            std::ofstream{file};
        }
        file = fs::absolute(file).string();
    }

    std::vector<Editor> editors{{"Kavrel", {kavrel}}};
    if (!baseline.empty())
        editors.push_back({"(baseline)", {baseline}});
    if (bare)
        editors.push_back({"Bare Qt", {BARE_EDITOR_PROGRAM}});
    if (bare_anywhere)
        editors.push_back({"Bare anyw.", {BARE_EDITOR_PROGRAM, "--wrap-anywhere"}});
    if (auto kate = find_program("kate"))
        editors.push_back({"Kate", {*kate, "--new"}});
    if (auto featherpad = find_program("featherpad"))
        editors.push_back({"FeatherPad", {*featherpad, "--standalone"}});

    // A display of our own, so nothing else on screen or in the queue of events interferes.
    const std::string display = ":" + std::to_string(90 + ::getpid() % 100);
    const pid_t xvfb = start_xvfb(display, size);
    xcb_connection_t* x = nullptr;
    for (int attempt = 0; attempt < 100; ++attempt) {
        x = xcb_connect(display.c_str(), nullptr);
        if (!xcb_connection_has_error(x))
            break;
        xcb_disconnect(x);
        x = nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!x) {
        std::fprintf(stderr, "could not start Xvfb on %s\n", display.c_str());
        ::kill(xvfb, SIGTERM);
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    std::printf("%-11s %-34s %10s %10s %10s %10s   (median of %d)\n", "editor", "file", "mapped", "idle", "cpu",
                "peak", runs);
    for (const Editor& editor : editors) {
        for (const std::string& file : files) {
            std::vector<double> mapped, idle, cpu, peak;
            for (int r = 0; r < runs; ++r) {
                const Run run = measure(x, editor, file, display);
                mapped.push_back(run.mapped_s);
                idle.push_back(run.idle_s);
                cpu.push_back(run.cpu_s);
                peak.push_back(run.peak_mib);
            }
            char peak_text[32];
            std::snprintf(peak_text, sizeof peak_text, "%.0f MiB", median(peak));
            std::printf("%-11s %-34s %10s %10s %10s %10s\n", editor.name.c_str(), fs::path(file).filename().c_str(),
                        cell(median(mapped)).c_str(), cell(median(idle)).c_str(), cell(median(cpu)).c_str(),
                        peak_text);
            std::fflush(stdout);
        }
    }

    xcb_disconnect(x);
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
    fs::remove_all(scratch);
    return 0;
}
