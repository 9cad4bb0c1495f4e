#include "PngFile.hpp"

#include "ScratchFile.hpp"

#include <png.h>

#include <vector>

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<char>*>(png_get_io_ptr(png));
    out->insert(out->end(), reinterpret_cast<const char*>(data),
                reinterpret_cast<const char*>(data) + length);
}

// The picture as PNG bytes, RGB: every pixel of a frame is opaque.
bool encodePng(const FramePicture& picture, std::vector<char>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);                          // the rows are BGRA:
    png_set_filler(png, 0, PNG_FILLER_AFTER);  // blue first, and the alpha byte dropped
    for (const std::uint8_t* row : picture.rows)
        png_write_row(png, const_cast<png_bytep>(row));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const FramePicture& picture, const std::string& file, std::string& error)
{
    std::vector<char> bytes;
    if (!encodePng(picture, bytes)) {
        error = "cannot encode " + file + " as PNG";
        return false;
    }
    ScratchFile scratch;
    return scratch.create(file, ".partial", error) &&
           scratch.writeWhole(bytes.data(), bytes.size(), error) && scratch.publish(error);
}
