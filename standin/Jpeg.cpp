/*
 * Draws random landscape pictures and encodes them as JPEG through libjpeg. DrawBackground takes
 * every random value before its pixel loop, then computes each pixel from those values alone.
 * EncodeJpeg wraps a compressor that catches libjpeg errors by longjmp. It frees the output buffer
 * in every case and turns failure into an exception.
 */
#include "standin/Jpeg.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <stdexcept>

namespace Standin {
namespace {

struct Colour {
    double r, g, b;
};

Colour Mix(Colour a, Colour b, double t)
{
    // Linear blend: t = 0 gives a, t = 1 gives b, and t = 0.5 the midpoint.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour RandomColour(Random& random, double low, double high)
{
    // Each channel is drawn separately, scaled into low..high by random.Unit().
    return {low + (high - low) * random.Unit(), low + (high - low) * random.Unit(), low + (high - low) * random.Unit()};
}

struct ErrorManager {
    // base comes first so the jpeg_error_mgr pointer libjpeg holds can be cast back to the whole
    // ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which exits the process, with a jump back to Compress's
// setjmp.
[[noreturn]] void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Kept free of C++ objects with destructors: libjpeg reports errors by longjmp.
bool Compress(const Picture& picture, int quality, unsigned char** buffer, unsigned long* size)
{
    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnJpegError;
    // Nonzero only when reached through OnJpegError; destroying the struct then releases libjpeg's
    // working memory.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // libjpeg allocates the output buffer and sets buffer and size; EncodeJpeg frees it.
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Row y begins at byte y * width * 3 of rgb. The const_cast is there because libjpeg's row
        // type is not const.
        JSAMPROW row = const_cast<JSAMPROW>(
            &picture.rgb[static_cast<std::size_t>(info.next_scanline) * static_cast<std::size_t>(picture.width) * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

Picture DrawBackground(Random& random, int width, int height)
{
    // Pixels are stored row by row, three bytes each, red first.
    Picture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    const Colour skyTop = RandomColour(random, 0.05, 0.5);
    const Colour skyBottom = RandomColour(random, 0.5, 1.0);
    const Colour hillNear = RandomColour(random, 0.05, 0.45);
    const Colour hillFar = Mix(hillNear, skyBottom, 0.5);
    const Colour sun = {1.0, 0.85 + 0.15 * random.Unit(), 0.4 + 0.4 * random.Unit()};
    const double sunX = width * (0.15 + 0.7 * random.Unit());
    const double sunY = height * (0.15 + 0.3 * random.Unit());
    const double sunRadius = height * (0.06 + 0.08 * random.Unit());
    const double farPhase = random.Unit() * 6.28, nearPhase = random.Unit() * 6.28;
    const double farWave = 1.5 + 3 * random.Unit(), nearWave = 1 + 2 * random.Unit();
    struct Cloud {
        double x, y, rx, ry;
    };
    std::vector<Cloud> clouds;
    for (int i = random.Between(1, 4); i > 0; --i)
        clouds.push_back({width * random.Unit(), height * 0.35 * random.Unit(), width * (0.06 + 0.1 * random.Unit()),
                          height * (0.03 + 0.04 * random.Unit())});

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            const double v = static_cast<double>(y) / height;
            Colour c = Mix(skyTop, skyBottom, v);
            // The sun is a solid disc with a glow out to 2.5 radii: at 1.75 radii the pixel is
            // half sun, half sky.
            const double d = std::hypot(x - sunX, y - sunY);
            if (d < sunRadius)
                c = sun;
            else if (d < sunRadius * 2.5)
                c = Mix(sun, c, (d - sunRadius) / (sunRadius * 1.5));
            for (const Cloud& cloud : clouds) {
                // e < 1 means inside the ellipse. Whitening is 0.8 at its centre and fades to 0 at
                // its edge.
                const double e = std::pow((x - cloud.x) / cloud.rx, 2) + std::pow((y - cloud.y) / cloud.ry, 2);
                if (e < 1)
                    c = Mix(c, {1, 1, 1}, 0.8 * (1 - e));
            }
            // Hill tops are sine curves across the width, near 0.55 and 0.72 of the height.
            // Because y grows downward, v above them means the pixel lies below the ridge.
            const double far = 0.55 + 0.08 * std::sin(u * farWave * 6.28 + farPhase);
            const double near = 0.72 + 0.1 * std::sin(u * nearWave * 6.28 + nearPhase);
            if (v > far)
                c = Mix(hillFar, c, 0.2);
            if (v > near)
                c = Mix(hillNear, {0, 0, 0}, (v - near) * 0.8);
            std::uint8_t* pixel = &picture.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // Clamped to 0..1 and scaled by 255 with truncation, so 1.0 gives 255.
            pixel[0] = static_cast<std::uint8_t>(std::clamp(c.r, 0.0, 1.0) * 255);
            pixel[1] = static_cast<std::uint8_t>(std::clamp(c.g, 0.0, 1.0) * 255);
            pixel[2] = static_cast<std::uint8_t>(std::clamp(c.b, 0.0, 1.0) * 255);
        }
    }
    return picture;
}

std::string EncodeJpeg(const Picture& picture, int quality)
{
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool done = Compress(picture, quality, &buffer, &size);
    std::string bytes;
    if (done)
        bytes.assign(reinterpret_cast<const char*>(buffer), size);
    // Freed before the throw so a failed compression leaks nothing; if libjpeg never allocated,
    // buffer is still null and free does nothing.
    std::free(buffer);
    if (!done)
        throw std::runtime_error("JPEG compression failed");
    return bytes;
}

} // namespace Standin
