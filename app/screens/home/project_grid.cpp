/*
 * Places its cells by hand, without a QLayout, and fixes its own height to match. Adding,
 * clearing, filtering, a new column count and a resize all end in relayout(), which works from the
 * cells not explicitly hidden. The column count comes from outside through setColumns(); the grid
 * derives only cell size and height from its width.
 */
#include "screens/home/project_grid.h"

#include "screens/home/project_grid_metrics.h"

ProjectGrid::ProjectGrid(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// At least one column is kept, because the row arithmetic divides by this number.
void ProjectGrid::setColumns(int columns)
{
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    m_columns = columns;
    relayout();
}

void ProjectGrid::addCell(QWidget *cell)
{
    cell->setParent(this);
    m_cells.append(cell);
    // setParent() hides a widget, and relayout() passes over hidden cells, so the cell has to be
    // shown in between.
    cell->show();
    relayout();
}

void ProjectGrid::clear()
{
    // Deletion is deferred because a cell's own signal may have led here. Until the event loop
    // gets to it the cell still exists, hence the hiding below.
    for (QWidget *cell : std::as_const(m_cells))
        cell->deleteLater();
    for (QWidget *cell : std::as_const(m_cells))
        cell->hide();
    m_cells.clear();
    relayout();
}

// Rejected cells stay in m_cells at their place, so a later call with a wider condition brings
// them back in the old order.
void ProjectGrid::filter(const std::function<bool(const QWidget *)> &shown)
{
    for (QWidget *cell : std::as_const(m_cells))
        cell->setVisible(shown(cell));
    relayout();
}

QList<QWidget *> ProjectGrid::shownCells() const
{
    QList<QWidget *> shown;
    for (QWidget *cell : m_cells) {
        // isHidden() reports only explicit hiding. isVisible() would be false for every cell while
        // the grid or its window is not on screen yet.
        if (!cell->isHidden())
            shown.append(cell);
    }
    return shown;
}

QSize ProjectGrid::cellSize() const
{
    return ProjectGridMetrics::cellSize(width(), m_columns);
}

int ProjectGrid::heightForWidth(int width) const
{
    // Rounds up: 7 cells in 3 columns make (7 + 2) / 3 = 3 rows. At width 932 a cell is 300 by
    // 250, so the height is 3 * 250 + 2 * 16 = 782. With no rows the gap term would be negative,
    // hence the early return.
    const int rows = int((shownCells().size() + m_columns - 1) / m_columns);
    if (rows == 0)
        return 0;
    const int cellHeight = ProjectGridMetrics::cellSize(width, m_columns).height();
    return rows * cellHeight + (rows - 1) * ProjectGridMetrics::spacing;
}

QSize ProjectGrid::sizeHint() const
{
    return {width(), heightForWidth(width())};
}

void ProjectGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ProjectGrid::relayout()
{
    const QSize cell = cellSize();
    const QList<QWidget *> shown = shownCells();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // With 3 columns of 300 by 250 cells, index 4 falls in row 1, column 1, at x 316 and y
        // 266.
        const int row = int(i / m_columns);
        const int column = int(i % m_columns);
        shown[i]->setGeometry(column * (cell.width() + ProjectGridMetrics::spacing),
                              row * (cell.height() + ProjectGridMetrics::spacing), cell.width(),
                              cell.height());
    }
    // The scroll area around the grid follows its height.
    const int height = heightForWidth(width());
    // Setting the height resizes the grid and so leads back here through resizeEvent(); the
    // comparison ends that cycle.
    if (minimumHeight() != height)
        setFixedHeight(height);
}
