// The picture as PNG through libpng.  It is written to a new file in the
// target's directory and renamed over the target only when every byte has
// reached the disc, so a run that fails or is stopped halfway leaves an
// existing picture as it was (and at worst a stray ".NAME.*.tmp" beside it).
// The new file is opened with mode 0666 less the umask, as a plain
// fopen(path, "w") would have made it.
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "png_file.h"

namespace {

// What the libpng callbacks report back: the system's error of a failed
// write, or libpng's own message.
struct png_sink {
    std::FILE* file = nullptr;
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
    errno = 0;
    if (std::fwrite(data, 1, length, sink->file) != length) {
        sink->error = errno != 0 ? errno : EIO;
        png_error(png, "write failed");
    }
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

std::string reason_of(const png_sink& sink)
{
    if (sink.error != 0) return std::strerror(sink.error);
    return std::string("libpng: ") + sink.message;
}

// A name for the new file beside the target, not yet taken; -1 with errno
// set when none can be made.
int open_beside(const std::string& directory, const std::string& base, std::string& name)
{
    static std::atomic<unsigned> counter{0};
    // A long base name would make the temporary one too long for the directory.
    const std::string stem = base.substr(0, 200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = directory + "." + stem + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

std::string write_png(const std::string& path, const rgba_image& image)
{
    auto failure = [&](const std::string& reason) { return "cannot write '" + path + "': " + reason; };
    const std::size_t pixels = static_cast<std::size_t>(image.width > 0 ? image.width : 0) *
                               static_cast<std::size_t>(image.height > 0 ? image.height : 0);
    if (pixels == 0 || image.pixels.size() != pixels * 4) return failure("the picture has no pixels");
    if (path.empty()) return failure(std::strerror(ENOENT));
    if (path.back() == '/') return failure(std::strerror(EISDIR));

    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary;
    const int fd = open_beside(directory, base, temporary);
    if (fd < 0) return failure(std::strerror(errno));

    png_sink sink;
    sink.file = fdopen(fd, "wb");
    if (sink.file == nullptr) {
        const int error = errno;
        close(fd);
        unlink(temporary.c_str());
        return failure(std::strerror(error));
    }

    bool opaque = true;
    for (std::size_t i = 3; i < image.pixels.size() && opaque; i += 4) opaque = image.pixels[i] == 255;
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(&image.pixels[y * static_cast<std::size_t>(image.width) * 4]);

    std::string error;
    if (!encode(sink, image, rows.data(), opaque)) error = reason_of(sink);
    if (error.empty() && std::fflush(sink.file) != 0) error = std::strerror(errno);
    // On disc before the rename, so that a crash cannot leave an empty
    // file under the target's name.
    if (error.empty() && fsync(fileno(sink.file)) != 0 && errno != EINVAL && errno != EROFS)
        error = std::strerror(errno);
    if (std::fclose(sink.file) != 0 && error.empty()) error = std::strerror(errno);
    if (error.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) error = std::strerror(errno);
    if (!error.empty()) {
        unlink(temporary.c_str());
        return failure(error);
    }
    return "";
}
