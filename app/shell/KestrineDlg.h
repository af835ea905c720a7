#pragma once

#include <QDialog>
#include <QPixmap>

#include <array>
#include <memory>

class BasePage;
class CBitmapPicture;
class CButtonST;
class DeviceWatcher;
class Footer;
class HomePage;
class ProgressBar;
class Title;

// The main window: title bar, navigation bar, home page, footer, the hidden progress strip and
// the five data pages, whose windows are made when they are first shown. Switches pages on the
// commands 5003 to 5008 and follows the telephone being plugged in and out.
class CKestrineDlg : public QDialog {
    Q_OBJECT
public:
    CKestrineDlg();
    ~CKestrineDlg() override;

    // Builds the window, shows it and runs it until the program is told to quit.
    int DoModal();
    // Builds the window; DoModal calls it before the window shows.
    bool OnInitDialog();
    void InitLayout();

    // The start-up: registers the load callback and looks for the telephone.
    void OnInitDevice();
    static void ReceiveOnceTask(void* argument);
    // A device came or went.
    void OnDeviceChange();
    bool OnCommand(int command);
    void ResetNavButton();

    // Enter and Esc never close the window.
    void accept() override;
    void reject() override;

    Title* title = nullptr;
    CBitmapPicture* toolbar = nullptr;
    // Buttons of the commands 5003 to 5008; those of 5004 and 5008 do not exist.
    std::array<CButtonST*, 6> navButtons{};
    ProgressBar* progressBar = nullptr;
    HomePage* homePage = nullptr;
    QWidget* currentPage = nullptr;
    BasePage* innerContactPage = nullptr;
    BasePage* contactPage = nullptr;
    BasePage* callRecordPage = nullptr;
    BasePage* musicPage = nullptr;
    BasePage* picturePage = nullptr;
    Footer* footer = nullptr;
    // Normal and highlighted image of each of the six commands.
    std::array<QPixmap, 12> navBitmaps;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* pageOf(int command) const;

    bool initialised = false;
    std::unique_ptr<DeviceWatcher> deviceWatcher;
};
