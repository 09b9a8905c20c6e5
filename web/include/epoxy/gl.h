// The browser's GL is WebGL 2 (OpenGL ES 3.0): the renderer's calls under the header name the
// desktop build uses, plus the few desktop-only calls mapped onto their ES forms.
#pragma once
#include <GLES3/gl3.h>

inline void glDrawBuffer(GLenum buf) { glDrawBuffers(1, &buf); }
// WebGL multisamples whenever the framebuffer has samples; dithering (on by default) stands in
// for the desktop's switch so enabling it is a harmless no-op.
#define GL_MULTISAMPLE GL_DITHER
