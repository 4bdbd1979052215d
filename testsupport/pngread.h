// Reading a PNG file as a grey image, for the tests that compare a picture
// with another renderer's export (gerbv).
#ifndef TESTSUPPORT_PNGREAD_H
#define TESTSUPPORT_PNGREAD_H

#include <png.h>

#include <string>
#include <vector>

// A grey image of a PNG file, rows from the top; empty when it cannot be read.
inline std::vector<unsigned char> readpng(const std::string &path, int *w, int *hgt)
{
    png_image im{};
    im.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> px;
    if (!png_image_begin_read_from_file(&im, path.c_str()))
        return px;
    im.format = PNG_FORMAT_GRAY;
    px.resize(PNG_IMAGE_SIZE(im));
    if (!png_image_finish_read(&im, nullptr, px.data(), 0, nullptr)) {
        png_image_free(&im);
        px.clear();
        return px;
    }
    *w = static_cast<int>(im.width);
    *hgt = static_cast<int>(im.height);
    return px;
}

#endif
