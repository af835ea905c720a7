/*
 * Defines the two constant descriptions a MediaPage is built from. Each difference between the
 * ringtone and picture pages is read from these fields: the page and list ids, the library file,
 * the row images, the file filter, the resource type, the count the home page shows, the four
 * behaviour flags and the prompt texts.
 */
#include "app/media/MediaPageKind.h"

#include "app/media/MediaPageIds.h"
#include "app/shell/DataList.h"
#include "app/shell/HomePage.h"
#include "protocol/ProtocolConstants.h"

// Ringtones turn on all four flags: names arrive in GBK, the second column shows a length, only
// checked or selected library rows are uploaded, and the page tracks g_ringListCount so an empty
// list is loaded again on each show.
const MediaPageKind kMusicKind{
    .pageId = ControlId::MusicPage,
    .phoneListId = ControlId::MusicPhoneList,
    .libraryFile = L"/Quorrel/music.dat",
    .newRowImage = &g_musicNewImage,
    .rowImage = &g_musicImage,
    .fileFilter = L"mp3文件;wav文件|*.mp3;*.wav|",
    .resourceType = Data::ResourceType::Ringtones,
    .secondColumn = L"时长",
    .unit = L"首",
    .phoneCount = &g_ringCount,
    .namesInGbk = true,
    .showsDuration = true,
    .uploadsChosenRows = true,
    .keepsListCount = true,
    .toPhoneTip = L"将本地铃声库中所有的铃声同步到电话\n电话中已存在的铃声不会同步",
    .libraryDeleteQuestion = L"是否从本地铃声库目录中删除选中的铃声？",
    .phoneDeleteQuestion = L"是否从电话中删除选中的铃声？",
    .libraryNotSaved = L"本地铃声库文件无法保存，文件保持原样：\n",
    .loadMessage = L"正在从您的电话加载 特色铃声 列表...",
    .loadDone = L"特色铃声加载完成。共加载",
    .uploadMessage = L"正在将铃声库中 所有的铃声 同步到你的电话",
    .deleteMessage = L"正在将你勾选的 铃声 从你的电话中删除",
    .deletingItem = L"正在删除铃声：",
    .deleteDone = L"选中的铃声已经删除完毕。共删除 ",
};

// Pictures turn off all four flags: names arrive in UTF-8, the second column shows a size, every
// library row is uploaded and counted by its index, and g_ringListCount is left alone.
const MediaPageKind kPictureKind{
    .pageId = ControlId::PicturePage,
    .phoneListId = ControlId::PicturePhoneList,
    .libraryFile = L"/Quorrel/picture.dat",
    .newRowImage = &g_pictNewImage,
    .rowImage = &g_pictImage,
    .fileFilter = L"Jpg文件;Jpeg文件|*.jpg;*.jpeg|",
    .resourceType = Data::ResourceType::Pictures,
    .secondColumn = L"大小",
    .unit = L"张",
    .phoneCount = &g_pictureCount,
    .namesInGbk = false,
    .showsDuration = false,
    .uploadsChosenRows = false,
    .keepsListCount = false,
    .toPhoneTip = L"将本地图片库中所有的图片同步到电话\n电话中已存在的图片不会同步",
    .libraryDeleteQuestion = L"是否从本地图片库目录中删除选中的图片？",
    .phoneDeleteQuestion = L"是否从电话中删除选中的图片？",
    .libraryNotSaved = L"本地图片库文件无法保存，文件保持原样：\n",
    .loadMessage = L"正在从您的电话加载 背景图片 列表...",
    .loadDone = L"背景图片加载完成。共加载",
    .uploadMessage = L"正在将图片库中 所有的背景图片 同步到你的电话",
    .deleteMessage = L"正在将你勾选的 背景图片 从你的电话中删除",
    .deletingItem = L"正在删除图片：",
    .deleteDone = L"选中的图片已经删除完毕。共删除 ",
};
