// The picture as a PNG file.
#ifndef VIEW_PNG_FILE_H
#define VIEW_PNG_FILE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "file_output.h"
#include "picture.h"

// Writes the picture to path as PNG, whole or not at all (file_output.h:
// a new file renamed over the target when complete, a device in place).
// Returns "" or "cannot write 'PATH': REASON", REASON being the system's
// (or libpng's) account of the failure.
std::string write_png(const std::string& path, const rgba_image& image);
// The same into a file opened before the picture was made.
std::string write_png(whole_file& file, const rgba_image& image);

// A text chunk (tEXt): a keyword of 1 to 79 Latin-1 characters, its text.
struct png_text_field {
    std::string key;
    std::string text;
};

// A PNG made a row at a time, for a picture that is never held whole: the
// rows go to libpng as they come, and only the encoded bytes are kept,
// which finish() writes whole into the file (as above).  The text chunks
// come before the pixels.
class png_rows {
public:
    png_rows(whole_file& file, int width, int height, bool opaque, const std::vector<png_text_field>& texts);
    ~png_rows();
    png_rows(const png_rows&) = delete;
    png_rows& operator=(const png_rows&) = delete;

    // The next row from the top: width * 4 bytes of RGBA (the alpha bytes
    // left out of an opaque picture).
    void row(const std::uint8_t* rgba);
    // After the last row: "" or the message of write_png.
    std::string finish();

private:
    struct state;
    whole_file& file_;
    int width_, height_;
    int rows_ = 0;
    std::unique_ptr<state> state_;
};

#endif
