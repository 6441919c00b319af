#pragma once

#include <complex>
#include <vector>

namespace standin {

// Points of a plane, about their centroid.
using Figure = std::vector<std::complex<double>>;

// The angles, rising from 0, of the turns that bring every point of `from` within 0.01 mm of its
// own point of `onto`.
std::vector<double> congruent_turns(const Figure& from, const Figure& onto);

}  // namespace standin
