// The help screen written when a program is started without words.
#ifndef FINDER_HELP_H
#define FINDER_HELP_H

// Each edition lists its screen as constant pieces (E::help_pieces) and
// knows how to write one piece, given the program path that the usage line
// shows (E::write_help_piece).
template <class E>
void show_help(const char* program_path)
{
    for (const char* piece : E::help_pieces()) E::write_help_piece(piece, program_path);
}

#endif
