#include "standin/addon/congruence.h"

#include <algorithm>
#include <numbers>
#include <optional>

namespace standin {
namespace {

using Point = std::complex<double>;

constexpr double tolerance = 0.01 + 1e-9;
// A turn that is guessed from one pair of points can be off by a few tolerances at the others.
constexpr double reach = 4 * tolerance;

// For each turned point, the point of `sorted` that lies near it; empty when one has none.
std::optional<Figure> partners(const Figure& from, Point turn, const Figure& sorted) {
  Figure found;
  std::vector<bool> taken(sorted.size());
  for (const Point point : from) {
    const Point turned = turn * point;
    auto at = std::ranges::lower_bound(sorted, turned.real() - reach, {},
                                       [](Point p) { return p.real(); });
    for (;; ++at) {
      if (at == sorted.end() || at->real() > turned.real() + reach) return std::nullopt;
      if (std::norm(*at - turned) <= reach * reach &&
          !taken[static_cast<std::size_t>(at - sorted.begin())])
        break;
    }
    taken[static_cast<std::size_t>(at - sorted.begin())] = true;
    found.push_back(*at);
  }
  return found;
}

// The turn with the least squared error, if that is within the tolerance everywhere.
std::optional<double> best_turn(const Figure& from, const Figure& onto) {
  Point sum;
  for (std::size_t i = 0; i < from.size(); ++i) sum += onto[i] * std::conj(from[i]);
  const double angle = std::arg(sum);
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (std::abs(std::polar(1.0, angle) * from[i] - onto[i]) > tolerance) return std::nullopt;
  }
  constexpr double almost_zero = 1e-3;
  return angle < -almost_zero ? angle + 2 * std::numbers::pi : angle;
}

}  // namespace

std::vector<double> congruent_turns(const Figure& from, const Figure& onto) {
  if (from.empty() || from.size() != onto.size()) return {};
  Figure sorted = onto;
  std::ranges::sort(sorted, {}, [](Point p) { return p.real(); });

  // The outermost point fixes a turn most sharply.
  const Point anchor = *std::ranges::max_element(from, {}, [](Point p) { return std::abs(p); });
  std::vector<double> turns;
  for (const Point candidate : onto) {
    if (std::abs(std::abs(candidate) - std::abs(anchor)) > tolerance) continue;
    const auto matched =
        partners(from, std::polar(1.0, std::arg(candidate) - std::arg(anchor)), sorted);
    if (const auto angle = matched ? best_turn(from, *matched) : std::nullopt)
      turns.push_back(*angle);
  }
  std::ranges::sort(turns);
  return turns;
}

}  // namespace standin
