// The OpenGL entry points: libepoxy on the desktop (it serves OpenGL 3.3 core and OpenGL ES 3.0 contexts alike),
// the OpenGL ES 3.0 headers in the browser, where the context is always WebGL 2.
#pragma once
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace fe {

// Whether the current context is desktop OpenGL (else OpenGL ES), and its version as major * 10 + minor.
#ifdef __EMSCRIPTEN__
inline bool glIsDesktop() { return false; }
inline int glVersionNumber() { return 30; }
#else
inline bool glIsDesktop() { return epoxy_is_desktop_gl(); }
inline int glVersionNumber() { return epoxy_gl_version(); }
#endif

}  // namespace fe
