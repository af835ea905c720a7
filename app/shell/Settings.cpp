/*
 * Reads and writes the three working folders kept in an ini file under DataFolder. LoadOrCreate
 * either reads the three keys from an existing file or, when there is none, creates default
 * subfolders and writes a new file naming them. Store rewrites one key at a time.
 */
#include "app/shell/Settings.h"

#include "util/FileOps.h"
#include "util/IniFile.h"
#include "util/Paths.h"
#include "util/StringOp.h"

namespace Settings {
namespace StringOp = Util::Text::StringOp;

std::wstring DataFolder()
{
    return Util::GetMyDocumentPath() + L"/Quorrel";
}

std::wstring FilePath()
{
    return DataFolder() + L"/setting.dat";
}

WorkingFolders LoadOrCreate()
{
    const std::wstring path = FilePath();
    // An existing file is used as it stands: the folders it names are neither checked nor created
    // here.
    if (Util::File::Exist(path)) {
        const Util::IniFile ini(StringOp::ToUTF8(path));
        return {StringOp::FromUTF8(ini.GetPropertyValue(kSection, kInnerContactKey)),
                StringOp::FromUTF8(ini.GetPropertyValue(kSection, kContactKey)),
                StringOp::FromUTF8(ini.GetPropertyValue(kSection, kCallRecordKey))};
    }
    const std::wstring folder = DataFolder();
    // Defaults sit beside the settings file, e.g. DataFolder() + L"/通讯录" for the contact book.
    WorkingFolders folders{folder + L"/集团名片", folder + L"/通讯录", folder + L"/通话记录"};
    Util::Folder::CreatePath(folders.innerContact);
    Util::Folder::CreatePath(folders.contact);
    Util::Folder::CreatePath(folders.callRecord);
    Util::IniFile ini;
    ini.SetPropertyValue(kSection, kInnerContactKey, StringOp::ToUTF8(folders.innerContact));
    ini.SetPropertyValue(kSection, kContactKey, StringOp::ToUTF8(folders.contact));
    ini.SetPropertyValue(kSection, kCallRecordKey, StringOp::ToUTF8(folders.callRecord));
    ini.Save(StringOp::ToUTF8(path));
    return folders;
}

void Store(const char* key, const std::wstring& folder)
{
    const std::wstring path = FilePath();
    // Gives the IniFile opened below a file to load and later write back into.
    if (!Util::File::Exist(path))
        Util::File::Create(path);
    // Written back when it goes out of scope, as it was changed.
    Util::IniFile ini(StringOp::ToUTF8(path));
    ini.SetPropertyValue(kSection, key, StringOp::ToUTF8(folder));
}

} // namespace Settings
