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

struct png_rows::state {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_sink sink;
    bool failed = false;
};

// libpng reports errors by longjmp: each call into it sets its own jump,
// and nothing between has a destructor to skip.
png_rows::png_rows(whole_file& file, int width, int height, bool opaque, const std::vector<png_text_field>& texts)
    : file_(file), width_(width), height_(height), state_(new state)
{
    state& s = *state_;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s.sink, on_error, on_warning);
    if (s.png != nullptr) s.info = png_create_info_struct(s.png);
    if (s.png == nullptr || s.info == nullptr) {
        s.sink.error = ENOMEM;
        s.failed = true;
        return;
    }
    std::vector<png_text> chunks(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = const_cast<png_charp>(texts[i].key.c_str());
        chunks[i].text = const_cast<png_charp>(texts[i].text.c_str());
        chunks[i].text_length = texts[i].text.size();
    }
    if (setjmp(png_jmpbuf(s.png))) {
        s.failed = true;
        return;
    }
    png_set_write_fn(s.png, &s.sink, on_write, on_flush);
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!chunks.empty()) png_set_text(s.png, s.info, chunks.data(), static_cast<int>(chunks.size()));
    png_write_info(s.png, s.info);
    // An opaque picture is stored without its alpha bytes.
    if (opaque) png_set_filler(s.png, 0, PNG_FILLER_AFTER);
}

png_rows::~png_rows()
{
    if (state_->png != nullptr) png_destroy_write_struct(&state_->png, state_->info ? &state_->info : nullptr);
}

void png_rows::row(const std::uint8_t* rgba)
{
    state& s = *state_;
    if (s.failed) return;
    if (setjmp(png_jmpbuf(s.png))) {
        s.failed = true;
        return;
    }
    png_write_row(s.png, const_cast<png_bytep>(rgba));
    ++rows_;
}

std::string png_rows::finish()
{
    state& s = *state_;
    if (!s.failed && rows_ != height_) return file_.abandon("the picture has " + std::to_string(rows_) + " of its " +
                                                            std::to_string(height_) + " rows");
    if (!s.failed) {
        if (setjmp(png_jmpbuf(s.png))) {
            s.failed = true;
        } else {
            png_write_end(s.png, nullptr);
        }
    }
    if (s.failed) return file_.abandon(reason_of(s.sink));
    return file_.commit(s.sink.bytes.data(), s.sink.bytes.size());
}

std::string write_png(whole_file& file, const rgba_image& image)
{
    if (!has_pixels(image)) return file.abandon(no_pixels);

    bool opaque = true;
    for (std::size_t i = 3; i < image.pixels.size() && opaque; i += 4) opaque = image.pixels[i] == 255;
    png_rows out(file, image.width, image.height, opaque, {});
    for (int y = 0; y < image.height; ++y) out.row(&image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 4]);
    return out.finish();
}
