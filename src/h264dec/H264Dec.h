#pragma once
// The decoder library's interface: three C functions that the program resolves
// by name from libH264_D1.so, and the 48-byte context the caller owns and hands
// to every call. Any library that offers these three functions with the same
// results can replace ours.
//
// Context: 12 little-endian 32-bit words, zeroed by the caller before the first
// call.
//   words 0-3   the library's (ours keeps its state pointer in words 0-1)
//   word 4      the library's: non-zero while the library holds state in the
//               context; the caller calls PT_H264dec_Uninit at the end only
//               when it is set
//   word 5      a setting of the library; the caller sets 1
//   word 6      output format: H264DEC_FORMAT_RGB24 (3) = packed blue, green,
//               red, top line first; H264DEC_FORMAT_YUV420 (0) = planar Y
//               (width x height), then U, then V (a quarter of that each)
//   words 7-8   the library's: width and height of the last picture written
//   word 9      the library's
//   words 10-11 announced width and height: a caller that knows the size the
//               frame header announces stores it here before each call; a
//               decoded picture of another size is refused. 0 = not checked.
//
// A picture of 480 or 576 lines is written as two fields one after the other:
// the first field's lines (in display order) in the upper half of the picture,
// the second field's lines in the lower half. The output buffer must hold
// H264DEC_OUTPUT_BYTES; a picture larger than 720 x 576 is refused before
// anything is written.
#include <cstddef>
#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    H264DEC_CONTEXT_WORDS = 12,
    H264DEC_CONTEXT_BYTES = 48,

    H264DEC_WORD_IN_USE = 4,
    H264DEC_WORD_SETTING = 5,
    H264DEC_WORD_FORMAT = 6,
    H264DEC_WORD_LAST_WIDTH = 7,
    H264DEC_WORD_LAST_HEIGHT = 8,
    H264DEC_WORD_EXPECT_WIDTH = 10,
    H264DEC_WORD_EXPECT_HEIGHT = 11,

    H264DEC_FORMAT_YUV420 = 0,
    H264DEC_FORMAT_RGB24 = 3,

    H264DEC_MAX_WIDTH = 720,
    H264DEC_MAX_HEIGHT = 576,
    H264DEC_OUTPUT_BYTES = 720 * 576 * 3,
};

// Results of PT_H264dec_GetOneFrame.
enum {
    H264DEC_PICTURE = 0,       // a picture was written into the output buffer (5 means the same)
    H264DEC_PICTURE_ALT = 5,
    H264DEC_CALL_AGAIN = 1,    // call again with the same input (ours never asks)
    H264DEC_NO_PICTURE = 2,    // input taken, no picture from it (e.g. a first field)
    H264DEC_REFUSED = 3,       // a picture was decoded but its size is refused; nothing written
    H264DEC_DECODE_ERROR = 4,  // the input could not be decoded
    H264DEC_BAD_CALL = -1,     // null pointer, empty input or unknown output format
    H264DEC_RESET = -5,        // the context holds no decoder: Uninit, Init and call again
};

// Returns 0 on success.
typedef int (*PT_H264dec_Init_Fn)(void* context);
typedef void (*PT_H264dec_Uninit_Fn)(void* context);
// data: the frame's bytes behind its 40-byte header, length their count.
// output: at least H264DEC_OUTPUT_BYTES bytes.
typedef int (*PT_H264dec_GetOneFrame_Fn)(void* context, const unsigned char* data, int length,
                                         unsigned char* output);

// ---- Internal to this program ----------------------------------------------
// The three functions above are the library's whole contract: a library that
// offers only them can replace ours. Ours also hands out a planar picture
// where it decoded it, so a caller that draws from 4:2:0 pictures copies none;
// callers look these up by name and do without them when they are missing.

// A decoded picture where the library holds it, top line first. For 480 and
// 576 lines the fields are interleaved: the first field's lines are those of
// parity firstField (0 = lines 0, 2, 4 ...), the second field's the others.
typedef struct H264DecFrame {
    const unsigned char* plane[3]; // Y, U, V
    int stride[3];                 // bytes from one line of a plane to the next
    int width, height;
    int firstField;
    void* handle;                  // the library's, until PT_H264dec_ReleaseFrame
} H264DecFrame;

// Decodes like PT_H264dec_GetOneFrame, with its results. With a picture (0),
// *frame describes it, planar 4:2:0 whatever output format the context
// names (a caller drawing RGB turns only what it shows into RGB); it stays
// valid, whatever the context does meanwhile (later calls, Uninit), until the
// caller gives it back with PT_H264dec_ReleaseFrame, which the caller does
// before it unloads the library. The library frees what it keeps for reuse
// when it is unloaded.
typedef int (*PT_H264dec_GetOneFrameRef_Fn)(void* context, const unsigned char* data, int length,
                                            H264DecFrame* frame);
typedef void (*PT_H264dec_ReleaseFrame_Fn)(H264DecFrame* frame);

#ifdef __cplusplus
}
#endif
