#include "strings/JpegCodec.h"

// libjpeg needs FILE and size_t declared before its header.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "strings/Compression.h"
#include "strings/HString.h"

// The library reports a fatal error by calling error_exit, which must not return.
// record_error_exit jumps back to the setjmp of the C-style function that made the
// library call. Those functions, and every callback the library calls, hold only
// plain C data, so the jump skips no destructor; the C++ wrappers around them own
// the memory.

namespace {

constexpr unsigned kOutputBlockSize = 1u << 20;  // a stream must stay below this
constexpr unsigned kChunkSize = 4096;

struct ErrorManager {
    jpeg_error_mgr pub;  // first: the library sees only this part
    jmp_buf jump;
    int errorCode;  // message code of the last fatal error, 0 when none
};

struct MemoryDestination {
    jpeg_destination_mgr pub;
    JOCTET* work;    // kChunkSize bytes from the image pool
    JOCTET* block;   // kOutputBlockSize bytes of the caller's
    unsigned count;  // stream bytes stored in the block
    bool tooLong;
};

struct MemorySource {
    jpeg_source_mgr pub;
    const JOCTET* data;
    size_t size;
    size_t position;
    JOCTET* buffer;  // kChunkSize bytes from the permanent pool
    bool startOfInput;
    bool endedEarly;  // the premature-end warning was given
};

enum class GreyConversion { None, Cmyk, InvertedCmyk };

// --- error manager ----------------------------------------------------------

void debug_output_message(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    std::fprintf(stderr, "%s\n", text);
}

[[noreturn]] void record_error_exit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->errorCode = err->pub.msg_code;
    std::longjmp(err->jump, 1);
}

void InstallErrorManager(ErrorManager* err)
{
    jpeg_std_error(&err->pub);
    err->pub.error_exit = record_error_exit;
    err->pub.output_message = debug_output_message;
    err->errorCode = 0;
}

// --- memory destination -----------------------------------------------------

void StoreInBlock(MemoryDestination* dest, const JOCTET* bytes, size_t n)
{
    if (dest->tooLong || uint64_t(dest->count) + n >= kOutputBlockSize) {
        dest->tooLong = true;
        return;
    }
    std::memcpy(dest->block + dest->count, bytes, n);
    dest->count += unsigned(n);
}

void init_destination(j_compress_ptr cinfo)
{
    MemoryDestination* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->work = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kChunkSize));
    dest->pub.next_output_byte = dest->work;
    dest->pub.free_in_buffer = kChunkSize;
}

boolean empty_output_buffer(j_compress_ptr cinfo)
{
    MemoryDestination* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    StoreInBlock(dest, dest->work, kChunkSize);
    dest->pub.next_output_byte = dest->work;
    dest->pub.free_in_buffer = kChunkSize;
    return TRUE;
}

void term_destination(j_compress_ptr cinfo)
{
    MemoryDestination* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    StoreInBlock(dest, dest->work, kChunkSize - dest->pub.free_in_buffer);
}

void jpeg_memory_dest(j_compress_ptr cinfo, JOCTET* block)
{
    if (cinfo->dest == nullptr)
        cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemoryDestination)));
    MemoryDestination* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->pub.init_destination = init_destination;
    dest->pub.empty_output_buffer = empty_output_buffer;
    dest->pub.term_destination = term_destination;
    dest->work = nullptr;
    dest->block = block;
    dest->count = 0;
    dest->tooLong = false;
}

// The stream's length, 0 when it did not fit in the block.
unsigned jpeg_memory_dest_size(j_compress_ptr cinfo)
{
    const MemoryDestination* dest = reinterpret_cast<const MemoryDestination*>(cinfo->dest);
    return dest->tooLong ? 0 : dest->count;
}

// --- memory source ----------------------------------------------------------

void init_source(j_decompress_ptr cinfo) { reinterpret_cast<MemorySource*>(cinfo->src)->startOfInput = true; }

boolean fill_input_buffer(j_decompress_ptr cinfo)
{
    MemorySource* src = reinterpret_cast<MemorySource*>(cinfo->src);
    size_t n = std::min<size_t>(kChunkSize, src->size - src->position);
    if (n == 0) {
        if (src->startOfInput) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->endedEarly = true;
        // An end-of-image marker in place of the missing data.
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    } else {
        std::memcpy(src->buffer, src->data + src->position, n);
        src->position += n;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->startOfInput = false;
    return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long count)
{
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    size_t n = size_t(count);
    while (n > src->bytes_in_buffer) {
        n -= src->bytes_in_buffer;
        (*src->fill_input_buffer)(cinfo);
    }
    src->next_input_byte += n;
    src->bytes_in_buffer -= n;
}

void term_source(j_decompress_ptr) {}

void jpeg_memory_src(j_decompress_ptr cinfo, const JOCTET* data, size_t length)
{
    if (cinfo->src == nullptr) {
        j_common_ptr common = reinterpret_cast<j_common_ptr>(cinfo);
        MemorySource* src =
            static_cast<MemorySource*>((*cinfo->mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(MemorySource)));
        src->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(common, JPOOL_PERMANENT, kChunkSize));
        cinfo->src = &src->pub;
    }
    MemorySource* src = reinterpret_cast<MemorySource*>(cinfo->src);
    src->pub.init_source = init_source;
    src->pub.fill_input_buffer = fill_input_buffer;
    src->pub.skip_input_data = skip_input_data;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = term_source;
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
    src->data = data;
    src->size = length;
    src->position = 0;
    src->startOfInput = true;
    src->endedEarly = false;
}

// --- the library calls, each under its own setjmp ---------------------------

// Compresses into block; *streamLength is 0 when the stream did not fit.
bool CompressCore(ErrorManager* err, jpeg_compress_struct* cinfo, const JOCTET* pixels, int width, int height,
                  int quality, bool fastDct, int smoothing, JOCTET* block, unsigned* streamLength)
{
    InstallErrorManager(err);
    cinfo->err = &err->pub;
    if (setjmp(err->jump)) {
        jpeg_destroy_compress(cinfo);
        return false;
    }
    jpeg_create_compress(cinfo);
    cinfo->image_width = JDIMENSION(width);
    cinfo->image_height = JDIMENSION(height);
    cinfo->input_components = 1;
    cinfo->in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    cinfo->smoothing_factor = smoothing;
    jpeg_memory_dest(cinfo, block);
    cinfo->dct_method = fastDct ? JDCT_IFAST : JDCT_ISLOW;
    jpeg_start_compress(cinfo, TRUE);
    for (int y = 0; y < height; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(y) * size_t(width));
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    *streamLength = jpeg_memory_dest_size(cinfo);
    jpeg_destroy_compress(cinfo);
    return true;
}

// Reads the header and sets up a grey output. The object stays created on success;
// on failure it is destroyed.
bool ReadHeaderCore(ErrorManager* err, jpeg_decompress_struct* cinfo, const JOCTET* data, size_t length, bool fastDct,
                    bool blockSmoothing, GreyConversion* conversion)
{
    InstallErrorManager(err);
    cinfo->err = &err->pub;
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    jpeg_create_decompress(cinfo);
    jpeg_memory_src(cinfo, data, length);
    jpeg_read_header(cinfo, TRUE);
    cinfo->dct_method = fastDct ? JDCT_IFAST : JDCT_ISLOW;
    cinfo->do_block_smoothing = blockSmoothing ? TRUE : FALSE;
    // The library converts grey, YCbCr and RGB to grey itself; CMYK (and YCCK, which
    // it turns into CMYK) is converted row by row here.
    *conversion = GreyConversion::None;
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) {
        cinfo->out_color_space = JCS_CMYK;
        // Adobe's writers store CMYK inverted.
        *conversion = cinfo->saw_Adobe_marker ? GreyConversion::InvertedCmyk : GreyConversion::Cmyk;
    } else {
        cinfo->out_color_space = JCS_GRAYSCALE;
    }
    jpeg_calc_output_dimensions(cinfo);
    return true;
}

void CmykRowToGrey(const JOCTET* cmyk, JOCTET* grey, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // Here each value is the part of the light that remains.
        const unsigned r = c * k / 255, g = m * k / 255, b = y * k / 255;
        grey[x] = JOCTET((r * 77 + g * 150 + b * 29 + 128) >> 8);
    }
}

// Decodes every row into out (output_width x output_height bytes) and destroys the
// object, also on failure.
bool ReadPixelsCore(ErrorManager* err, jpeg_decompress_struct* cinfo, JOCTET* out, GreyConversion conversion,
                    bool* endedEarly)
{
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    jpeg_start_decompress(cinfo);
    const JDIMENSION width = cinfo->output_width;
    JSAMPARRAY cmykRow = nullptr;
    if (conversion != GreyConversion::None)
        cmykRow = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, width * 4, 1);
    while (cinfo->output_scanline < cinfo->output_height) {
        JOCTET* target = out + size_t(cinfo->output_scanline) * width;
        JSAMPROW row = cmykRow != nullptr ? cmykRow[0] : target;
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1)
            ERREXIT(cinfo, JERR_INPUT_EOF);  // no suspension with a memory source
        if (cmykRow != nullptr) CmykRowToGrey(cmykRow[0], target, width, conversion == GreyConversion::InvertedCmyk);
    }
    jpeg_finish_decompress(cinfo);
    *endedEarly = reinterpret_cast<const MemorySource*>(cinfo->src)->endedEarly;
    jpeg_destroy_decompress(cinfo);
    return true;
}

int JpegMethod(int method) { return method == COMPRESSION_JPEG_DEFAULT_DCT ? COMPRESSION_JPEG_SLOW_DCT : method; }

}  // namespace

bool JpegCompress(HSTRING* pixels, int width, int height, int quality, int method, int smoothing)
{
    method = JpegMethod(method);
    if (method != COMPRESSION_JPEG_SLOW_DCT && method != COMPRESSION_JPEG_FAST_DCT) return false;
    if (width < 1 || height < 1 || uint64_t(width) * uint64_t(height) > pixels->Length) return false;
    // A zero-width write fails only on a read-only string: the stream must not land
    // in a buffer that is not ours to change.
    if (!pixels->WriteLongAt(0, 0, 0)) return false;
    std::unique_ptr<JOCTET[]> block(new (std::nothrow) JOCTET[kOutputBlockSize]);
    if (!block) return false;

    ErrorManager err;
    jpeg_compress_struct cinfo;
    unsigned length = 0;
    if (!CompressCore(&err, &cinfo, pixels->Buffer, width, height, std::clamp(quality, 0, 100),
                      method == COMPRESSION_JPEG_FAST_DCT, std::clamp(smoothing, 0, 100), block.get(), &length) ||
        length == 0)
        return false;
    if (length > pixels->MaximumSize() && !pixels->Reallocate(length, true)) return false;
    if (pixels->MaximumSize() < length) return false;
    std::memcpy(pixels->Buffer, block.get(), length);
    pixels->Length = length;
    pixels->Buffer[length] = 0;
    return true;
}

bool JpegDecompress(HSTRING* data, int method, int* width, int* height, bool blockSmoothing, bool* endedEarly)
{
    bool ended = false;
    if (endedEarly) *endedEarly = false;
    method = JpegMethod(method);
    if (method != COMPRESSION_JPEG_SLOW_DCT && method != COMPRESSION_JPEG_FAST_DCT) return false;
    const std::vector<JOCTET> stream(data->Buffer, data->Buffer + data->Length);
    if (!data->Copy("")) return false;
    *width = 0;
    *height = 0;

    ErrorManager err;
    jpeg_decompress_struct cinfo;
    GreyConversion conversion;
    if (!ReadHeaderCore(&err, &cinfo, stream.data(), stream.size(), method == COMPRESSION_JPEG_FAST_DCT, blockSmoothing,
                        &conversion))
        return false;
    const uint64_t size = uint64_t(cinfo.output_width) * cinfo.output_height;
    if (size == 0 || size > COMPRESSION_MAXIMUM_RESTORED_SIZE ||
        (size > data->MaximumSize() && !data->Reallocate(unsigned(size), true)) || data->MaximumSize() < size) {
        std::fprintf(stderr, "JPEG image of %u x %u pixels refused\n", cinfo.output_width, cinfo.output_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const int imageWidth = int(cinfo.output_width), imageHeight = int(cinfo.output_height);
    if (!ReadPixelsCore(&err, &cinfo, data->Buffer, conversion, &ended)) return false;
    if (endedEarly) *endedEarly = ended;
    data->Length = uint32_t(size);
    data->Buffer[data->Length] = 0;
    *width = imageWidth;
    *height = imageHeight;
    return true;
}
