#pragma once

#include <QString>

class QWidget;

namespace corvane {

// The modal message boxes, behind an interface so that tests can record what would have been
// shown.
class CriticalMessageBox {
public:
    virtual ~CriticalMessageBox() = default;
    // A critical icon and an OK button; returns when the user has dismissed the box.
    virtual void critical(QWidget* parent, const QString& title, const QString& text) = 0;
    // The same with an information icon: something the user should know, not a failure.
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    // A question with Yes and No, No the default and what Escape gives; whether the user said Yes.
    virtual bool question(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The toolkit's own message box.
class QtCriticalMessageBox final : public CriticalMessageBox {
public:
    void critical(QWidget* parent, const QString& title, const QString& text) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    bool question(QWidget* parent, const QString& title, const QString& text) override;
};

} // namespace corvane
