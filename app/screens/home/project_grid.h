#pragma once

#include <QList>
#include <QWidget>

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

    QSize cellSize() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    int m_columns = 1;
    QList<QWidget *> m_cells;
};
