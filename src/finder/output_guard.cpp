#include "output_guard.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "exit_status.h"

namespace {

const char* name_of_program = "nucleus";

[[noreturn]] void fail(const char* what, int error)
{
    // stderr is unbuffered: the line is out before the program ends.
    std::fprintf(stderr, "%s: %s: %s\n", name_of_program, what, std::strerror(error));
    // _Exit, not exit: exit would flush standard output once more and run
    // the stream destructors, each another write into the stream that just
    // failed.
    std::_Exit(exit_usage_or_io);
}

}  // namespace

void set_program_name(const char* name)
{
    name_of_program = name;
    // exit() flushes standard output after the handlers have run and keeps
    // quiet about a failure; flushing here first lets fail_write speak.
    // _Exit from a handler is allowed (it runs no further handlers).
    static const bool checked_at_exit = std::atexit(flush_output) == 0;
    (void)checked_at_exit;
}

const char* program_name() { return name_of_program; }

void fail_write(int error) { fail("write error", error); }

void fail_read(int error) { fail("cannot read standard input", error); }

void flush_output()
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    // A write that failed earlier, inside a printf whose buffer ran full,
    // leaves the error flag set even when this flush has nothing left to
    // write; its errno is gone by now.
    if (!flushed || std::ferror(stdout)) fail_write(errno != 0 ? errno : EIO);
}

int finish_output(int status)
{
    flush_output();
    // Closing the descriptor (not the FILE, which the C++ streams still
    // refer to during exit) reports the errors that some files only give
    // at close.  Nothing is written to standard output after this point.
    if (::close(STDOUT_FILENO) != 0 && errno != EBADF) fail_write(errno);
    return status;
}
