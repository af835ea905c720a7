/*
 * Defines the main window's page list, one row per command 5003 to 5008 in that order, so a
 * command's offset from NavHome indexes its row. Each data row names a factory built from the make
 * template. The home row has none, and two rows have no images or button rectangle.
 */
#include "app/main/PageTable.h"

#include "app/main/MainDialogIds.h"
#include "app/phonebook/Contact.h"
#include "app/phonebook/InnerContact.h"
#include "app/records/CallRecord.h"
#include "app/media/MediaPage.h"
#include "app/shell/BasePage.h"
#include "app/shell/UiSupport.h"

namespace {

template <class Page>
std::unique_ptr<BasePage> make()
{
    return std::make_unique<Page>();
}

} // namespace

const std::vector<PageRow>& PageTable()
{
    // Function-local static: built on first call and shared by every caller for the rest of the
    // program.
    static const std::vector<PageRow> table{
        {ControlId::NavHome, L"首页", L"/mainPage.bmp", L"/mainPage2.bmp", Ui::Rect(0, 22, 125, 110), nullptr},
        {ControlId::NavInnerContact, L"集团名片", nullptr, nullptr, {}, &make<InnerContact>},
        {ControlId::NavContact, L"通讯录", L"/contact.bmp", L"/contact2.bmp", Ui::Rect(125, 22, 250, 110),
         &make<Contact>},
        {ControlId::NavCallRecord, L"通话记录", L"/callRecord.bmp", L"/callRecord2.bmp", Ui::Rect(250, 22, 375, 110),
         &make<CallRecord>},
        {ControlId::NavMusic, L"特色铃声", L"/music.bmp", L"/music2.bmp", Ui::Rect(375, 22, 500, 110), &make<Music>},
        {ControlId::NavPicture, L"背景图片", nullptr, nullptr, {}, &make<PicturePage>},
    };
    return table;
}
