#pragma once

#include <QList>

#include <QWidget>
#include <functional>

// The cells of the home screen's project grid, laid out row by row in a number of columns with
// the grid's spacing; the grid is as high as its rows need.
class ProjectGrid : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectGrid(QWidget *parent = nullptr);

    void setColumns(int columns);
    int columns() const { return m_columns; }

    // Takes ownership. Cells keep the order in which they were added.
    void addCell(QWidget *cell);
    void clear();
    const QList<QWidget *> &cells() const { return m_cells; }
    // Shows the cells that `shown` accepts and lays them out without gaps; the others are hidden.
    void filter(const std::function<bool(const QWidget *)> &shown);

    QSize cellSize() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    QList<QWidget *> shownCells() const;

    int m_columns = 1;
    QList<QWidget *> m_cells;
};
