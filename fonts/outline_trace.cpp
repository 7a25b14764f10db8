// Boundary tracing: every side between an ink pixel and paper becomes a unit edge with the ink
// on its right; the edges of one shape are then chained into closed loops. Where two ink
// pixels of a shape meet only at a corner the walk turns right, round the pixel it came along,
// so loops touch there but never cross.
#include "fonts/outline_trace.h"

#include <array>
#include <cstddef>

namespace kf::fonts {
namespace {

// Directions counter-clockwise from east; a right turn is one step back.
enum Direction : int { kEast = 0, kNorth = 1, kWest = 2, kSouth = 3 };
constexpr int kDirections = 4;
constexpr std::array<int, kDirections> kStepX = {1, 0, -1, 0};
constexpr std::array<int, kDirections> kStepY = {0, 1, 0, -1};

int RightOf(int d) { return (d + kDirections - 1) % kDirections; }
int LeftOf(int d) { return (d + 1) % kDirections; }
std::uint8_t Bit(int d) { return static_cast<std::uint8_t>(1u << d); }

// Each pixel's shape number (edge-connected ink), -1 for paper; shapes numbered in reading
// order of their first pixel.
std::vector<int> LabelShapes(const PixelGrid& grid, int& shapes) {
  const std::size_t cells = static_cast<std::size_t>(grid.width) * grid.height;
  std::vector<int> label(cells, -1);
  std::vector<int> stack;
  shapes = 0;
  for (int r = 0; r < grid.height; ++r) {
    for (int c = 0; c < grid.width; ++c) {
      const std::size_t at = static_cast<std::size_t>(r) * grid.width + c;
      if (!grid.At(c, r) || label[at] >= 0) continue;
      label[at] = shapes;
      stack.push_back(static_cast<int>(at));
      while (!stack.empty()) {
        const int here = stack.back();
        stack.pop_back();
        const int hc = here % grid.width;
        const int hr = here / grid.width;
        for (int d = 0; d < kDirections; ++d) {
          const int nc = hc + kStepX[d];
          const int nr = hr - kStepY[d];
          if (!grid.At(nc, nr)) continue;
          const std::size_t next = static_cast<std::size_t>(nr) * grid.width + nc;
          if (label[next] >= 0) continue;
          label[next] = shapes;
          stack.push_back(static_cast<int>(next));
        }
      }
      ++shapes;
    }
  }
  return label;
}

// The unit edges of one shape: for each grid corner, the directions of the edges leaving it.
class EdgeSet {
 public:
  explicit EdgeSet(const PixelGrid& grid)
      : columns_(grid.width + 1),
        out_(static_cast<std::size_t>(grid.width + 1) * (grid.height + 1), 0) {}

  // The sides of pixel (col, row) that face paper, each leaving its corner in ink-on-right
  // order; `visit` is called with each edge's corner and direction.
  template <typename Visit>
  static void ForPaperSides(const PixelGrid& grid, int col, int row, Visit visit) {
    const int top = grid.height - row;  // y of the pixel's top edge
    if (!grid.At(col, row - 1)) visit(GridPoint{col, top}, kEast);
    if (!grid.At(col + 1, row)) visit(GridPoint{col + 1, top}, kSouth);
    if (!grid.At(col, row + 1)) visit(GridPoint{col + 1, top - 1}, kWest);
    if (!grid.At(col - 1, row)) visit(GridPoint{col, top - 1}, kNorth);
  }

  void Add(GridPoint p, int d) { out_[Index(p)] |= Bit(d); }
  bool Has(GridPoint p, int d) const { return (out_[Index(p)] & Bit(d)) != 0; }
  void Remove(GridPoint p, int d) { out_[Index(p)] &= static_cast<std::uint8_t>(~Bit(d)); }

  // The edge a walk arriving at `p` heading `d` goes on along: right, straight, then left.
  int Next(GridPoint p, int d) const {
    for (const int turn : {RightOf(d), d, LeftOf(d)})
      if (Has(p, turn)) return turn;
    return -1;  // cannot happen: every corner has as many edges out as in
  }

 private:
  std::size_t Index(GridPoint p) const {
    return static_cast<std::size_t>(p.y) * columns_ + static_cast<std::size_t>(p.x);
  }
  int columns_;
  std::vector<std::uint8_t> out_;
};

// The loop through the edge leaving `start` heading `d`, as its corners; its edges are removed.
Contour WalkLoop(EdgeSet& edges, GridPoint start, int d) {
  Contour corners;
  GridPoint at = start;
  int heading = d;
  std::vector<std::pair<GridPoint, int>> walked;
  while (true) {
    walked.emplace_back(at, heading);
    at = GridPoint{at.x + kStepX[heading], at.y + kStepY[heading]};
    const int next = edges.Next(at, heading);
    if (next < 0) break;
    if (next != heading) corners.push_back(at);
    heading = next;
    if (at == start && heading == d) break;
  }
  for (const auto& [corner, direction] : walked) edges.Remove(corner, direction);
  return corners;
}

}  // namespace

std::vector<Contour> TraceOutlines(const PixelGrid& grid) {
  std::vector<Contour> contours;
  if (grid.width <= 0 || grid.height <= 0 ||
      grid.ink.size() != static_cast<std::size_t>(grid.width) * grid.height)
    return contours;
  int shapes = 0;
  const std::vector<int> label = LabelShapes(grid, shapes);
  EdgeSet edges(grid);
  for (int r = 0; r < grid.height; ++r)
    for (int c = 0; c < grid.width; ++c)
      if (grid.At(c, r))
        EdgeSet::ForPaperSides(grid, c, r, [&](GridPoint p, int d) { edges.Add(p, d); });
  // Shape by shape in the order they were numbered; a shape's first pixel has paper above, so
  // the first loop through it is the outer one and every later loop of the shape a hole.
  std::vector<std::vector<int>> pixelsOfShape(static_cast<std::size_t>(shapes));
  for (std::size_t at = 0; at < label.size(); ++at)
    if (label[at] >= 0)
      pixelsOfShape[static_cast<std::size_t>(label[at])].push_back(static_cast<int>(at));
  for (const std::vector<int>& pixels : pixelsOfShape) {
    for (const int at : pixels) {
      EdgeSet::ForPaperSides(grid, at % grid.width, at / grid.width, [&](GridPoint p, int d) {
        if (edges.Has(p, d)) contours.push_back(WalkLoop(edges, p, d));
      });
    }
  }
  return contours;
}

}  // namespace kf::fonts
