// nucleus-find: the components of the Mandelbrot set on the way to a start
// point, found without being told the period; a table or JSON lines, and
// optionally an SVG picture of the orbit.
#include <fcntl.h>
#include <mpfr.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "exit_status.h"
#include "file_output.h"
#include "find_options.h"
#include "find_output.h"
#include "find_plot.h"
#include "find_batch.h"
#include "find_misiurewicz.h"
#include "find_progress.h"
#include "find_run.h"
#include "find_view.h"
#include "fp_traps.h"
#include "ld_edition.h"
#include "mp_edition.h"
#include "output_guard.h"
#include "search.h"

namespace {

// The signal that asked the run to stop (SIGINT, SIGTERM), or 0.  The
// search stops at the next step, and the run ends with what it found.  An
// atomic rather than a volatile sig_atomic_t: other threads (the batch's
// workers, the view's) read it while the handler writes it, and a
// lock-free atomic may be written in a handler.
std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_stop_signal(int signal_number) { stop_signal = signal_number; }

void catch_stop_signals()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_stop_signal;
    // A second signal ends the program at once, as it would without us.
    // A write that the signal interrupts goes on (an EINTR is no write
    // error); the batch's wait for input is a poll, which ends all the same.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Collects the orbit for the picture, drives the progress line, and stops
// the search when a stop signal came.
class find_listener : public search_listener {
public:
    // `what`, when given, goes before the progress text ("nucleus-find: WHAT step ...").
    find_listener(orbit_trace* trace, progress_line* progress, std::string what = "")
        : trace_(trace), progress_(progress), what_(std::move(what))
    {
    }
    bool wants_orbit() const override { return trace_ != nullptr; }
    void orbit_point(std::int32_t k, long double norm_z) override
    {
        if (stop_signal != 0) throw search_interrupted{};
        trace_->add(k, norm_z);
    }
    void progress(const search_progress& state) override
    {
        if (stop_signal != 0) throw search_interrupted{};
        if (!progress_) return;
        if (what_.empty()) {
            progress_->update(state);
            return;
        }
        progress_->update([&] {
            const std::string text = progress_text(state);
            const std::string head = std::string(program_name()) + ": ";
            return text.rfind(head, 0) == 0 ? head + what_ + text.substr(head.size()) : text;
        });
    }

private:
    orbit_trace* trace_;
    progress_line* progress_;
    std::string what_;
};

// What a run at a location needs of the command line, for a single run and
// for each line of a batch alike.
find_settings settings_of(const find_command& command)
{
    find_settings settings;
    settings.ld = command.ld;
    settings.max_period = command.max_period;
    settings.max_period_given = command.max_period_given;
    settings.max_candidates = command.max_candidates;
    settings.forced_bits = command.precision_bits;
    settings.radius_word = command.radius_word;
    settings.max_discs = command.max_discs;
    return settings;
}

int fail_io(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", program_name(), message.c_str());
    return exit_usage_or_io;
}

void write_out(const std::string& text)
{
    // The cause of a failed write is in errno now; the flush after it would
    // find only the stream's error flag.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) fail_write(errno != 0 ? errno : EIO);
    flush_output();
}

// Draws the view of a run after its output: after a search that a signal
// stopped it is drawn all the same, of what was found, and a further signal
// stops the drawing; a stopped drawing leaves any old picture as it was.
// The run's status when the drawing ended it, else -1.
int draw_view(whole_file& view, const std::string& path, const find_report& report, find_view_settings& drawing,
              const find_view_frame& frame, progress_line* progress, bool stopped)
{
    if (stopped) {
        stop_signal = 0;
        catch_stop_signals();
    }
    drawing.stop = [] { return stop_signal != 0; };
    if (progress) {
        progress->restart();
        drawing.progress = [progress](int done, int rows) {
            progress->update([&] {
                return "nucleus-find: drawing the view, row " + std::to_string(done) + " of " + std::to_string(rows);
            });
        };
    }
    std::string error;
    try {
        error = write_find_view(view, path, report, drawing, frame);
    } catch (const view_stopped&) {
        if (progress) progress->erase();
        return finish_output(128 + static_cast<int>(stop_signal));
    }
    if (progress) progress->erase();
    if (!error.empty()) return finish_output(fail_io(error));
    return -1;
}

// c as the plot's heading writes it: "RE + IMi" or "RE - IMi".
std::string c_text(const std::string& re, const std::string& im)
{
    return re + (im[0] == '-' ? " - " + im.substr(1) : " + " + im) + "i";
}

// With --json each row is written, and flushed, as soon as it is confirmed,
// so that a long run that is stopped keeps what it found; without, nothing.
template <class Row, class Text>
std::function<void(const Row&)> json_stream(bool json, progress_line* progress, Text text_of)
{
    if (!json) return {};
    return [progress, text_of](const Row& row) {
        if (progress) progress->erase();
        write_out(text_of({row}));
    };
}

// What a run writes beside its rows: the pictures' files, the orbit the
// plot needs and the progress line.  The files are made before the work, so
// that a place that cannot be written ends the run before it (file_output.h).
struct run_outputs {
    std::unique_ptr<whole_file> plot;
    std::unique_ptr<orbit_trace> trace;
    std::unique_ptr<whole_file> view;
    std::unique_ptr<progress_line> progress;
};

// Empty, or the message of a picture's file that cannot be made.
std::string open_outputs(const find_command& command, run_outputs& out)
{
    if (!command.plot_path.empty()) {
        out.plot = std::make_unique<whole_file>();
        if (std::string error = out.plot->open(command.plot_path); !error.empty()) return error;
        out.trace = std::make_unique<orbit_trace>();
    }
    if (!command.view_path.empty()) {
        out.view = std::make_unique<whole_file>();
        if (std::string error = out.view->open(command.view_path); !error.empty()) return error;
    }
    if (::isatty(STDERR_FILENO)) out.progress = std::make_unique<progress_line>(STDERR_FILENO);
    return {};
}

// -m, --preperiod: the Misiurewicz points near c, as the components' run
// writes its rows and end.
int run_misiurewicz_command(const find_command& command)
{
    run_outputs outputs;
    if (const std::string error = open_outputs(command, outputs); !error.empty()) return fail_io(error);
    std::unique_ptr<whole_file>& plot = outputs.plot;
    std::unique_ptr<orbit_trace>& trace = outputs.trace;
    std::unique_ptr<whole_file>& view = outputs.view;
    std::unique_ptr<progress_line>& progress = outputs.progress;
    // Stops at a signal, shows the Misiurewicz run's own progress line and
    // collects the orbit for the picture.
    struct misiurewicz_listener : search_listener {
        progress_line* line = nullptr;
        orbit_trace* trace = nullptr;
        bool wants_orbit() const override { return trace != nullptr; }
        void orbit_point(std::int32_t k, long double norm_z) override { trace->add(k, norm_z); }
        void progress(const search_progress& state) override
        {
            if (stop_signal != 0) throw search_interrupted{};
            if (line) line->update([&state] { return misiurewicz_progress_text(state); });
        }
    } listener;
    listener.line = progress.get();
    listener.trace = trace.get();
    find_location where;
    where.real_word = command.real_word;
    where.imag_word = command.imag_word;
    misiurewicz_settings settings;
    settings.preperiod = command.preperiod;
    settings.period = command.period;
    // The walk's pairs grow as its square: a shorter walk unless asked.
    settings.max_steps = command.max_period == default_max_period ? default_misiurewicz_walk : command.max_period;
    settings.max_candidates = command.max_candidates;
    settings.forced_bits = command.precision_bits;
    const auto stream = json_stream<misiurewicz_row>(command.json, progress.get(), misiurewicz_json_text);
    const misiurewicz_report report = run_misiurewicz(where, settings, &listener, stream);
    if (progress) progress->erase();
    if (plot) {
        plot_input picture;
        picture.title = c_text(report.c_re, report.c_im);
        picture.orbit = trace.get();
        for (const auto& row : report.rows)
            picture.misiurewicz.push_back({std::stoi(row.preperiod), std::stoi(row.period)});
        picture.escape_step = report.escape_step;
        const std::string error = plot->commit(svg_text(picture));
        if (!error.empty()) return fail_io(error);
    }
    // The view, framed on the points found, as for components: its framing
    // before the end, the drawing after the output.
    find_view_settings drawing;
    find_view_frame frame;
    find_report start;
    std::string view_error;
    const bool stopped = report.how == misiurewicz_report::end::interrupted;
    const int walk_signal = stopped ? static_cast<int>(stop_signal) : 0;
    if (view) {
        drawing.width = command.view_width;
        drawing.height = command.view_height;
        drawing.caption = command.view_caption;
        {
            bigreal_precision at(start_bits_of(command.real_word, command.imag_word));
            start.c = bigcomplex();
            mpfr_set_str(start.c.re().raw(), command.real_word.c_str(), 10, MPFR_RNDN);
            mpfr_set_str(start.c.im().raw(), command.imag_word.c_str(), 10, MPFR_RNDN);
        }
        // A deep view's reference nucleus comes from a search of its own,
        // bounded as the walk was; after a walk that a signal stopped, a
        // further signal stops it.
        find_settings reference_search;
        reference_search.max_period = settings.max_steps;
        reference_search.max_period_given = true;
        reference_search.max_candidates = command.max_candidates;
        if (stopped) {
            stop_signal = 0;
            catch_stop_signals();
        }
        if (progress) progress->restart();
        find_listener reference_listener(nullptr, progress.get(), "the view's reference nucleus: ");
        frame = frame_misiurewicz_view(start.c, report.rows, drawing, reference_search, &reference_listener,
                                       view_error);
        if (progress) progress->erase();
        if (stop_signal != 0) {
            // Stopped while it searched: the run ends as a stopped drawing
            // does, the old picture as it was.
            std::string out;
            if (!command.json && !report.rows.empty()) out += misiurewicz_table_text(report.rows);
            write_out(out + misiurewicz_end_text(report, command.json));
            return finish_output(128 + static_cast<int>(stop_signal));
        }
    }
    std::string out;
    if (!command.json && !report.rows.empty()) out += misiurewicz_table_text(report.rows);
    if (view && view_error.empty()) out += framing_text(command.view_path, frame, command.json);
    out += misiurewicz_end_text(report, command.json);
    if (report.rows.empty() && !stopped)
        std::fprintf(stderr, "%s: no Misiurewicz point found: %s\n", program_name(), report.none_reason.c_str());
    write_out(out);
    if (!view_error.empty()) return finish_output(fail_io(view_error));
    if (view) {
        // The view's framing has reset the signal of a stopped walk (the
        // drawing stops only at a further one): the run's status keeps it.
        const int status = draw_view(*view, command.view_path, start, drawing, frame, progress.get(), false);
        if (status >= 0) return status;
    }
    if (stopped) return finish_output(128 + walk_signal);
    return finish_output(report.rows.empty() ? exit_none_found : exit_success);
}

int run(const find_command& command)
{
    if (command.misiurewicz) return run_misiurewicz_command(command);
    run_outputs outputs;
    if (const std::string error = open_outputs(command, outputs); !error.empty()) return fail_io(error);
    std::unique_ptr<whole_file>& plot = outputs.plot;
    std::unique_ptr<orbit_trace>& trace = outputs.trace;
    std::unique_ptr<whole_file>& view = outputs.view;
    std::unique_ptr<progress_line>& progress = outputs.progress;
    find_listener listener(trace.get(), progress.get());

    find_location where;
    where.real_word = command.real_word;
    where.imag_word = command.imag_word;
    where.period = command.period;
    const find_settings settings = settings_of(command);

    const auto stream = json_stream<component_row>(command.json, progress.get(), json_text);
    const find_report report = run_find_location(where, settings, &listener, stream);
    if (progress) progress->erase();

    if (plot) {
        plot_input picture;
        picture.title = c_text(report.end.c_re, report.end.c_im);
        picture.orbit = trace.get();
        picture.partials = report.partials;
        for (const auto& row : report.rows) picture.components.push_back({std::stoi(row.period), row.contains_start});
        if (report.end.end == search_end::escaped) picture.escape_step = report.end.last_step;
        const std::string error = plot->commit(svg_text(picture));
        if (!error.empty()) return fail_io(error);
    }

    // The view's framing comes before the end, which stays the last line.
    find_view_settings drawing;
    find_view_frame frame;
    if (view) {
        drawing.width = command.view_width;
        drawing.height = command.view_height;
        drawing.caption = command.view_caption;
        frame = frame_find_view(report, drawing);
    }
    std::string out;
    // On a terminal the table fits its width where it can.
    if (!command.json && !report.rows.empty())
        out += table_text(report.rows, ::isatty(STDOUT_FILENO) ? terminal_width(STDOUT_FILENO) : 0);
    if (view) out += framing_text(command.view_path, frame, command.json);
    out += end_text(report.end, command.json);
    if (report.rows.empty() && report.end.end != search_end::interrupted)
        std::fprintf(stderr, "%s: no component found: %s\n", program_name(), report.end.none_reason.c_str());
    write_out(out);
    // The view comes after the table, which it may take a while to draw.
    // After a search that a signal stopped it is drawn all the same, of
    // what was found, and a further signal stops the drawing; a stopped
    // drawing leaves any old picture as it was.
    const bool stopped = report.end.end == search_end::interrupted;
    const int search_signal = stopped ? static_cast<int>(stop_signal) : 0;
    if (view) {
        const int status = draw_view(*view, command.view_path, report, drawing, frame, progress.get(), stopped);
        if (status >= 0) return status;
    }
    if (stopped) return finish_output(128 + search_signal);
    return finish_output(report.rows.empty() ? exit_none_found : exit_success);
}

// The cores this process may run on.
int cores_available()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

// The batch's file, opened without waiting for the writer of a FIFO (the
// wait is the batch's, where a stop signal ends it); -1 with errno set, or
// with errno EINTR when a stop signal came first.
int open_batch(const std::string& path)
{
    int fd;
    while ((fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == EINTR && stop_signal == 0) {
    }
    if (fd < 0) return -1;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int run_batch_command(const find_command& command)
{
    const bool from_stdin = command.batch_path == "-";
    const std::string name = from_stdin ? "standard input" : command.batch_path;
    const int in = from_stdin ? STDIN_FILENO : open_batch(command.batch_path);
    if (in < 0) {
        if (errno == EINTR) {
            write_out(interrupted_object(0));
            return finish_output(128 + static_cast<int>(stop_signal));
        }
        std::fprintf(stderr, "%s: cannot read '%s': %s\n", program_name(), name.c_str(), std::strerror(errno));
        return finish_output(exit_usage_or_io);
    }

    batch_settings settings;
    settings.find = settings_of(command);
    settings.default_period = command.period;
    settings.jobs = command.jobs > 0 ? command.jobs : cores_available();
    settings.numbered = command.numbered;
    settings.misiurewicz = command.misiurewicz;
    settings.points.preperiod = command.preperiod;
    settings.points.period = command.period;
    settings.points.max_steps =
        command.max_period == default_max_period ? default_misiurewicz_walk : command.max_period;
    settings.points.max_candidates = command.max_candidates;
    settings.points.forced_bits = command.precision_bits;
    const batch_outcome outcome = run_batch(
        in, command.first_line, settings, [](const std::string& out) { write_out(out); },
        [](const std::string& message) { std::fprintf(stderr, "%s: %s\n", program_name(), message.c_str()); },
        [] { return stop_signal != 0; });
    if (!from_stdin) ::close(in);
    if (outcome.interrupted) {
        write_out(interrupted_object(outcome.last_number));
        return finish_output(128 + static_cast<int>(stop_signal));
    }
    if (outcome.read_error != 0) {
        std::fprintf(stderr, "%s: cannot read '%s': %s\n", program_name(), name.c_str(),
                     std::strerror(outcome.read_error));
        return finish_output(exit_usage_or_io);
    }
    return finish_output(outcome.bad_lines > 0 ? exit_usage_or_io : exit_success);
}

}  // namespace

int main(int argc, char** argv)
{
    set_program_name("nucleus-find");
    find_command command;
    std::string error;
    if (!read_find_command(argc, argv, command, error)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program_name(), error.c_str(),
                     program_name());
        return exit_usage_or_io;
    }
    switch (command.what) {
    case find_command::action::help: write_out(find_help_text); return finish_output(exit_success);
    case find_command::action::version: write_out(find_version_text); return finish_output(exit_success);
    case find_command::action::search: break;
    }
    // The x87 settings of nucleus-ld, so that the bits agree, but no traps:
    // every fault is looked for after each candidate instead.
    if (command.ld) use_extended_precision();
    catch_stop_signals();
    const int status = command.batch ? run_batch_command(command) : run(command);
    // What MPFR keeps for later conversions is given back, so that a memory
    // checker sees every block freed.
    mpfr_free_cache();
    return status;
}
