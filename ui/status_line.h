#pragma once

#include <QFrame>
#include <QString>

namespace corvane {

// The status line Text4: one line of grey text that shows whatever it is given, shortened in the
// middle when the window is too narrow for it (a path keeps its start and its file name), the
// whole of it then in the tooltip unless a tooltip of its own was given.
class StatusLine final : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit StatusLine(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // Text shown on hover; empty: the whole text where it is shortened.
    void setDetail(const QString& detail);
    QString detail() const { return detail_; }
    // The text as it is drawn now.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();

    QString text_;
    QString detail_;
};

} // namespace corvane
