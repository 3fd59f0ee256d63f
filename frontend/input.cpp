// The window's input: SDL's mouse, touch, key, pad and window events mapped onto the runtime's pointers, keys
// and tilt, and the pause when the player looks away.
#include <algorithm>
#include <cmath>

#include "frontend/frontend_impl.h"

namespace fe {

// A reading that is not a number counts as level, since std::clamp would let it through. The value
// stays until the next call; updateTilt() uses it when neither keys nor stick give a direction.
void Frontend::setSensorTilt(float x) { d_->sensorTilt = std::isfinite(x) ? std::clamp(x, -1.0f, 1.0f) : 0.0f; }

void Frontend::handleEvent(const SDL_Event& e) {
    Impl& d = *d_;
    switch (e.type) {
        case SDL_QUIT: d.rt.quit(); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // A repeated press of F11 and its release fall through to key(), which has no case for
            // it.
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) toggleFullscreen();
            else d.key(e.key.keysym.sym, e.type == SDL_KEYDOWN, e.key.repeat != 0);
            break;
        case SDL_TEXTINPUT: d.rt.input.type(e.text.text); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: d.mouseButton(e.button, e.type == SDL_MOUSEBUTTONDOWN); break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP: d.finger(e.tfinger, e.type == SDL_FINGERDOWN); break;
        case SDL_MOUSEMOTION:
            // SDL also reports touches as mouse events; those are dropped here and in
            // mouseButton(), as the finger events already carry them. Motion counts only while the
            // left button is held.
            if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK)) {
                float px, py;
                d.toPixels(float(e.motion.x), float(e.motion.y), px, py);
                d.pointerMoved(-1, px, py);
            }
            break;
        case SDL_FINGERMOTION: {
            float px, py;
            long id;
            d.fingerPixels(e.tfinger, px, py, id);
            d.pointerMoved(id, px, py);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED: d.padAdded(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: d.padRemoved(e.cdevice.which); break;
        case SDL_CONTROLLERAXISMOTION:
            // SDL's axis runs from -32768 to 32767, so this can fall a hair below -1; updateTilt()
            // clamps it and applies the dead zone.
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) d.stick = e.caxis.value / 32767.0f;
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: d.padButton(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN); break;
        case SDL_WINDOWEVENT: d.windowEvent(e.window); break;
        default: break;
    }
}

void Frontend::Impl::mouseButton(const SDL_MouseButtonEvent& e, bool down) {
    if (e.button != SDL_BUTTON_LEFT || e.which == SDL_TOUCH_MOUSEID) return;
    float px, py;
    toPixels(float(e.x), float(e.y), px, py);
    if (down) pointerDown(-1, px, py);
    else pointerUp(-1, px, py);
}

void Frontend::Impl::fingerPixels(const SDL_TouchFingerEvent& e, float& px, float& py, long& id) {
    int w, h;
    drawableSize(w, h);
    // SDL gives a finger's place as a share of the window with y down, so it scales straight to
    // the drawable without toPixels(). In a drawable 720 high, y 0.25 becomes 540.
    px = e.x * w;
    py = (1.0f - e.y) * h;
    id = static_cast<long>(e.fingerId & 0x7FFFFFFF) + 1;   // never 0, the id of no pointer
}

void Frontend::Impl::finger(const SDL_TouchFingerEvent& e, bool down) {
    float px, py;
    long id;
    fingerPixels(e, px, py, id);
    if (down) pointerDown(id, px, py);
    else pointerUp(id, px, py);
}

void Frontend::Impl::pointerDown(long id, float px, float py) {
    eng::Button* b = hit(px, py);
    router.down(id, b);
    // The scene takes one pointer at a time: a second finger on no control is left out until the
    // first lifts.
    if (b || scenePointer != 0) return;
    scenePointer = id;
    pointerMoved(id, px, py);
}

void Frontend::Impl::pointerUp(long id, float px, float py) {
    if (router.holding(id)) router.up(id, hit(px, py));
    if (id != scenePointer) return;
    // The last place is recorded while the id still matches. pointerMoved() also sets `held`, so
    // clearing it has to come afterwards.
    pointerMoved(id, px, py);
    scenePointer = 0;
    rt.input.scene.held = false;
}

void Frontend::Impl::pointerMoved(long id, float px, float py) {
    // A pointer that went down on a button stops here, so dragging it does not move the scene's
    // pointer.
    if (id != scenePointer) return;
    int w, h;
    drawableSize(w, h);
    if (w <= 0 || h <= 0) return;
    rt.input.scene.held = true;
    // A share of the drawable's width and height, with y up from the bottom edge; it is not
    // clamped.
    rt.input.scene.at = {px / float(w), py / float(h)};
    rt.input.scene.aspect = float(w) / float(h);
}

void Frontend::Impl::padAdded(int which) {
    // SDL sends a controller's events only once it is opened. `which` is a device index here, but
    // an instance id in padRemoved(), which is why that one compares instance ids.
    if (SDL_GameController* p = SDL_GameControllerOpen(which)) pads.push_back(p);
}

void Frontend::Impl::padRemoved(SDL_JoystickID which) {
    for (auto it = pads.begin(); it != pads.end(); ++it)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == which) {
            SDL_GameControllerClose(*it);
            pads.erase(it);
            // Cleared so that the tilt does not stay on after the pad has gone. These fields are
            // shared by all pads, so another pad's held direction is dropped too.
            stick = 0;
            padLeft = padRight = false;
            return;
        }
}

void Frontend::Impl::padButton(Uint8 button, bool down) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_BACK:
        case SDL_CONTROLLER_BUTTON_B: rt.input.setKey(eng::Key::Escape, down); break;
        // The flag feeds updateTilt(), and the key state lets the runtime see an arrow key.
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: padLeft = down; rt.input.setKey(eng::Key::Left, down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: padRight = down; rt.input.setKey(eng::Key::Right, down); break;
        case SDL_CONTROLLER_BUTTON_A:
        case SDL_CONTROLLER_BUTTON_START:
            rt.input.setKey(eng::Key::Enter, down);
            if (down) pressStart();
            break;
        default: break;
    }
}

void Frontend::Impl::windowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
        // Losing the focus pauses the ride but goes on drawing. Nothing here answers the focus
        // coming back, so the ride stays paused until the player resumes it.
        case SDL_WINDOWEVENT_FOCUS_LOST: interrupt(false); break;
        case SDL_WINDOWEVENT_MINIMIZED: case SDL_WINDOWEVENT_HIDDEN: interrupt(true); break;
        case SDL_WINDOWEVENT_RESTORED: case SDL_WINDOWEVENT_SHOWN: comeBack(); break;
        default: break;
    }
    if (e.event == SDL_WINDOWEVENT_MOVED) {   // perhaps onto another display
        readRefreshRate();
        capWindowSize();
    }
    if (e.event == SDL_WINDOWEVENT_EXPOSED || e.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        canvasValid = false;   // the window's picture may be lost: the next frame is drawn whole
}

void Frontend::Impl::interrupt(bool hidden) {
    releaseEverything();
    // A minimised window may bring both a lost focus and a minimise event. The second finds the
    // time already stopped, skips the pause button and only goes on to the commit and the hold.
    if (rt.time.timeScale > 0.001f) {
        int w, h;
        drawableSize(w, h);
        std::vector<UiItem> items = layoutUi(rt, w, h);
        // The names are tried in order and the search ends at the first button found, so one
        // interruption makes at most one click.
        for (const char* op : {"OnPausebtnClik", "pause"})
            if (eng::Button* b = findShownButton(items, op, true)) {
                PointerRouter::click(*b);
                break;
            }
    }
    rt.prefs().commit();
    if (hidden && !away) {
        away = true;
        audio.hold(true);
    }
}

void Frontend::Impl::comeBack() {
    // A restore and a show event can both arrive; the second finds nothing to undo.
    if (!away) return;
    away = false;
    audio.hold(false);
    lastCounter = SDL_GetPerformanceCounter();   // the time away is no frame's time
    lastPresent = 0;
    pacer.reset();
    scaler.reset();
    canvasValid = false;
}

// With a window of 1280 x 720 points and a drawable of 2560 x 1440 pixels, the point (100, 50)
// becomes (200, 1340). A window side of 0 skips the division.
void Frontend::Impl::toPixels(float wx, float wy, float& px, float& py) const {
    int ww, wh, dw, dh;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    px = ww > 0 ? wx * dw / ww : wx;
    py = dh - (wh > 0 ? wy * dh / wh : wy);
}

// The interface is laid out afresh for each call, so the test is against the controls as they are
// now and not as last drawn.
eng::Button* Frontend::Impl::hit(float px, float py) {
    int w, h;
    drawableSize(w, h);
    return hitTest(layoutUi(rt, w, h), px, py);
}

void Frontend::Impl::pressStart() {
    int w, h;
    drawableSize(w, h);
    if (eng::Button* b = findShownButton(layoutUi(rt, w, h), "startbtnclick", true)) PointerRouter::click(*b);
    // The store is committed whether or not a start button was found.
    rt.prefs().commit();
}

void Frontend::Impl::setKey(eng::Key k, bool down, bool repeat) {
    rt.input.setKey(k, down);
    if (down && !repeat) rt.input.tap(k);
}

void Frontend::Impl::key(SDL_Keycode k, bool down, bool repeat) {
    using eng::Key;
    // The arrows, A and D also set flags of their own, which updateTilt() reads; the other keys go
    // to the runtime alone. Holding Enter or Space presses the start button once, as repeats are
    // filtered out.
    switch (k) {
        case SDLK_ESCAPE: case SDLK_AC_BACK: setKey(Key::Escape, down, repeat); break;
        case SDLK_LEFT: left = down; setKey(Key::Left, down, repeat); break;
        case SDLK_RIGHT: right = down; setKey(Key::Right, down, repeat); break;
        case SDLK_a: keyA = down; setKey(Key::A, down, repeat); break;
        case SDLK_d: keyD = down; setKey(Key::D, down, repeat); break;
        case SDLK_UP: setKey(Key::Up, down, repeat); break;
        case SDLK_BACKSPACE: setKey(Key::Backspace, down, repeat); break;
        case SDLK_DOWN: setKey(Key::Down, down, repeat); break;
        case SDLK_RETURN: case SDLK_KP_ENTER:
            setKey(Key::Enter, down, repeat);
            if (down && !repeat) pressStart();
            break;
        case SDLK_SPACE:
            setKey(Key::Space, down, repeat);
            if (down && !repeat) pressStart();
            break;
        default: break;
    }
}

// Used when the player looks away, since the releases may then never reach this window. The
// sensor's tilt is kept, because it is a reading and not something held down.
void Frontend::Impl::releaseEverything() {
    router.releaseAll();
    scenePointer = 0;
    rt.input.scene.held = false;
    for (int k = 0; k < static_cast<int>(eng::Key::Count); ++k) rt.input.setKey(static_cast<eng::Key>(k), false);
    left = right = keyA = keyD = padLeft = padRight = false;
    stick = 0;
}

void Frontend::Impl::updateTilt() {
    // Opposite directions held together cancel to 0, and the stick and then the sensor are asked
    // as if no key were down.
    float x = float((right || keyD || padRight) ? 1 : 0) - float((left || keyA || padLeft) ? 1 : 0);
    // The stick's first 0.2 is a dead zone, and the rest is stretched so that the tilt starts from
    // 0 at its edge: 0.6 gives 0.5, and -1 still gives -1.
    if (x == 0 && std::fabs(stick) > 0.2f) x = std::clamp((std::fabs(stick) - 0.2f) / 0.8f, 0.0f, 1.0f) * (stick < 0 ? -1.f : 1.f);
    if (x == 0) x = sensorTilt;
    rt.input.acceleration.x = x;
}

}  // namespace fe
