/*
 * Draws a black rounded rectangle, blurs its alpha channel as doubles and writes the result back
 * as black pixels of varying alpha. The blur is split into a vertical and a horizontal pass with a
 * kernel built for each axis, which costs far less than one pass over a square window. Rounding to
 * 8 bits waits until the end, so the passes add no banding.
 */
#include "ui/kit/shadow.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace quillrake::ui::kit::detail {

namespace {

// One row of the normalised kernel: weights of every source index for output index `i`, kept
// only within a window where they still count (exp(-32) is far below one level in 255).
struct KernelRow {
  int first = 0;
  std::vector<double> weights;
};

std::vector<KernelRow> kernel(int n, double sigma) {
  // At 8 sigma the weight is exp(-32). A blur of 24 gives sigma 12 and a reach of 96, so a row
  // holds at most 193 weights.
  const int reach = static_cast<int>(std::ceil(8.0 * sigma));
  std::vector<KernelRow> rows(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    KernelRow& row = rows[static_cast<size_t>(i)];
    // The window is clipped to the image, so every index a row refers to exists.
    row.first = std::max(0, i - reach);
    const int last = std::min(n - 1, i + reach);
    double sum = 0;
    for (int j = row.first; j <= last; ++j) {
      const double d = i - j;
      const double w = std::exp(-(d * d) / (2.0 * sigma * sigma));
      row.weights.push_back(w);
      sum += w;
    }
    // Makes the weights sum to 1 even where the window was clipped. For n = 3 and sigma 1, row 0
    // has 1, 0.607 and 0.135, which become about 0.574, 0.348 and 0.078.
    for (double& w : row.weights) w /= sum;
  }
  return rows;
}

}  // namespace

QImage shadow(double w, double h, double radius, double dy, double blur, double alpha, int pad) {
  // A width of 200.5 with a pad of 30 gives 201 + 60 = 261 px.
  const int width = static_cast<int>(std::ceil(w)) + 2 * pad;
  const int height = static_cast<int>(std::ceil(h)) + 2 * pad;
  QImage shape(width, height, QImage::Format_ARGB32_Premultiplied);
  shape.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixels are read.
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(pad, pad + dy, w, h), radius, radius);
  }
  const size_t w_count = static_cast<size_t>(width);
  std::vector<double> a(w_count * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
    double* out = a.data() + static_cast<size_t>(y) * w_count;
    // The shape is black, so alpha carries all the information.
    for (int x = 0; x < width; ++x) out[x] = qAlpha(line[x]) / 255.0;
  }
  const double sigma = blur / 2.0;
  // Skipping a sigma of 0 also avoids the division by zero in kernel().
  if (sigma > 0) {
    // K_rows x A: each output row is a weighted sum of whole input rows.
    const std::vector<KernelRow> rows = kernel(height, sigma);
    std::vector<double> b(a.size(), 0.0);
    for (int y = 0; y < height; ++y) {
      const KernelRow& k = rows[static_cast<size_t>(y)];
      double* out = b.data() + static_cast<size_t>(y) * w_count;
      for (size_t t = 0; t < k.weights.size(); ++t) {
        const double weight = k.weights[t];
        // Walking whole rows reads memory in order, where a column at a time would jump a full row
        // per step.
        const double* in = a.data() + (static_cast<size_t>(k.first) + t) * w_count;
        for (size_t x = 0; x < w_count; ++x) out[x] += weight * in[x];
      }
    }
    // (K_rows x A) x K_columns transposed: along each row.
    const std::vector<KernelRow> columns = kernel(width, sigma);
    for (int y = 0; y < height; ++y) {
      const double* in = b.data() + static_cast<size_t>(y) * w_count;
      // The first pass left its result in b, so a can be overwritten.
      double* out = a.data() + static_cast<size_t>(y) * w_count;
      for (size_t x = 0; x < w_count; ++x) {
        const KernelRow& k = columns[x];
        const double* weights = k.weights.data();
        const double* source = in + k.first;
        const size_t n = k.weights.size();
        double sum = 0;
        for (size_t t = 0; t < n; ++t) sum += weights[t] * source[t];
        out[x] = sum;
      }
    }
  }
  QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(result.scanLine(y));
    const double* in = a.data() + static_cast<size_t>(y) * w_count;
    for (int x = 0; x < width; ++x) {
      const double value = std::clamp(in[x] * alpha * 255.0, 0.0, 255.0);
      // Black with any alpha is valid premultiplied data. The cast cuts down: full cover at alpha
      // 0.5 gives 127.5, stored as 127.
      line[x] = qRgba(0, 0, 0, static_cast<int>(value));
    }
  }
  return result;
}

}  // namespace quillrake::ui::kit::detail
