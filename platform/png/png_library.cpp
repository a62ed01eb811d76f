// The libpng functions of the codec.
// Opened on the first call of any of them (platform/kernel/first_call.h); kept out of unity builds, as its
// functions are top-level assembly. Missing, png_create_read_struct and png_create_write_struct answer null,
// which the codec reports as out of memory before it calls anything else.

#include "platform/kernel/first_call.h"

// clang-format off
#define VN_PNG_FUNCTIONS(X) \
    X(png_create_info_struct) X(png_create_read_struct) X(png_create_write_struct) \
    X(png_destroy_read_struct) X(png_destroy_write_struct) X(png_error) X(png_get_PLTE) X(png_get_bit_depth) \
    X(png_get_color_type) X(png_get_error_ptr) X(png_get_image_height) X(png_get_image_width) \
    X(png_get_interlace_type) X(png_get_io_ptr) X(png_get_rowbytes) X(png_get_tRNS) X(png_longjmp) \
    X(png_read_end) X(png_read_image) X(png_read_info) X(png_read_update_info) X(png_set_IHDR) \
    X(png_set_PLTE) X(png_set_bgr) X(png_set_compression_buffer_size) X(png_set_compression_level) \
    X(png_set_compression_mem_level) X(png_set_compression_strategy) X(png_set_compression_window_bits) \
    X(png_set_expand) X(png_set_filler) X(png_set_filter) X(png_set_gray_to_rgb) \
    X(png_set_interlace_handling) X(png_set_longjmp_fn) X(png_set_packing) X(png_set_read_fn) \
    X(png_set_strip_16) X(png_set_tRNS) X(png_set_write_fn) X(png_write_end) X(png_write_image) \
    X(png_write_info)
// clang-format on

VN_FIRST_CALL_LIBRARY(VN_FIRST_CALL_SONAME, VN_PNG_FUNCTIONS)
