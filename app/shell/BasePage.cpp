/*
 * Builds the shared two-pane page. Create lays out the phone side's picture, delete button,
 * select-all box and invert link on the left, the PC list and its controls on the right, and three
 * picture buttons between them. It then routes clicks of the buttons and boxes to the virtual
 * OnCommand by control id. ShowPage builds a page through the virtual Create only on its first
 * show. GetInitials loads the first-character table under a lock and converts GBK text with it.
 */
#include "app/shell/BasePage.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "app/shell/BitmapPicture.h"
#include "app/shell/ButtonST.h"
#include "app/shell/ControlIds.h"
#include "app/shell/DataList.h"
#include "app/shell/Footer.h"
#include "app/shell/Initials.h"
#include "app/shell/ProgressBar.h"
#include "app/shell/StaticX.h"
#include "app/shell/UiSupport.h"
#include "util/FileOps.h"
#include "util/Paths.h"

namespace {

const std::wstring kPanelFolder = L"/res/panel";

// A borderless, transparent picture button with a pointing-hand cursor; the same bitmap is given
// for hover and rest, so the picture does not change under the mouse, and the caption is drawn in
// the band under it.
CButtonST* makeSyncButton(const QString& text, const QRect& place, int id, const wchar_t* bitmap, QWidget* parent)
{
    auto* button = new CButtonST(parent);
    button->setText(text);
    button->setGeometry(place);
    Ui::SetControlId(button, id);
    button->DrawBorder(false);
    button->DrawTransparent(true);
    button->SetBtnCursor(Qt::PointingHandCursor);
    const QPixmap picture = Ui::Picture(kPanelFolder, bitmap);
    button->SetBitmaps(picture, picture);
    return button;
}

// A visible picture with no text; if the loaded pixmap is null, it is painted in its white
// background colour instead.
CBitmapPicture* makePicture(const QRect& place, int id, const wchar_t* bitmap, QWidget* parent)
{
    auto* picture = new CBitmapPicture;
    picture->Create(L"", true, place, parent, id);
    picture->LoadBitmap(kPanelFolder, bitmap);
    return picture;
}

QCheckBox* makeCheckBox(const QRect& place, int id, QWidget* parent)
{
    auto* box = new QCheckBox(QStringLiteral("全选"), parent);
    box->setGeometry(place);
    // The box is only 40 pixels wide: a tight gap keeps the caption whole.
    box->setStyleSheet(
        QStringLiteral("QCheckBox { spacing: 2px; } QCheckBox::indicator { width: 12px; height: 12px; }"));
    Ui::SetControlId(box, id);
    return box;
}

// A rich-text label whose only link is "#"; LinksAccessibleByMouse makes a click emit
// linkActivated, and Create connects no handler to it.
QLabel* makeLink(const QRect& place, int id, QWidget* parent)
{
    auto* link = new QLabel(QStringLiteral("<a href=\"#\">反选</a>"), parent);
    link->setGeometry(place);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    link->setCursor(Qt::PointingHandCursor);
    Ui::SetControlId(link, id);
    return link;
}

QPushButton* makeDeleteButton(const QRect& place, int id, QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("删 除"), parent);
    button->setGeometry(place);
    Ui::SetControlId(button, id);
    return button;
}

} // namespace

BasePage::BasePage() = default;

BasePage::~BasePage() = default;

// Overrides call this first: it re-parents and places the page and stores `id` so the control can
// be found; the helpers make their controls children of the page.
bool BasePage::Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id)
{
    setParent(parent);
    setGeometry(rect);
    Ui::SetControlId(this, id);
    setWindowTitle(Ui::ToQt(text));
    Ui::SetWhiteBackground(this);

    // Both pictures take ControlId::PagePicture, so a lookup by that id cannot tell them apart.
    phonePicture = makePicture(Ui::Rect(10, 10, 472, 79), ControlId::PagePicture, L"/phone.bmp", this);
    toPcButton = makeSyncButton(QStringLiteral("同步到电脑"), Ui::Rect(472, 10, 534, 79), ControlId::ToPcButton,
                                L"/sync.bmp", this);
    // With no caption the button's bitmap is centred vertically; Create hides the button at its
    // end.
    extraButton =
        makeSyncButton(QString(), Ui::Rect(482, 179, 542, 229), ControlId::ExtraButton, L"/database.bmp", this);
    const QFont font = Ui::MakeFont(12);
    // Sits just under the extra button and starts hidden, as that button does.
    allRecordingsLabel = new CStaticX(Qt::black);
    allRecordingsLabel->Create(L"所有录音", true, Ui::Rect(492, 229, 542, 249), this, ControlId::None);
    allRecordingsLabel->setFont(font);
    allRecordingsLabel->hide();
    toPhoneButton = makeSyncButton(QStringLiteral("同步到电话"), Ui::Rect(487, 430, 549, 499), ControlId::ToPhoneButton,
                                   L"/sync2.bmp", this);
    pcList = new DataList;
    pcList->Create(DataList::View::Icon, Ui::Rect(550, 10, 1012, 410), this, ControlId::PcList);
    pcSelectAll = makeCheckBox(Ui::Rect(555, 410, 595, 425), ControlId::PcSelectAll, this);
    pcInvertLink = makeLink(Ui::Rect(605, 413, 645, 428), ControlId::PcInvertLink, this);
    pcPicture = makePicture(Ui::Rect(550, 430, 1012, 498), ControlId::PagePicture, L"/pc.bmp", this);
    phoneDeleteButton = makeDeleteButton(Ui::Rect(110, 35, 180, 57), ControlId::PhoneDeleteButton, this);
    phoneSelectAll = makeCheckBox(Ui::Rect(15, 500, 55, 515), ControlId::PhoneSelectAll, this);
    phoneInvertLink = makeLink(Ui::Rect(65, 503, 105, 518), ControlId::PhoneInvertLink, this);
    pcDeleteButton = makeDeleteButton(Ui::Rect(840, 450, 910, 472), ControlId::PcDeleteButton, this);
    statusLabel = new CStaticX(Qt::black);
    statusLabel->Create(L"正在获取", true, Ui::Rect(400, 35, 470, 57), this, ControlId::None);

    // The smaller controls share the font of the recordings label; the sync buttons keep their
    // default font for their captions.
    for (QWidget* control :
         std::initializer_list<QWidget*>{pcSelectAll, pcInvertLink, phoneDeleteButton, phoneSelectAll, phoneInvertLink,
                                         pcDeleteButton, statusLabel})
        control->setFont(font);
    // Each lambda reads its control's id at click time; the base OnCommand returns false, so only
    // an override acts on these commands.
    for (CButtonST* button : {toPcButton, extraButton, toPhoneButton})
        connect(button, &CButtonST::clicked, this, [this, button] { OnCommand(Ui::GetControlId(button)); });
    for (QPushButton* button : {phoneDeleteButton, pcDeleteButton})
        connect(button, &QPushButton::clicked, this, [this, button] { OnCommand(Ui::GetControlId(button)); });
    // QCheckBox::clicked fires on user clicks, not on setChecked, so code that sets these boxes
    // sends no command.
    for (QCheckBox* box : {pcSelectAll, phoneSelectAll})
        connect(box, &QCheckBox::clicked, this, [this, box] { OnCommand(Ui::GetControlId(box)); });

    extraButton->hide();
    // Visibility is applied last, so the page appears with all its children already in place.
    setVisible(visible);
    return true;
}

bool BasePage::OnCommand(int)
{
    return false;
}

// The page's own Create runs through the virtual call, hidden, in the fixed area under the title.
// The flag is set first, so later calls never build the page again, even if Create returned false.
void BasePage::ShowPage(const std::wstring& pathText, BasePage* page, QWidget* parent)
{
    if (!page->created) {
        page->created = true;
        page->Create(L"", false, Ui::Rect(0, 110, 1024, 625), parent, ControlId::None);
    }
    page->show();
    // The progress strip and the footer are updated on every show, not only the first.
    ProgressBar::GetInstance()->show();
    Footer::GetInstance()->SetPath(pathText);
}

// Counts up to GetItemCount, so rows still waiting in a DataList batch are included; an empty list
// gives 0.
int BasePage::GetCheckedCount(const DataList* list)
{
    int count = 0;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        if (list->GetCheck(row))
            ++count;
    }
    return count;
}

void BasePage::SelectAll(const QCheckBox* checkBox, DataList* list)
{
    // A partially checked box counts as unchecked and clears every row; each SetCheck emits
    // itemChecked for its row.
    const bool checked = checkBox->checkState() == Qt::Checked;
    for (int row = 0; row < list->GetItemCount(); ++row)
        list->SetCheck(row, checked);
}

// GetInitials calls this under its lock.
std::optional<std::string> BasePage::LoadFirstCharTable()
{
    const std::wstring path = Util::GetRootFilePath() + L"/firstchar.txt";
    // A missing file is settled: the flag is set, so no later call looks for it again.
    if (!Util::File::Exist(path)) {
        initialsTableTried = true;
        return std::nullopt;
    }
    // A file that cannot be read yet is tried again on the next use, as an empty one is.
    std::string bytes = Util::File::ReadAllContent(path);
    if (bytes.empty())
        return std::nullopt;
    initialsTableTried = true;
    return bytes;
}

std::string BasePage::GetInitials(const std::string& gbkText)
{
    // The lock makes checking the flag and loading one step, so callers on two threads do not both
    // read the file for one attempt.
    std::lock_guard guard(initialsLock);
    if (!initialsTableTried)
        initialsTable = LoadFirstCharTable();
    // Without a table the GBK text comes back unchanged, not as initials.
    if (!initialsTable)
        return gbkText;
    return Initials::Convert(*initialsTable, gbkText);
}
