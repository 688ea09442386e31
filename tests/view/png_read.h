// A PNG file read back with libpng, as RGBA whatever its colour type.
#ifndef TESTS_VIEW_PNG_READ_H
#define TESTS_VIEW_PNG_READ_H

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "view.h"

// Lets libpng's simplified API parse the header, sizes the buffer from it and decodes into it,
// throwing std::runtime_error with the path when a step fails.
inline rgba_image read_png(const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) throw std::runtime_error("cannot open " + path);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, file.get())) throw std::runtime_error(path + ": " + image.message);
    // Must come after the header read, which sets the file's own format, and before
    // PNG_IMAGE_SIZE, which goes by it: 37 by 23 gives 37 * 23 * 4 = 3404 bytes.
    image.format = PNG_FORMAT_RGBA;
    rgba_image out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    // Stride 0 packs the rows without padding, so pixel (x, y) starts at byte 4 * (y * width + x).
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        throw std::runtime_error(path + ": " + image.message);
    }
    return out;
}

#endif
