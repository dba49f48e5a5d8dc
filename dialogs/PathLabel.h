// A one-line path that shows an ellipsis in place of its middle when it is
// wider than the label, and then shows itself whole as a tool tip.
#pragma once

#include <QWidget>

namespace quillon::dialogs {

class PathLabel : public QWidget {
    Q_OBJECT
public:
    explicit PathLabel(QWidget* parent = nullptr);

    void SetPath(const QString& path);
    const QString& Path() const { return path_; }
    // The text as drawn at the label's present width.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The tool tip is there only while the path is shortened.
    void UpdateToolTip();

    QString path_;
};

}  // namespace quillon::dialogs
