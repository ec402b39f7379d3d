#pragma once
// The pixel polyline of a graph of evenly spaced samples. Where a pixel
// column holds more than two samples it is drawn as that column's
// envelope: a vertical run from its lowest to its highest sample, joined
// to its neighbours, two points a column however many samples it holds.
// Painting, not reading, is what a redraw spends its time on, so each run
// is painted once. Only the samples inside the plot area (and one either
// side, for the lines that leave it) are read.
#include <vector>

#include "app/print/PrintDrawing.h"
#include "scope/PlotAxis.h"

// Sample i lies at x = first + i × period (period > 0) and y = values[i];
// horizontal maps x, vertical maps y. Points are appended; points only
// grows when it has less room than it needs.
void AppendGraphPoints(const std::vector<double>& values, double first, double period, const TLinearMap& horizontal,
                       const TLinearMap& vertical, const TDrawRect& area, std::vector<TDrawPoint>& points);

// Pairs of samples (xs[i], ys[i]) for the shorter of the two, skipping a
// point that falls on the pixel of the one before it.
void AppendXYPoints(const std::vector<double>& xs, const std::vector<double>& ys, const TLinearMap& horizontal,
                    const TLinearMap& vertical, std::vector<TDrawPoint>& points);
