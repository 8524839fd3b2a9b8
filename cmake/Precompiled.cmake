# The Qt headers nearly every window and control source reads, parsed once per library instead of
# once per source: at -O2 the parsing is most of such a source's compile time.
function(orvalis_precompile_qt target)
    target_precompile_headers(${target} PRIVATE
        <QApplication> <QDir> <QFileInfo> <QFontMetrics> <QIcon> <QImage> <QLabel> <QPainter>
        <QPushButton> <QString> <QWidget>
        <array> <memory> <string> <vector>)
endfunction()
