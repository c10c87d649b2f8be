#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

// libjpeg reports a fatal error by calling error_exit, which must not
// return; ours jumps back to the step that called into the library (each
// step sets the jump with setjmp and keeps no C++ objects with destructors
// in the frames a jump leaves). Warnings are not printed: damaged files are
// expected.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

inline void JumpOnJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

inline void IgnoreJpegMessage(j_common_ptr, int) {}

inline void InstallJpegErrorManager(JpegErrorManager& errors) {
    jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpOnJpegError;
    errors.base.emit_message = IgnoreJpegMessage;
}
