// nucleus-find --batch on several threads.  The lines are 2000 points of a
// 100 x 100 grid over [-1.2, 0.2] x [0, 0.6] (every fifth point), shallow
// locations as a user maps a region: about three in four inside the set,
// the rest escaping, a few near the boundary with orbits a thousand times
// as long as the others.  Each iteration runs the batch on N threads and
// then on one, the baseline, the same lines in the same binary;
// `speed_up` is the one thread's time over the N threads', `us_per_line`
// the N threads' time per line.  The two runs must write the same bytes.
// The grid's time is bound by its slowest lines; `batch_p304/jobs` runs 240
// lines of one start point, the period-304 one, work of one size a line,
// which shows what the threads give when no line holds the others back.
#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "find_batch.h"

namespace {

// The lines of a batch, one a line.
struct batch_text {
    std::string text;
    std::size_t lines = 0;
};

batch_text grid_lines()
{
    batch_text batch;
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j) {
            if ((i * 100 + j) % 5 != 0) continue;
            char text[64];
            std::snprintf(text, sizeof text, "%.6f %.6f\n", -1.2 + 1.4 * (i + 0.5) / 100, 0.6 * (j + 0.5) / 100);
            batch.text += text;
            ++batch.lines;
        }
    return batch;
}

batch_text p304_lines()
{
    batch_text batch;
    for (; batch.lines < 240; ++batch.lines) batch.text += "-0.31858988 0.62252567\n";
    return batch;
}

// The batch read as the program reads it, from a file (one in memory).
class batch_file {
public:
    explicit batch_file(const std::string& text) : fd_(::memfd_create("batch", MFD_CLOEXEC))
    {
        if (fd_ >= 0 && ::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~batch_file()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    std::string run_on(int jobs) const
    {
        ::lseek(fd_, 0, SEEK_SET);
        batch_settings settings;
        settings.jobs = jobs;
        std::string out;
        run_batch(
            fd_, 1, settings, [&](const std::string& s) { out += s; }, [](const std::string&) {}, {});
        return out;
    }

private:
    int fd_;
};

void batch(benchmark::State& state, batch_text (*make_lines)())
{
    const int jobs = static_cast<int>(state.range(0));
    const batch_text lines = make_lines();
    const batch_file file(lines.text);
    if (!file.ok()) {
        state.SkipWithError("no file in memory for the batch");
        return;
    }
    const auto run_on = [&](const batch_text&, int n) { return file.run_on(n); };
    if (run_on(lines, jobs) != run_on(lines, 1)) {
        state.SkipWithError("the batch writes other bytes on other numbers of threads");
        return;
    }
    const turn_times t = time_in_turns(
        state, [&] { return run_on(lines, jobs).size(); }, [&] { return run_on(lines, 1).size(); });
    state.counters["lines"] = static_cast<double>(lines.lines);
    state.counters["us_per_line"] = t.edition / static_cast<double>(lines.lines) * 1e6;
    state.counters["speed_up"] = t.baseline / t.edition;
}

const bool registered = [] {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    for (auto [name, make] : {std::pair{"batch_grid/jobs", grid_lines}, std::pair{"batch_p304/jobs", p304_lines}}) {
        auto* b = benchmark::RegisterBenchmark(name, batch, make)->Unit(benchmark::kMillisecond)->UseManualTime();
        for (int jobs : {2, 4, 8})
            if (jobs < cores) b->Arg(jobs);
        b->Arg(cores > 1 ? cores : 2);
    }
    return true;
}();

}  // namespace
