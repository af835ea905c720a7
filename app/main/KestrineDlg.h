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
// the five data pages of the page table, whose windows are made when they are first shown.
// Switches pages on the commands 5003 to 5008 and follows the telephone being plugged in and out.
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

    // The page of a navigation command: the home page or a data page; null for other commands.
    QWidget* PageOf(int command) const;
    // The data page of a command; null for the home page and other commands.
    BasePage* DataPage(int command) const;

    // Enter and Esc never close the window.
    void accept() override;
    void reject() override;

    Title* title = nullptr;
    CBitmapPicture* toolbar = nullptr;
    // Buttons of the commands 5003 to 5008; the pages reached by command only have none.
    std::array<CButtonST*, 6> navButtons{};
    ProgressBar* progressBar = nullptr;
    HomePage* homePage = nullptr;
    QWidget* currentPage = nullptr;
    Footer* footer = nullptr;
    // Normal and highlighted image of each of the six commands.
    std::array<QPixmap, 12> navBitmaps;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void reportLink(bool open);

    bool initialised = false;
    // The data pages in command order, 5004 to 5008.
    std::array<std::unique_ptr<BasePage>, 5> dataPages;
    std::unique_ptr<DeviceWatcher> deviceWatcher;
};
