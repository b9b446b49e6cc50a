#pragma once

#include <QColor>

// The workspace's own colours: a dark, editor-like screen.
namespace WorkspaceStyle {
inline const QColor background{0x12, 0x12, 0x12}; // the screen behind everything
inline const QColor editor{0x1E, 0x1E, 0x1E};     // the editor and the selected tab
inline const QColor panel{0x25, 0x25, 0x26};      // explorer, side pane, tab bar
inline const QColor bar{0x2D, 0x2D, 0x2D};        // toolbar and pane headers
inline const QColor darker{0x18, 0x18, 0x18};     // the active side pane tab
inline const QColor border{0x3C, 0x3C, 0x3C};
inline const QColor selection{0x37, 0x37, 0x3D}; // the selected file row
inline const QColor blue{0x00, 0x7A, 0xCC};      // status bar, tab underline
inline const QColor dimText{0xCC, 0xCC, 0xCC};
} // namespace WorkspaceStyle
