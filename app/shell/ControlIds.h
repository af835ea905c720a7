#pragma once

// Control ids and command ids of the shell's windows; pages and tests find controls by them.
namespace ControlId {

constexpr int None = 0xFFFF;

// Title bar.
constexpr int TitleCaption = 5017;
constexpr int TitleMinimise = 5018;
constexpr int TitleClose = 5019;

// Progress strip.
constexpr int Progress = 5020;
constexpr int ProgressTotal = 5021;
constexpr int ProgressDone = 5022;
constexpr int ProgressMessage = 5023;

// Home page.
constexpr int PanelDeviceInfo = 5024;
constexpr int PanelVersionInfo = 5025;
constexpr int PanelSetting = 5026;
constexpr int VersionLabel = 5027;
constexpr int ContactFolderEdit = 5029;
constexpr int CallRecordFolderEdit = 5030;
constexpr int ChangeInnerContactFolder = 5033;
constexpr int ChangeContactFolder = 5034;
constexpr int ChangeCallRecordFolder = 5035;
constexpr int SerialLabel = 5038;
constexpr int SoftVersionLabel = 5039;
constexpr int TotalSpaceLabel = 5040;
// The free-space and the recording-time labels share this id.
constexpr int FreeSpaceLabel = 5041;
constexpr int CardCountLabel = 5042;
constexpr int CallCountLabel = 5043;
constexpr int RecordingCountLabel = 5044;
constexpr int RingCountLabel = 5045;

// Page base.
constexpr int PagePicture = 5047;
constexpr int ToPcButton = 5049;
constexpr int ToPhoneButton = 5050;
constexpr int ExtraButton = 5051;
constexpr int PcList = 5052;
constexpr int PhoneDeleteButton = 5057;
constexpr int PcDeleteButton = 5058;
constexpr int PhoneSelectAll = 5060;
constexpr int PhoneInvertLink = 5061;
constexpr int PcSelectAll = 5062;
constexpr int PcInvertLink = 5063;

// Footer.
constexpr int FooterPath = 5054;
constexpr int FooterUsb = 5055;

// Search box.
constexpr int SearchPanel = 5069;
constexpr int SearchEdit = 5071;

// Problem-list dialogs.
constexpr int ProblemEdit = 1034;

} // namespace ControlId

// Results of modal dialogs and message boxes.
namespace DialogResult {

constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;

} // namespace DialogResult
