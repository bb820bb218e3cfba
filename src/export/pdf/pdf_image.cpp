#include "export/pdf/pdf_image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>

#include "exceptions/errors.h"
#include "persistence/atomic_file.h"

namespace morvalen::pdf {

std::shared_ptr<PdfImage> decodeImage(std::string_view bytes) {
    if (bytes.size() > maxImageBytes) throw FormatError("Image is larger than 10 MB");
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* error = nullptr;
    const bool written =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error) != FALSE;
    const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr) != FALSE;
    if (!written || !closed) {
        const std::string message = error ? error->message : "unknown image format";
        if (error) g_error_free(error);
        g_object_unref(loader);
        throw FormatError("Image cannot be decoded: " + message);
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (!pixbuf) {
        g_object_unref(loader);
        throw FormatError("Image cannot be decoded");
    }
    auto picture = std::make_shared<PdfImage>();
    picture->width = gdk_pixbuf_get_width(pixbuf);
    picture->height = gdk_pixbuf_get_height(pixbuf);
    picture->stride = picture->width * 4;
    picture->pixels.resize(static_cast<std::size_t>(picture->stride) * static_cast<std::size_t>(picture->height));
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) != FALSE;
    const int sourceStride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* source = gdk_pixbuf_read_pixels(pixbuf);
    // Premultiplied ARGB in native byte order, as cairo's image surfaces hold it.
    for (int y = 0; y < picture->height; ++y) {
        const guchar* in = source + static_cast<std::ptrdiff_t>(y) * sourceStride;
        auto* out =
            reinterpret_cast<std::uint32_t*>(picture->pixels.data() + static_cast<std::ptrdiff_t>(y) * picture->stride);
        for (int x = 0; x < picture->width; ++x, in += channels) {
            const std::uint32_t a = alpha ? in[3] : 255;
            const std::uint32_t r = in[0] * a / 255;
            const std::uint32_t g = in[1] * a / 255;
            const std::uint32_t b = in[2] * a / 255;
            out[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    g_object_unref(loader);
    return picture;
}

std::shared_ptr<PdfImage> loadImageFile(const std::filesystem::path& path) {
    return decodeImage(readFileCapped(path.string(), maxImageBytes));
}

}  // namespace morvalen::pdf
