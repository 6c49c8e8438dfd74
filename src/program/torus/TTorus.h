// CTorus: a flat-shaded torus turning and drifting over a still noise
// background, drawn by a small software pipeline: three transforms, a depth
// sort by face centre, a screen-space back-face test, one intensity per face
// and a 16.16 triangle filler.
#pragma once

#include <cstdint>

#include "presentation/_display.h"
#include "presentation/_surface.h"
#include "presentation/_window.h"
#include "_dxmath.h"

struct TorusFace {
  std::int32_t Corner[4];  // vertex numbers; the boundary runs 0, 1, 3, 2
  Vector3 Normal;          // set per frame in the draw list only
  Vector3 Centre;          // mean of the corners
};

// Created zero-filled (`new CTorus()`); Prepare gives it its data.
class CTorus {
 public:
  static constexpr int RingSteps = 32;  // around the ring
  static constexpr int TubeSteps = 16;  // around the tube
  static constexpr int VertexCount = RingSteps * TubeSteps;
  static constexpr int FaceCount = VertexCount;
  static constexpr int BackgroundWidth = 320;
  static constexpr int BackgroundHeight = 200;
  static constexpr int NoiseRow = 322;  // seed row length
  static constexpr int NoiseSize = 78081;
  static constexpr int BackgroundOffset = 960;  // three 320-wide rows skipped
  static constexpr std::int32_t FirstTime = 5000000;
  static constexpr std::int32_t TimeStep = 15000;

  Matrix4 Matrix;                // world x view x projection once a frame is transformed
  TorusFace Faces[FaceCount];    // the mesh, model space
  TorusFace DrawList[FaceCount + 1];  // numbered 1..FaceCount; entry 0 unused
  Vector3 Vertices[VertexCount];  // model space
  Vector3 Projected[VertexCount];  // per frame: (screen column, screen row, depth)
  std::uint8_t Noise[NoiseSize];
  std::uint8_t Background[BackgroundHeight][BackgroundWidth];

  // MakeNoise(18), the background cut, the vertices and the faces. Draws
  // 322 + 77439 numbers from the shared generator.
  void Prepare(CWindow* window, CDisplay* display);
  // The frame loop with one DrawFrame per frame, t from FirstTime up by TimeStep.
  bool Run(CWindow* window, CDisplay* display, std::int32_t seconds);

  // Noise buffer: a random seed row of 0s and 200s, then one forward
  // smoothing pass with a random term below n.
  void MakeNoise(std::uint8_t n);

  // One frame body at animation time t: background, transform, faces.
  void DrawFrame(CDisplay& display, std::int32_t t);
  // Every pixel of the back buffer from the background, in shades of green.
  void DrawBackground(CDisplay& display) const;
  // Builds Matrix for time t and takes the vertices to Projected as
  // (screen column, screen row, depth).
  void Transform(std::int32_t t);
  // Refills DrawList in mesh order, sorts it far to near and draws every
  // face that faces the camera as two triangles.
  void DrawFaces(CDisplay& display);
  // Sorts DrawList[lo..hi] (within 1..FaceCount) by centre z, largest
  // first, equal depths in the order a Hoare quicksort's exchanges leave
  // them: sorted as keys, then each record moved once.
  void SortFaces(std::uint16_t lo, std::uint16_t hi);

  // Columns x1..x2 (either order, clipped to 0..319) of row y, which the
  // caller keeps within 0..199.
  static void HLine(CDisplay& display, std::int32_t x1, std::int32_t x2, std::int32_t y,
                    std::uint32_t colour);
  // Fills a triangle given in any vertex order, clipped to the back buffer.
  // Edges are 16.16 accumulators; rows run from the top vertex to the bottom
  // one, the middle vertex's row belonging to the lower half.
  static void FillTriangle(CDisplay& display, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                           std::int32_t y2, std::int32_t x3, std::int32_t y3,
                           std::uint32_t colour);

  // True when the screen triangle p0, p1, p2 turns the visible way; an
  // edge-on face (zero area) is not visible.
  static bool FacesCamera(const Vector3& p0, const Vector3& p1, const Vector3& p2);
  // Round(|n.z| * 127), 0..127, ties to even.
  static std::int32_t Intensity(const Vector3& normal);
  // The two ramps of a face: triangle 0-1-2 (red to yellow) and 2-3-1
  // (blue to magenta).
  static std::uint32_t Colour1(const CSurface& surface, std::int32_t intensity);
  static std::uint32_t Colour2(const CSurface& surface, std::int32_t intensity);
  // Green at twice the background byte.
  static std::uint32_t BackgroundColour(const CSurface& surface, std::uint8_t value);
};
