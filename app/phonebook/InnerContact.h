#pragma once

#include "app/phonebook/SheetPage.h"

// The group-directory page ("集团名片"): the telephone's directory of colleagues and the
// group-directory spreadsheets of the PC, copied into a new sheet, sent back from a checked one
// and exported into the telephone's database file "QXN.db". Reached by command 5004 only.
class InnerContact : public SheetPage {
    Q_OBJECT
public:
    InnerContact();
    ~InnerContact() override;

    bool Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id) override;
    bool OnCommand(int command) override;

    // The work of commands 5049, 5050 and 5051, on the device thread.
    void CopyToComputer() override;
    void SyncToDevice() override;
    void ExportDatabase();

    static void ExportDatabaseTask(void* page);

    CBitmapPicture* treePicture = nullptr;

protected:
    std::optional<bool> ChooseReset() override;
    void ShowSyncProblems(const std::vector<std::wstring>& problems) override;

private:
    // The steps of the export after the sheet has been read: "QXN.db" in `folder`.
    void WriteDatabase(const std::wstring& folder, bool freshCopy, const std::vector<Data::InnerContactInfo>& entries);
};
