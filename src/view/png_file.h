// The picture as a PNG file.
#ifndef VIEW_PNG_FILE_H
#define VIEW_PNG_FILE_H

#include <string>

#include "file_output.h"
#include "picture.h"

// Writes the picture to path as PNG, whole or not at all (file_output.h:
// a new file renamed over the target when complete, a device in place).
// Returns "" or "cannot write 'PATH': REASON", REASON being the system's
// (or libpng's) account of the failure.
std::string write_png(const std::string& path, const rgba_image& image);
// The same into a file opened before the picture was made.
std::string write_png(whole_file& file, const rgba_image& image);

#endif
