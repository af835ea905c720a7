#pragma once

#include <atomic>

#include "app/phonebook/SheetPage.h"

// The number of cards this page last read from the telephone.
extern std::atomic<int> g_contactCountRead;

// The contact-book page ("通讯录"): the telephone's cards and the contact-book spreadsheets of
// the PC, copied into a new sheet and sent back from a checked one.
class Contact : public SheetPage {
    Q_OBJECT
public:
    Contact();
    ~Contact() override;

    bool Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id) override;
    bool OnCommand(int command) override;

    // The transfers of commands 5049 and 5050, on the device thread.
    void CopyToComputer() override;
    void SyncToDevice() override;

    CBitmapPicture* contactPicture = nullptr;

protected:
    void OnShowWindow() override;
    void OnCountRead(int count) override;
    void KeepDeviceCount(int count) override;
    void ForgetDeviceCount() override;
    std::optional<bool> ChooseReset() override;
    void ShowSyncProblems(const std::vector<std::wstring>& problems) override;
};
