#include "app/phonebook/Contact.h"

#include <QCoreApplication>

#include "app/phonebook/DeviceBook.h"
#include "app/phonebook/PhonebookIds.h"
#include "app/phonebook/SheetNames.h"
#include "app/shell/HomePage.h"
#include "app/shell/TaskThread.h"
#include "app/shell/UiSupport.h"

std::atomic<int> g_contactCountRead{0};

namespace {

const SheetPage::Book kContactBook{
    PhonebookText::kContact,   HomePage::ContactFolder,    Data::ResourceType::ContactCards,
    TransferPlan::kCardWindow, SheetNames::kContactPrefix, &ContactTemplatePath,
    &NewContactSheetName,
};

void Nothing(void*)
{}

} // namespace

Contact::Contact() : SheetPage(kContactBook)
{}

Contact::~Contact() = default;

bool Contact::Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int)
{
    SheetPage::Create(text, visible, rect, parent, ControlId::ContactPage);
    contactPicture = MakeSidePicture(L"/contact.bmp");
    return true;
}

bool Contact::OnCommand(int command)
{
    // The contact book has no database export: the choice is only kept.
    if (command == ControlId::ExtraButton && ChooseSheetAndFolder())
        TaskThread::GetDeviceThread()->Post(&Nothing, nullptr);
    return SheetPage::OnCommand(command);
}

void Contact::OnShowWindow()
{
    const bool countAsked = countRequested;
    SheetPage::OnShowWindow();
    // The home page or a transfer may have learned another count meanwhile.
    if (countAsked && (g_contactCountRead == 0 || g_contactCountRead != g_cardCount))
        TaskThread::GetDeviceThread()->Post(&QueryDeviceCountTask, this);
}

void Contact::OnCountRead(int count)
{
    g_contactCountRead = count;
    g_cardCount = count;
}

void Contact::KeepDeviceCount(int count)
{
    g_cardCount = count;
}

void Contact::ForgetDeviceCount()
{
    // 0 is what the counts hold before any telephone was read; the next show asks again.
    g_contactCountRead = 0;
    g_cardCount = 0;
}

std::optional<bool> Contact::ChooseReset()
{
    // A telephone read as empty has no book to replace; one whose count cannot be read may well
    // hold one, so it is asked about as one that does.
    if (CountForSync() == 0)
        return false;
    // This one question carries the program's own name.
    const int answer = AskUser(PhonebookText::kOverwriteCards, Modal::Buttons::YesNoCancel, Modal::Icon::Warning,
                               Ui::FromQt(QCoreApplication::applicationName()));
    if (answer == DialogResult::Cancel)
        return std::nullopt;
    return answer == DialogResult::Yes;
}

void Contact::ShowSyncProblems(const std::vector<std::wstring>& problems)
{
    ShowProblems(problems);
}

void Contact::CopyToComputer()
{
    CopyBookToComputer<Data::CardInfo>(&Data::CardInfo::CardFromJson, &WriteContactSheet);
}

void Contact::SyncToDevice()
{
    SyncBookToDevice<Data::SyncContact, Data::CardInfo>(&ReadContactSheet);
}
