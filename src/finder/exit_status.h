// The exit statuses of every program, named once.
#ifndef FINDER_EXIT_STATUS_H
#define FINDER_EXIT_STATUS_H

enum exit_status : int {
    // A normal end, with or without a report; nucleus-find: a component
    // was confirmed.
    exit_success = 0,
    // nucleus-ld divided by a zero derivative (the default divide hook).
    exit_divide_by_zero = 1,
    // nucleus-find confirmed no component.
    exit_none_found = 1,
    // A bad command line, or standard input or output failed.
    exit_usage_or_io = 2,
    // nucleus-ld met a floating-point overflow or invalid operation.
    exit_floating_point = 3,
};

#endif
