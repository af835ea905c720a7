#pragma once

#include <QFont>

#include <string>

#include "app/shell/BitmapPicture.h"

class QLineEdit;

using SearchCallback = void (*)(void* owner, const std::wstring& text);

// The search field of the call-record page: a borderless edit on a small panel that shows a
// grey italic hint while it is empty and unfocused, and hands every change the user makes to
// the owner's callback.
class SearchTextBox : public CBitmapPicture {
    Q_OBJECT
public:
    SearchTextBox();

    bool Create(const QRect& rect, QWidget* parent);

    SearchCallback callback = nullptr;
    void* owner = nullptr;
    QLineEdit* edit = nullptr;
    QFont hintFont;
    QFont textFont;
    std::wstring hint;
    int typing = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnEditSetFocus();
    void OnEditKillFocus();
    void OnEditChange();
    void applyColour();
};
