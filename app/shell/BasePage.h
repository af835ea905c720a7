#pragma once

#include <QWidget>

#include <mutex>
#include <optional>
#include <string>

class CBitmapPicture;
class CButtonST;
class CStaticX;
class DataList;
class QCheckBox;
class QLabel;
class QPushButton;

// Base of the five data pages: the two-pane layout (the telephone's side on the left, the
// PC's side on the right, the two sync buttons between), lazy creation of the page's window on
// its first show, select-all and the checked count of a list, the white background and the
// initials of GBK names. Each page adds its own controls in its Create and handles the commands.
class BasePage : public QWidget {
    Q_OBJECT
public:
    BasePage();
    ~BasePage() override;

    // Creates the page's window and the shared layout. Pages override it and call it first
    // with their own id.
    virtual bool Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id);
    // The buttons and check boxes of the page send their ids here; true when handled.
    virtual bool OnCommand(int command);

    // Creates the page's window on its first show, shows it, shows the progress strip and
    // sets the footer's path text.
    static void ShowPage(const std::wstring& pathText, BasePage* page, QWidget* parent);
    static int GetCheckedCount(const DataList* list);
    // Gives every row's check box the state of `checkBox`.
    static void SelectAll(const QCheckBox* checkBox, DataList* list);

    // May run on any thread; the table is read once, on first use.
    std::optional<std::string> LoadFirstCharTable();
    std::string GetInitials(const std::string& gbkText);

    bool IsCreated() const { return created; }

    DataList* pcList = nullptr;
    CButtonST* toPcButton = nullptr;
    CButtonST* toPhoneButton = nullptr;
    QPushButton* phoneDeleteButton = nullptr;
    QPushButton* pcDeleteButton = nullptr;
    CStaticX* statusLabel = nullptr;
    QCheckBox* phoneSelectAll = nullptr;
    QLabel* phoneInvertLink = nullptr;
    QCheckBox* pcSelectAll = nullptr;
    QLabel* pcInvertLink = nullptr;
    CButtonST* extraButton = nullptr;
    CStaticX* allRecordingsLabel = nullptr;
    CBitmapPicture* phonePicture = nullptr;
    CBitmapPicture* pcPicture = nullptr;

private:
    bool created = false;
    std::mutex initialsLock;
    bool initialsTableTried = false;
    std::optional<std::string> initialsTable;
};
