// The picture as PNG through libpng, encoded in memory and then written
// whole (file_output.h): an existing picture is only ever replaced by a
// complete one.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "file_output.h"
#include "png_file.h"

namespace {

// What the libpng callbacks fill: the encoded bytes, or libpng's message.
struct png_sink {
    std::vector<unsigned char> bytes;
    int error = 0;
    char message[160] = "";
};

void on_error(png_structp png, png_const_charp message)
{
    png_sink* sink = static_cast<png_sink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", message);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_write(png_structp png, png_bytep data, png_size_t length)
{
    png_sink* sink = static_cast<png_sink*>(png_get_io_ptr(png));
    sink->bytes.insert(sink->bytes.end(), data, data + length);
}

void on_flush(png_structp) {}

// libpng reports errors by longjmp: nothing here has a destructor to skip.
bool encode(png_sink& sink, const rgba_image& image, png_bytep* rows, bool opaque)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_error, on_warning);
    if (png == nullptr) {
        sink.error = ENOMEM;
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        sink.error = ENOMEM;
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, on_write, on_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // An opaque picture is stored without its alpha bytes.
    if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

constexpr const char* no_pixels = "the picture has no pixels";

bool has_pixels(const rgba_image& image)
{
    const std::size_t pixels = static_cast<std::size_t>(image.width > 0 ? image.width : 0) *
                               static_cast<std::size_t>(image.height > 0 ? image.height : 0);
    return pixels > 0 && image.pixels.size() == pixels * 4;
}

std::string reason_of(const png_sink& sink)
{
    if (sink.error != 0) return std::strerror(sink.error);
    return std::string("libpng: ") + sink.message;
}

}  // namespace

std::string write_png(const std::string& path, const rgba_image& image)
{
    // Not even opened: a FIFO would wait for its reader.
    if (!has_pixels(image)) return "cannot write '" + path + "': " + no_pixels;
    whole_file file;
    const std::string error = file.open(path);
    return error.empty() ? write_png(file, image) : error;
}

std::string write_png(whole_file& file, const rgba_image& image)
{
    if (!has_pixels(image)) return file.abandon(no_pixels);

    bool opaque = true;
    for (std::size_t i = 3; i < image.pixels.size() && opaque; i += 4) opaque = image.pixels[i] == 255;
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(&image.pixels[y * static_cast<std::size_t>(image.width) * 4]);

    png_sink sink;
    if (!encode(sink, image, rows.data(), opaque)) return file.abandon(reason_of(sink));
    return file.commit(sink.bytes.data(), sink.bytes.size());
}
