#pragma once

#include <QImage>
#include <QPainter>

#include "framework/view/scene.hpp"

namespace fw::qt {

// Replays a recorded scene with QPainter: quads with radii and borders,
// shadows, paths, images, icon masks and text, each in its content mask.
void paint_scene(const Scene& scene, QPainter& painter);

// The scene on a transparent image of its viewport's size.
QImage render_scene(const Scene& scene);

// A Qt view of an image's pixels, valid while the image lives.
QImage qt_image(const Image& image);

}  // namespace fw::qt
