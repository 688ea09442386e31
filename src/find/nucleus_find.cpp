// nucleus-find: the components of the Mandelbrot set on the way to a start
// point, found without being told the period; a table or JSON lines, and
// optionally an SVG picture of the orbit.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "exit_status.h"
#include "find_options.h"
#include "find_output.h"
#include "find_plot.h"
#include "find_progress.h"
#include "fp_traps.h"
#include "ld_edition.h"
#include "mp_edition.h"
#include "output_guard.h"
#include "search.h"

namespace {

// Collects the orbit for the picture and drives the progress line.
class find_listener : public search_listener {
public:
    find_listener(orbit_trace* trace, progress_line* progress) : trace_(trace), progress_(progress) {}
    bool wants_orbit() const override { return trace_ != nullptr; }
    void orbit_point(std::int32_t k, long double norm_z) override { trace_->add(k, norm_z); }
    void progress(const search_progress& state) override
    {
        if (progress_) progress_->update(state);
    }

private:
    orbit_trace* trace_;
    progress_line* progress_;
};

[[noreturn]] void fail_plot(const std::string& path, int error)
{
    std::fprintf(stderr, "%s: cannot write '%s': %s\n", program_name(), path.c_str(), std::strerror(error));
    std::_Exit(exit_usage_or_io);
}

// The picture file is opened before the search, so that a path that
// cannot be written ends the run before the work, not after it.
class plot_file {
public:
    explicit plot_file(const std::string& path) : path_(path)
    {
        errno = 0;
        file_ = std::fopen(path.c_str(), "w");
        if (!file_) fail_plot(path_, errno != 0 ? errno : EIO);
    }
    void write(const std::string& text)
    {
        errno = 0;
        const bool written = std::fwrite(text.data(), 1, text.size(), file_) == text.size();
        const int write_error = errno;
        errno = 0;
        const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
        const int flush_error = errno;
        errno = 0;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!written || !flushed || !closed) {
            const int e = write_error ? write_error : flush_error ? flush_error : errno;
            fail_plot(path_, e != 0 ? e : EIO);
        }
    }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

void write_out(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    flush_output();
}

template <class E>
int run(const find_command& command)
{
    using complex_type = typename E::complex_type;
    const complex_type c(E::word_to_real(command.real_word.c_str()), E::word_to_real(command.imag_word.c_str()));

    std::unique_ptr<plot_file> plot;
    std::unique_ptr<orbit_trace> trace;
    if (!command.plot_path.empty()) {
        plot = std::make_unique<plot_file>(command.plot_path);
        trace = std::make_unique<orbit_trace>();
    }
    std::unique_ptr<progress_line> progress;
    if (::isatty(STDERR_FILENO)) progress = std::make_unique<progress_line>(STDERR_FILENO);
    find_listener listener(trace.get(), progress.get());

    search_options options;
    options.period = command.period;
    options.max_period = command.max_period;
    const search_result<E> result = find_components<E>(c, options, &listener);
    if (progress) progress->erase();

    if (plot) {
        plot_input picture;
        picture.title = command.real_word + (command.imag_word[0] == '-' ? " - " : " + ") +
                        (command.imag_word[0] == '-' || command.imag_word[0] == '+' ? command.imag_word.substr(1)
                                                                                     : command.imag_word) +
                        " i";
        picture.orbit = trace.get();
        picture.partials = result.partials;
        for (const auto& f : result.components) picture.periods.push_back(f.period);
        plot->write(svg_text(picture));
    }

    if (result.components.empty()) {
        std::fprintf(stderr, "%s: %s\n", program_name(),
                     none_found_reason(result.candidates, result.end, result.last_step, E::newton_steps).c_str());
        return finish_output(exit_none_found);
    }
    const auto rows = rows_of(result);
    write_out((command.json ? json_text(rows) : table_text(rows)) +
              note_text(cut_short_note(result.end, result.last_step, options.max_candidates), command.json));
    return finish_output(exit_success);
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
    if (command.ld) {
        // The x87 settings of nucleus-ld, so that the bits agree, but no
        // traps: every fault is looked for after each candidate instead.
        use_extended_precision();
        return run<ld_edition>(command);
    }
    return run<mp_edition>(command);
}
