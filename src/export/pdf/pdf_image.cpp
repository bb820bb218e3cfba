/*
 * Decodes picture files with gdk-pixbuf into the pixel layout that cairo uses. decodeImage goes
 * through the data twice: readPictureHeader first learns the format and size without decoding the
 * whole picture, and only if the pixel count is within the limit does a second loader decode it,
 * scaled down where needed. loadImageFile puts a size-capped file read in front. Pictures that
 * cannot be used raise FormatError in decodeImage, while readPictureHeader returns nothing.
 */
#include "export/pdf/pdf_image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "exceptions/errors.h"
#include "persistence/atomic_file.h"

namespace morvalen::pdf {

namespace {

// Filled by the size callback through a pointer; it lives on the stack of readPictureHeader, which
// also closes the loader. The flag tells a reported size from the initial zeros.
struct HeaderProbe {
    int width = 0;
    int height = 0;
    bool sized = false;
};

// Called once the decoder knows the size: a requested size of 0 × 0 makes it stop there without
// allocating the picture, as the decoder library's own file-information call does.
void onSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
    auto* probe = static_cast<HeaderProbe*>(data);
    probe->width = width;
    probe->height = height;
    probe->sized = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
}

}  // namespace

// Returns nothing if no size was reported, the format is unknown or a side is not positive. Write
// and close errors are dropped on purpose: once the size is known, a decoder that stops early has
// still given the answer.
std::optional<PictureHeader> readPictureHeader(std::string_view bytes) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    HeaderProbe probe;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &probe);
    // Small pieces: the decoder learns the size from the first few hundred bytes of most files
    // (a JPEG's may come after its embedded metadata).
    constexpr std::size_t piece = 4096;
    // Ends as soon as the size is known. A file of 10,000 bytes goes in as at most 4096, 4096 and
    // 1808.
    for (std::size_t at = 0; at < bytes.size() && !probe.sized; at += piece) {
        const std::size_t length = std::min(piece, bytes.size() - at);
        if (!gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + at), length, nullptr)) {
            break;
        }
    }
    // A file shorter than the decoder's first look is only taken up when it is closed.
    gdk_pixbuf_loader_close(loader, nullptr);
    std::optional<PictureHeader> header;
    if (probe.sized) {
        // The format is asked from the loader, so this must happen before the loader is released;
        // the name is an allocated copy that g_free returns.
        if (GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader)) {
            gchar* name = gdk_pixbuf_format_get_name(format);
            header = PictureHeader{name ? name : "", probe.width, probe.height};
            g_free(name);
        }
    }
    g_object_unref(loader);
    if (header && (header->width <= 0 || header->height <= 0)) return std::nullopt;
    return header;
}

// Expects the extension without its dot, in any case: "JPG" matches the format "jpeg", while
// ".png" or an extension not listed gives false.
bool pictureFormatMatchesExtension(std::string_view format, std::string_view extension) {
    std::string lower(extension);
    // The character passes through unsigned char because tolower is undefined for negative values
    // other than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "jpg" || lower == "jpeg") return format == "jpeg";
    if (lower == "png" || lower == "gif" || lower == "bmp" || lower == "webp" || lower == "svg") return format == lower;
    return false;
}

namespace {

// Asks the decoder for the picture scaled to fit maxEmbeddedSide, aspect kept.
void fitEmbeddedSize(GdkPixbufLoader* loader, gint width, gint height, gpointer) {
    const int longest = std::max(width, height);
    if (longest <= maxEmbeddedSide) return;
    // Adding 0.5 rounds to the nearest pixel, and the lower bound of 1 keeps a very thin picture
    // from losing a side. If the limit were 1000, a 4000 x 1 picture would get a scale of 0.25 and
    // become 1000 x 1, not 1000 x 0.
    const double scale = static_cast<double>(maxEmbeddedSide) / longest;
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(width * scale + 0.5)),
                               std::max(1, static_cast<int>(height * scale + 0.5)));
}

}  // namespace

std::shared_ptr<PdfImage> decodeImage(std::string_view bytes) {
    if (bytes.size() > maxImageBytes) throw FormatError("Image is larger than 10 MB");
    // The size first: a small file may declare a picture of gigabytes.
    const auto header = readPictureHeader(bytes);
    if (!header) throw FormatError("Image cannot be decoded: unknown image format");
    if (header->pixels() > maxPicturePixels) {
        throw FormatError("Image has " + std::to_string(header->width) + " x " + std::to_string(header->height) +
                          " pixels, more than " + std::to_string(maxPicturePixels / 1'000'000) + " megapixels");
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    g_signal_connect(loader, "size-prepared", G_CALLBACK(fitEmbeddedSize), nullptr);
    GError* error = nullptr;
    const bool written =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error) != FALSE;
    // Close is called even after a failed write, as a loader must be closed before it is released.
    // It then gets no error pointer, because a GError that is already set must not be passed on to
    // another call.
    const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr) != FALSE;
    if (!written || !closed) {
        // Copied into a string first, since the GError and its text are freed on the next line.
        const std::string message = error ? error->message : "unknown image format";
        if (error) g_error_free(error);
        g_object_unref(loader);
        throw FormatError("Image cannot be decoded: " + message);
    }
    // The pixbuf belongs to the loader, so it is not released here, and the loader must live until
    // the pixels are copied.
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
    // Source rows may end in padding, so each row is found through this stride and not through
    // width times channels.
    const int sourceStride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* source = gdk_pixbuf_read_pixels(pixbuf);
    // Premultiplied ARGB in native byte order, as cairo's image surfaces hold it.
    for (int y = 0; y < picture->height; ++y) {
        const guchar* in = source + static_cast<std::ptrdiff_t>(y) * sourceStride;
        auto* out =
            reinterpret_cast<std::uint32_t*>(picture->pixels.data() + static_cast<std::ptrdiff_t>(y) * picture->stride);
        for (int x = 0; x < picture->width; ++x, in += channels) {
            // Without an alpha channel there is no fourth byte to read and the pixel counts as
            // opaque. Colours are scaled by alpha with integer division: red 200 at alpha 128
            // gives 25600 / 255 = 100.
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

// Passes the reader the same byte limit that decodeImage checks; errors from either reach the
// caller.
std::shared_ptr<PdfImage> loadImageFile(const std::filesystem::path& path) {
    return decodeImage(readFileCapped(path.string(), maxImageBytes));
}

}  // namespace morvalen::pdf
