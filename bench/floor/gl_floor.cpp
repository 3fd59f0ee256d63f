// The floor of memory under which no windowed GL program of the game's size goes on this driver: a hidden
// window with an OpenGL 3.3 core context and a 1280x720 off-screen target that is cleared and finished every
// frame, as the drawing benchmark does, with nothing drawn. With "triangle" it also draws one triangle a frame with the
// plainest shader pair, the least a core-profile program can draw with: a software renderer then loads and
// runs its shader compiler, as every program that draws anything does. scripts/bench.sh measures the peak
// resident memory of both next to the game's. Usage: gl_floor [FRAMES] [WIDTHxHEIGHT] [triangle]
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const char* kVs = "#version 330 core\n"
                  "void main() { gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1), 0.0, 1.0); }\n";
const char* kFs = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0, 0.5, 0.2, 1.0); }\n";

GLuint compile(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
}

// The plainest program: a fixed triangle in one colour; 0 when the driver refuses it.
GLuint triangleProgram() {
    GLuint v = compile(GL_VERTEX_SHADER, kVs), f = compile(GL_FRAGMENT_SHADER, kFs), p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(p);
        return 0;
    }
    return p;
}
// A colour and a depth-stencil buffer of w x h bound as the frame's target, as the game draws off screen.
void bindOffscreenTarget(int w, int h) {
    GLuint fbo, rb[2];
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(2, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
}

// The triangle covers the frame: its middle is drawn in its colour. One pixel is read: the drawing benchmark
// reads nothing back, and a frame's copy would be memory that the floor holds and the game does not.
bool middleDrawn(int w, int h) {
    unsigned char mid[4] = {};
    glReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, mid);
    return mid[0] >= 200;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 300, w = 1280, h = 720;
    if (argc > 2 && std::sscanf(argv[2], "%dx%d", &w, &h) != 2) return 2;
    const bool triangle = argc > 3 && std::strcmp(argv[3], "triangle") == 0;
    if (argc > 3 && !triangle) {
        std::fprintf(stderr, "gl_floor: the third argument may only be \"triangle\"\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "gl_floor: %s\n", SDL_GetError());
        return 3;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* win = SDL_CreateWindow("floor", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext gl = win ? SDL_GL_CreateContext(win) : nullptr;
    if (!gl) {
        std::fprintf(stderr, "gl_floor: %s\n", SDL_GetError());
        return 3;
    }
    bindOffscreenTarget(w, h);
    GLuint program = 0, vao = 0;
    if (triangle) {
        program = triangleProgram();
        if (!program) {
            std::fprintf(stderr, "gl_floor: the triangle's shaders were refused\n");
            return 3;
        }
        glGenVertexArrays(1, &vao);   // a core context draws only with a vertex array bound
    }
    for (int i = 0; i < frames; ++i) {
        glViewport(0, 0, w, h);
        glClearColor(0.5f, 0.7f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (triangle) {
            glUseProgram(program);
            glBindVertexArray(vao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        glFinish();
    }
    if (triangle) {
        if (!middleDrawn(w, h)) {
            std::fprintf(stderr, "gl_floor: the triangle was not drawn\n");
            return 3;
        }
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
    }
    std::printf("floor %dx%d%s: %d frames (%s)\n", w, h, triangle ? ", one triangle" : "", frames,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}
