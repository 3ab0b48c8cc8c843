#pragma once
// The JPEG methods (3 to 5) over libjpeg's IJG interface: in-place wrappers on an
// HSTRING, with libjpeg writing to and reading from memory and an error manager that
// hands a fatal error back as a false result instead of ending the program.
//
// The uncompressed form is 8-bit grey: width x height bytes, rows from the top.

class HSTRING;

// Replaces width x height grey pixels by a baseline JPEG stream (method 3 or 5: slow
// integer DCT, 4: fast integer DCT); quality and smoothing are clamped to 0 to 100.
// False, with the pixels kept, for any other method, pixels fewer than
// width x height, a library error, or a stream of 1 MB or more.
bool JpegCompress(HSTRING* pixels, int width, int height, int quality, int method, int smoothing);
// Replaces a JPEG stream by its pixels, converted to grey whatever the stream's
// colour space, and reports the size. A stream that ends early decodes with the
// library's premature-end warning (endedEarly, when given, is then set: the rows
// past the end are the library's filling); an image larger than
// COMPRESSION_MAXIMUM_RESTORED_SIZE pixels is refused before anything is allocated.
bool JpegDecompress(HSTRING* data, int method, int* width, int* height, bool blockSmoothing,
                    bool* endedEarly = nullptr);
