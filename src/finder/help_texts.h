// The help screens of the two editions as lists of constant pieces.
#ifndef FINDER_HELP_TEXTS_H
#define FINDER_HELP_TEXTS_H

#include <array>

// Stands in a piece list for the program path, which is written as a piece
// of its own and never used as a format.
constexpr const char* help_program_path = nullptr;

// The long-double screen: the first piece is the usage format, whose one
// conversion "%s" takes the program path; no other piece holds a '%'.
extern const std::array<const char*, 20> ld_help_pieces;

// The multi-precision screen: the program path is its third piece; it ends
// without a newline.
extern const std::array<const char*, 22> mp_help_pieces;

#endif
