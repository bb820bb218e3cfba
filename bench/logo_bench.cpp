// A logo of many pixels in a small file: a grey PNG of SIDE × SIDE pixels (20,000 unless given),
// compressed to little more than a megabyte, taken as the school's logo ("upload": the copy into
// the logos folder with the panel's picture test) and read for a PDF export ("pdf"). Prints the
// time of each step and what it answered; run it under `/usr/bin/time -v` for the peak memory.
//   logo_bench [upload|pdf] [SIDE]
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/bench_figures.h"
#include "export/pdf/pdf_image.h"
#include "ui/panels/school/free_form_model.h"
#include "ui/panels/school/free_form_panel.h"

namespace {

using namespace morvalen;

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void appendChunk(std::string& out, const char* type, const std::string& data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    appendBigEndian(out, static_cast<std::uint32_t>(
                             crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// An 8-bit grey PNG of side × side black pixels, deflated row by row.
std::string greyPng(std::uint32_t side) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    appendBigEndian(header, side);
    appendBigEndian(header, side);
    header += std::string("\x08\x00\x00\x00\x00", 5);
    appendChunk(png, "IHDR", header);
    z_stream stream{};
    deflateInit(&stream, 9);
    const std::string row(side + 1, '\0');
    std::string compressed;
    char buffer[1 << 16];
    for (std::uint32_t y = 0; y <= side; ++y) {
        const bool last = y == side;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", "");
    return png;
}

template <typename Work>
void timed(const char* step, Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    std::string answer;
    try {
        answer = work();
    } catch (const std::exception& error) {
        answer = std::string("refused: ") + error.what();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-7s %9.1f ms  peak %8.1f MiB  %s\n", step, ms, bench::peakResidentMiB(), answer.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string step = argc > 1 ? argv[1] : "upload";
    const auto side = static_cast<std::uint32_t>(argc > 2 ? std::atol(argv[2]) : 20000);
    const auto directory = std::filesystem::temp_directory_path() / ("mv-logo-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    const auto source = directory / "logo.png";
    std::ofstream(source, std::ios::binary) << greyPng(side);
    std::printf("%u x %u pixels, %.2f MB\n", side, side, static_cast<double>(std::filesystem::file_size(source)) / 1e6);
    if (step == "upload") {
        timed("upload", [&] {
            return "stored as " + FreeFormModel::copyLogo(source.string(), directory / "logos", 1, logoLoadsAsPicture);
        });
    } else {
        timed("pdf", [&] {
            const auto image = pdf::loadImageFile(source);
            return "embedded at " + std::to_string(image->width) + " x " + std::to_string(image->height);
        });
    }
    std::filesystem::remove_all(directory);
}
