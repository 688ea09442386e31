// The picture as a PNG file.
#ifndef VIEW_PNG_FILE_H
#define VIEW_PNG_FILE_H

#include <string>

#include "picture.h"

// Writes the picture to path as PNG: to a new file beside it, renamed over
// it when complete, so that an existing file is only ever replaced by a
// whole picture.  Returns "" or "cannot write 'PATH': REASON", REASON being
// the system's (or libpng's) account of the failure.
std::string write_png(const std::string& path, const rgba_image& image);

#endif
