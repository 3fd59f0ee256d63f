// Animated scenery: spinners and scrolling water. Each turns its own object about its own local axes, or sets
// the texture offset of the mesh renderer on its own object. Angles per second follow the scaled frame time
// (they stop at time scale 0); angles per frame are applied unchanged every frame.
#pragma once

#include "engine/runtime.h"

namespace track {

// +speed per second about each Forward axis, -speed about each Reverse axis.
class Rotator : public eng::Script {
    ENG_SCRIPT(Rotator)
public:
    float speed = 5;
    bool ForwardX = false, ForwardY = false, ForwardZ = false;
    bool ReverseX = false, ReverseY = false, ReverseZ = false;
    void update() override;
};

// rotateSpeed per frame about the first set axis of X, Y, Z.
class RotateCheckpoint : public eng::Script {
    ENG_SCRIPT(RotateCheckpoint)
public:
    float rotateSpeed = 2;
    bool rotateX = false, rotateY = false, rotateZ = false;
    void update() override;
};

// Texture offset (t x speed, 0), t the scaled game time.
class MovingTextureReverse : public eng::Script {
    ENG_SCRIPT(MovingTextureReverse)
public:
    float speed = 0;
    void update() override;
};

// Texture offset (-(t x speed), 0).
class MovingTextures_2 : public eng::Script {
    ENG_SCRIPT(MovingTextures_2)
public:
    float speed = 0;
    void update() override;
};

class RotateYAxis : public eng::Script {   // Y, -70 per second
    ENG_SCRIPT(RotateYAxis)
public:
    void update() override;
};

class rotatefan : public eng::Script {   // X, 300 per second
    ENG_SCRIPT(rotatefan)
public:
    void update() override;
};

class checkPointRotate : public eng::Script {   // Z, 100 per second
    ENG_SCRIPT(checkPointRotate)
public:
    void update() override;
};

class check_rotate : public eng::Script {   // Z, 30 per second
    ENG_SCRIPT(check_rotate)
public:
    void update() override;
};

class rotate : public eng::Script {   // Z, 3 per frame
    ENG_SCRIPT(rotate)
public:
    void update() override;
};

class coinrotate : public eng::Script {   // Y, 10 per frame
    ENG_SCRIPT(coinrotate)
public:
    void update() override;
};

// Placed on water surfaces with no behaviour of its own.
class MovingTextures : public eng::Script {
    ENG_SCRIPT(MovingTextures)
};

}  // namespace track
