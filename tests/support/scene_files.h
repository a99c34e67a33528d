// Camera files of a scene given as light at each point, written so that the
// program's colour conversion turns it back into that light: a grey comes out
// grey on every camera. For pictures a person judges by eye, and for checks of
// what the outputs hold.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "support/acceptance_cameras.h"

namespace rawvane::testing {

struct linear_rgb {
    double r = 0, g = 0, b = 0;  // 0 to 1
};

// The scene at a point of the frame: x from 0 to the frame's aspect (width
// over height), y from 0 at the top to 1 at the bottom.
using scene = std::function<linear_rgb(double x, double y)>;

// How tall a pixel of the camera is against its width: about 2 for the D1X, whose
// picture is 4016 x 1316 pixels; 1 for every other camera.
double pixel_aspect(const acceptance_camera& camera);

// A whole file of `camera` showing `scene` over its image. A white of 1 fills
// `exposure` of the sensor's range in the mosaic colour that responds to it
// most; the masked samples are 0.
std::vector<std::uint8_t> make_scene_file(const acceptance_camera& camera, const scene& light, double exposure);

// A chart a person can judge: saturated colours, grey steps, a grey ramp, a
// disc (round when the pixels are shown at their true aspect) and bars of
// falling width with sharp edges.
linear_rgb chart(double x, double y, double aspect);

}  // namespace rawvane::testing
