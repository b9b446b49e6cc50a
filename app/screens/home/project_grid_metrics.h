#pragma once

#include <QSize>

#include <algorithm>

// Arithmetic of the home screen's project grid: one column per 300 pixels of window width,
// 16 pixels between cells, cells 1.2 times as wide as high.
namespace ProjectGridMetrics {

inline constexpr int columnWidthStep = 300;
inline constexpr int spacing = 16;
inline constexpr double aspectRatio = 1.2;

// floor(windowWidth / 300); 0 below 300.
constexpr int columnsForWidth(int windowWidth)
{
    return windowWidth > 0 ? windowWidth / columnWidthStep : 0;
}

// The columns the grid lays out: a window narrower than 300 still shows one.
constexpr int usableColumns(int windowWidth)
{
    return std::max(1, columnsForWidth(windowWidth));
}

// The size of one cell when `columns` cells and their gaps share `gridWidth`.
inline QSize cellSize(int gridWidth, int columns)
{
    columns = std::max(1, columns);
    const int width = std::max(1, (gridWidth - (columns - 1) * spacing) / columns);
    return {width, std::max(1, int(width / aspectRatio))};
}

} // namespace ProjectGridMetrics
