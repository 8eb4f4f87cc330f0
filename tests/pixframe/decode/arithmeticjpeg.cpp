/*
 * Builds an arithmetic-coded colour JPEG in memory with libjpeg, writing a noisy gradient row by
 * row in one pass or progressively. Any libjpeg error jumps back into Colour, which releases the
 * compressor and buffer and returns an empty array.
 */
#include "arithmeticjpeg.h"

#include <QRandomGenerator>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace ArithmeticJpeg {

namespace {

// The error manager comes first, so the pointer libjpeg holds to it also reaches the jump buffer,
// which Fail gets by a cast.
struct Failure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void Fail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Failure*>(info->err)->jump, 1);
}

}   // namespace

QByteArray Colour(int w, int h, bool progressive, bool fullColour) {
    jpeg_compress_struct info{};
    Failure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = Fail;
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    std::vector<JSAMPLE> row(size_t(w) * 3);
    QRandomGenerator noise(quint32(w) * 31 + quint32(h));
    // setjmp returns nonzero only when Fail jumps back here.
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return QByteArray();
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.arith_code = TRUE;
    if (fullColour)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int i = 0; i < w * 3; ++i)
            row[size_t(i)] = JSAMPLE(((i / 3 + y) & 0xff) ^ (noise.generate() & 31));
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    const QByteArray out(reinterpret_cast<const char*>(buffer), int(length));
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

}   // namespace ArithmeticJpeg
