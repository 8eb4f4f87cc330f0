// Writes the densest arithmetic-coded JPEGs libjpeg's writer makes: every
// coefficient of every block set to the largest magnitude its decoder
// takes, so that each scan of the stream, first passes and refinements,
// codes every coefficient it holds (bench/dense_jpeg.sh).
//   dense_jpeg WIDTH HEIGHT grey|420|444 onepass|progressive|firstpasses OUT
//     onepass: one scan; progressive: libjpeg's ten scans (refinements of
//     a bit); firstpasses: progressive without refinements (each scan at
//     its full magnitude).
#include <cstdio>
#include <algorithm>
#include <string>

#include <jpeglib.h>

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: dense_jpeg WIDTH HEIGHT grey|420|444 onepass|progressive|firstpasses OUT\n");
        return 2;
    }
    const int w = std::stoi(argv[1]), h = std::stoi(argv[2]);
    const std::string sampling = argv[3], script = argv[4];
    FILE* out = std::fopen(argv[5], "wb");
    if (!out || w <= 0 || h <= 0)
        return 1;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    const bool grey = sampling == "grey";
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_YCbCr;
    jpeg_set_defaults(&info);
    if (!grey)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = sampling == "420" ? 2 : 1;
    info.arith_code = TRUE;
    static jpeg_scan_info scans[4];
    if (script == "progressive") {
        jpeg_simple_progression(&info);
    } else if (script == "firstpasses") {
        scans[0].comps_in_scan = info.num_components;
        for (int c = 0; c < info.num_components; ++c) {
            scans[0].component_index[c] = c;
            scans[c + 1] = jpeg_scan_info{1, {c}, 1, 63, 0, 0};
        }
        info.scan_info = scans;
        info.num_scans = info.num_components + 1;
    }
    // Unit quantisers: the coefficients stand as written.
    for (int t = 0; t < 2; ++t)
        if (info.quant_tbl_ptrs[t])
            for (int k = 0; k < 64; ++k)
                info.quant_tbl_ptrs[t]->quantval[k] = 1;
    int maxH = 1, maxV = 1;
    for (int c = 0; c < info.num_components; ++c) {
        maxH = std::max(maxH, info.comp_info[c].h_samp_factor);
        maxV = std::max(maxV, info.comp_info[c].v_samp_factor);
    }
    jvirt_barray_ptr arrays[3];
    JDIMENSION across[3], down[3];
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const long columns = (long(w) * component.h_samp_factor + maxH - 1) / maxH;
        const long rows = (long(h) * component.v_samp_factor + maxV - 1) / maxV;
        across[c] = JDIMENSION(((columns + 7) / 8 + component.h_samp_factor - 1) / component.h_samp_factor *
                               component.h_samp_factor);
        down[c] = JDIMENSION(((rows + 7) / 8 + component.v_samp_factor - 1) / component.v_samp_factor *
                             component.v_samp_factor);
        arrays[c] = info.mem->request_virt_barray(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, TRUE,
                                                  across[c], down[c], JDIMENSION(component.v_samp_factor));
    }
    info.mem->realize_virt_arrays(reinterpret_cast<j_common_ptr>(&info));
    for (int c = 0; c < info.num_components; ++c) {
        for (JDIMENSION y = 0; y < down[c]; ++y) {
            JBLOCKARRAY row =
                info.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&info), arrays[c], y, 1, TRUE);
            for (JDIMENSION x = 0; x < across[c]; ++x) {
                row[0][x][0] = JCOEF((x + y) & 1 ? 1023 : -1023);   // every DC difference set
                for (int k = 1; k < 64; ++k)
                    row[0][x][k] = 32767;
            }
        }
    }
    jpeg_write_coefficients(&info, arrays);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(out) == 0 ? 0 : 1;
}
