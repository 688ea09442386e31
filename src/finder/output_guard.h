// Standard input and output that never fail silently.  The interactive
// programs write everything to standard output and read only the answer
// lines; when either stream fails, whatever the user sees afterwards would
// be a lie (a report that never arrived, a run "answered" by an unreadable
// input), so the program stops at once with a message and exit status 2.
#ifndef FINDER_OUTPUT_GUARD_H
#define FINDER_OUTPUT_GUARD_H

// The name that the messages below begin with ("nucleus-ld: ...").  Each
// program sets it first thing in main.  From then on an end through exit()
// from anywhere else (the default divide hook of the complex type ends the
// program that way, after its message) checks standard output as well:
// a write that fails there ends the program through fail_write.
void set_program_name(const char* name);
const char* program_name();

// "NAME: write error: REASON" on standard error (REASON from strerror), then
// exit status 2.  Nothing else runs: no further output, no computation.
[[noreturn]] void fail_write(int error);

// "NAME: cannot read standard input: REASON", then exit status 2.  Only for
// a real read error; the end of input is not one.
[[noreturn]] void fail_read(int error);

// Pushes out what standard output holds (C stdio and std::cout share one
// buffer) and ends the program through fail_write when that or any earlier
// write failed.
void flush_output();

// The last step of main: flushes standard output, closes it so that a
// failure of the last write is seen too, and returns status unchanged when
// all went out; otherwise ends through fail_write.
int finish_output(int status);

#endif
